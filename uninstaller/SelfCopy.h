#pragma once

#include "KernelHandle.h"
#include "OneRun.h"
#include "TextFiles.h"

#include <windows.h>
#include <string>

// The uninstaller's hand-over to a copy of itself in a temporary folder.

// A copy of this program in a new folder of its own with a random name in a temporary folder. The
// program is held open so that nobody can change, replace or delete it while it is held; the folder is
// held (inheritably, for the copy) so that nobody can rename, delete or replace it.
struct TTemporaryCopy {
    std::string Folder; // without a trailing "\"
    std::string Program;
    UniqueFileHandle HeldFolder;
    UniqueFileHandle Held;
};

// Elevated, the folder is made in the system's temporary folder, where users may not rename or delete
// an administrator's folder, with an access list that lets only the system and administrators change
// it; otherwise in the user's own. It is recorded first, for all users or for the user alone
// (UninstallerCopies.h), so that a later run removes it if this one is killed. Raises a message for the
// user when it cannot.
TTemporaryCopy MakeTemporaryCopy(bool Elevated);

// Makes the copy (elevated when this program runs as an administrator) and starts it; it waits for this
// process to end. The copy inherits the claim OneRun (OneRun.h) and the hold on its folder, and the
// program is held until it has started. Raises a message for the user when it cannot.
void StartCopyInTemporaryFolder(const std::string& ProgramFolder, const TOneRunClaim& OneRun);

// For a run without a person: hands over as StartCopyInTemporaryFolder does, the copy appending to the
// log at LogPath (none when empty), and waits until the copy has removed the installation. Returns the
// copy's exit code, or Failed when it ended without one.
int RemoveThroughCopyAndWait(const std::string& ProgramFolder, const TOneRunClaim& OneRun,
                             const std::string& LogPath);

struct TCopyArguments {
    UniqueKernelHandle Original;
    // Inherited from the original: the claim, held until the copy ends, and the hold on its folder,
    // until it arranges its removal.
    TOneRunClaim OneRun;
    UniqueFileHandle HeldFolder;
    std::string ProgramFolder;
    // Set when the original waits for the result (RemoveThroughCopyAndWait): the write end of its pipe.
    UniqueKernelHandle Result;
    std::string LogPath;
};

// For a copy whose original waits: hands it the exit code, after which the original ends.
void ReportToOriginal(TCopyArguments& Arguments, int Code);

// True, with the arguments filled, when this process is such a copy.
bool ParseCopyArguments(TCopyArguments& Arguments);

void WaitForOriginal(TCopyArguments& Arguments);

// For a copy: lets go of its folder, whose file and the folder itself go once it has ended (or at the next
// run of setup or the uninstaller, through the record, when that fails).
void RemoveOwnFolderAfterExit(UniqueFileHandle HeldFolder);
