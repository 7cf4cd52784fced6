/*
 * Makes a container that is a child window, created without WS_VISIBLE.
 */
#include "Frame.h"

TFrame::TFrame(TWinContainer* Parent) : TWinContainer(Parent, WS_CHILD, 0) {}
