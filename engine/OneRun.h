#pragma once

#include "KernelHandle.h"

#include <string>

// Setup and the uninstaller run one at a time on the computer, across sessions and users: two runs
// would change the same folder and entry. Each holds the claim for as long as it runs.

// What the second run says before it ends, having changed nothing.
std::string AnotherRunMessage();

// The claim, or none when another setup or uninstall holds it (another user's too, whose object this
// user may not open). Raises a message for the user when it cannot be made.
UniqueKernelHandle ClaimOneRun();
