#pragma once

#include <filesystem>

// The folder that holds the running program: a vendor kit keeps payload beside setup.exe and
// Uninstaller.exe.
std::filesystem::path RunningProgramFolder();
