#pragma once

#include <windows.h>
#include <string>

// Where the handle's file or folder really is, through every link, junction and substituted or mapped
// drive, as an ordinary path ("C:\...", "\\server\share\..."); empty when the system cannot tell.
std::string FinalPathOf(HANDLE Handle);
