/*
 * Decides whether a journal left in a folder may be followed at all, has RecoverFiles follow it,
 * and turns a refusal or any skipped entries into an exception whose text is for the user.
 */
#include "InterruptedRun.h"

#include "StagedFiles.h"

#include <stdexcept>
#include <vector>

bool RecoverInterruptedRun(const std::string& Folder, TInstallScope Scope, const std::string& Leave) {
    // Asked before RecoverFiles, after which the journal may be gone; the answer is the return
    // value.
    const bool journal = HoldsRunJournal(Folder);
    if (Scope == TInstallScope::AllUsers && HoldsUnfinishedRun(Folder) && !OnlyAdministratorsChange(Folder))
        throw std::runtime_error(
            "The journal of an earlier run of setup, \"" + Folder + Layout::Journal +
            "\", will not be followed: users who are not administrators may change its "
            "folder, so anyone may have written it. Check the folder's files, delete the "
            "journal, then try again.");
    // Also a journal emptied because it could not be deleted must go: each run writes its own.
    const std::vector<std::string> ignored = RecoverFiles(Folder, Leave);
    // Recovery has already run here, so the exception below only reports the skipped files and
    // undoes nothing.
    if (ignored.empty())
        return journal;
    std::string lines;
    for (const std::string& line : ignored)
        lines += "\n" + line;
    throw std::runtime_error("The journal of an earlier run in \"" + Folder +
                             "\" named files that no run of setup makes there. They were left as they are, "
                             "and the journal was removed:" +
                             lines + "\n\nCheck the folder's files, then try again.");
}
