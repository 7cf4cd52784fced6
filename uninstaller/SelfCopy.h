#pragma once

#include "TextFiles.h"

#include <windows.h>
#include <string>

// The uninstaller's hand-over to a copy of itself in the temporary folder.

// A copy of this program in a new folder of its own with a random name in the temporary folder, held open
// so that nobody can change, replace or delete it while it is held.
struct TTemporaryCopy {
    std::string Folder; // without a trailing "\"
    std::string Program;
    UniqueFileHandle Held;
};

// With OnlyAdministratorsChange, the folder's access list, set as it is made, lets only the system and
// administrators change it. Raises a message for the user when it cannot.
TTemporaryCopy MakeTemporaryCopy(bool OnlyAdministratorsChange);

// Makes the copy (administrators alone may change it when this program runs as one) and starts it; it
// waits for this process to end. The copy is held until it has started. Raises a message for the user
// when it cannot.
void StartCopyInTemporaryFolder(const std::string& ProgramFolder);

struct TCopyArguments {
    HANDLE Original = nullptr;
    std::string ProgramFolder;
};

// True, with the arguments filled, when this process is such a copy.
bool ParseCopyArguments(TCopyArguments& Arguments);

void WaitForOriginal(const TCopyArguments& Arguments);

// For a copy: its file and its folder go once it has ended (at the latest at the next restart).
void RemoveOwnFolderAfterExit();
