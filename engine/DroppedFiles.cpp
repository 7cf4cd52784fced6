/*
 * Decides which files of an earlier installation leave with the run's commit. The constructor
 * notes when that installation's setup log was written, so it must run before a new log replaces
 * it. Remove reads the staged targets once at its start, so the new files must be staged by then.
 */
#include "DroppedFiles.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "InstallLayout.h"
#include "NameText.h"
#include "PathChecks.h"
#include "StagedFiles.h"
#include "Text.h"

#include <set>

namespace {

// The last time the earlier installation wrote anything: its setup log is the last file a run writes.
std::optional<FILETIME> InstalledTime(const std::string& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(folder + Layout::SetupLog).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return data.ftLastWriteTime;
}

} // namespace

TDroppedFiles::TDroppedFiles(const std::string& Folder, std::vector<std::string> Names)
    : folder_(Folder), names_(std::move(Names)), installed_(InstalledTime(Folder)) {}

void TDroppedFiles::Remove(TStagedFiles& files, const std::function<void(const std::string&)>& report) {
    std::set<std::string> staged;
    // Case is folded on both sides, so a file listed as Bin\App.exe is not removed when
    // bin\app.exe is staged.
    for (const std::string& target : files.Targets())
        staged.insert(FoldedCase(target));
    for (const std::string& name : names_) {
        const std::string path = folder_ + ToPlatformPath(name);
        try {
            CheckEntryName(name);
            CheckNoLinks(folder_, name);
        } catch (const EArchiveError& error) {
            report(std::string(error.what()) + " (in the earlier list of installed files; left as it is)");
            continue;
        }
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (staged.count(FoldedCase(path)) ||
            !GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // Without the log's time no file can be shown to be unchanged, so each stays. A file as
        // old as the log goes; one written a second later stays.
        if (!installed_ || CompareFileTime(&data.ftLastWriteTime, &*installed_) > 0) {
            report("Kept \"" + path + "\": the new version has no such file, and it was changed after " +
                   "the earlier installation");
            continue;
        }
        files.Remove(path);
    }
}
