#pragma once

#include <windows.h>
#include <string>

// The uninstaller's hand-over to a copy of itself in the temporary folder.

// This program's folder, ending with "\".
std::string OwnFolder();

// Copies this program into a new folder of its own with a random name in the temporary folder and starts
// the copy, which waits for this process to end. Raises a message for the user when it cannot.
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
