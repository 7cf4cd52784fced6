#pragma once

#include <string>

// "Cannot open file" style message with the operating system's reason; call right after the failure.
// Windows gives its own text for the error, elsewhere the C library's.
std::string FileErrorMessage(const char* What, const std::string& Path);
