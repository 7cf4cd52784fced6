#pragma once

#include "FileVersion.h"

#include <string>

// What winget's manifests say of the setup.exe they install, read from the program itself: the processor
// its PE header names and the product version of its version resource.
struct PeFacts {
    std::string Architecture; // as winget names it: x86, x64, arm64
    TVersion Version{};
};

// Raises EArchiveError naming the file when it is no Windows program of one of those processors, or
// carries no version resource.
PeFacts ReadPeFacts(const std::string& Path);
