/*
 * Unpacks an archive by staging its entries and committing them together, or just lists their
 * names. Staging goes by runs on several threads when a non-empty vouched index is found, and
 * otherwise through one reader from front to back. ExtractArchive owns its staged files and
 * commits them; a caller of StageArchive passes its own and commits them itself.
 */
#include "Compression.h"

#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "EntryStaging.h"
#include "InflaterPool.h"
#include "StagedFiles.h"

#include <algorithm>
#include <thread>

namespace {

std::string WithTrailingDelimiter(const std::string& folder) {
    return !folder.empty() && IsPathDelimiter(folder.back()) ? folder : folder + PathDelimiter;
}

} // namespace

unsigned DefaultInflaters() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, while
    // 16 cores give 4.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void StageArchive(const std::string& ArchivePath, const std::string& TargetFolder, TStagedFiles& Files,
                  const TExtractProgress& Progress, std::int32_t WholeEntryLimit, unsigned Inflaters) {
    TEntryStaging staging(WithTrailingDelimiter(TargetFolder), Files);
    try {
        const std::shared_ptr<const TVouchedIndex> index = VouchedIndex(ArchivePath);
        if (index && !index->Index.empty()) {
            StageIndexedArchive(ArchivePath, *index, staging, Progress, WholeEntryLimit, Inflaters);
        } else {
            ArchiveReader reader(ArchivePath, WholeEntryLimit);
            StageFrontToBack(reader, staging, Progress, WholeEntryLimit);
        }
        Files.Finish();
    } catch (...) {
        // A writer's failure comes from an earlier entry than the reader's own: it is the one to report.
        Files.Finish();
        throw;
    }
}

void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder,
                    const TExtractProgress& Progress, std::int32_t WholeEntryLimit, unsigned Writers,
                    unsigned Inflaters) {
    TStagedFiles files(WithTrailingDelimiter(TargetFolder), Writers);
    StageArchive(ArchivePath, TargetFolder, files, Progress, WholeEntryLimit, Inflaters);
    // Reached only when every entry was staged and Finish raised nothing; an exception before this
    // leaves the files uncommitted.
    files.Commit();
    files.Keep();
}

std::vector<std::string> ArchiveEntryNames(const std::string& ArchivePath) {
    ArchiveReader reader(ArchivePath);
    ArchiveEntry entry;
    std::vector<std::string> names;
    while (reader.Next(entry)) {
        CheckEntryName(entry.Name);
        names.push_back(entry.Name);
    }
    return names;
}
