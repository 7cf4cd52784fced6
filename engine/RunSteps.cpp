#include "RunSteps.h"

// Alone in its file, so that a program that defines its own never links this one.
void ReachedStep(std::string_view) {}
