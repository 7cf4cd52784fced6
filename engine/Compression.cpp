#include "Compression.h"

#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "StagedFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

// Small entries are written by the pool, where creating a file costs more than writing it, from buffers
// that the heap reuses; a larger one is written from the reader's own buffer, without a copy.
constexpr std::int32_t PooledEntryLimit = 128 << 10;

std::string WithTrailingDelimiter(const std::string& folder) {
    return !folder.empty() && IsPathDelimiter(folder.back()) ? folder : folder + PathDelimiter;
}

} // namespace

void StageArchive(const std::string& ArchivePath, const std::string& TargetFolder, TStagedFiles& Files,
                  const TExtractProgress& Progress, std::int32_t WholeEntryLimit) {
    const std::string prefix = WithTrailingDelimiter(TargetFolder);
    ArchiveReader reader(ArchivePath, WholeEntryLimit);
    ArchiveEntry entry;
    // The reader gives back its read-ahead after each stream; what is reported never goes back.
    std::int64_t consumed = 0;
    auto report = [&] {
        if (!Progress)
            return;
        consumed = std::max(consumed, reader.Position());
        Progress(consumed, entry.Name);
    };
    std::set<std::string> taken;
    try {
        while (reader.Next(entry)) {
            CheckNotTaken(taken, entry.Name);
            Files.MakeFolders(prefix, entry.Name);
            const std::string target = prefix + ToPlatformPath(entry.Name);
            Files.CheckTarget(target);
            report();
            if (entry.Size <= std::min(WholeEntryLimit, PooledEntryLimit)) {
                const auto size = static_cast<std::size_t>(entry.Size);
                std::shared_ptr<unsigned char[]> data = std::make_shared_for_overwrite<unsigned char[]>(size);
                std::size_t filled = 0;
                reader.ReadData([&](const unsigned char* chunk, std::size_t length) {
                    std::memcpy(data.get() + filled, chunk, length);
                    filled += length;
                    report();
                });
                Files.StageWhole(target, std::move(data), size);
                continue;
            }
            std::FILE* output = Files.Stage(target);
            reader.ReadData([&](const unsigned char* chunk, std::size_t length) {
                if (!WriteAll(output, chunk, length))
                    ThrowWriteError(target);
                report();
            });
            // The stream and its checksum were read to their end: the file is whole.
            Files.Close();
        }
        Files.Finish();
    } catch (...) {
        // A writer's failure comes from an earlier entry than the reader's own: it is the one to report.
        Files.Finish();
        throw;
    }
    report();
}

void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder,
                    const TExtractProgress& Progress, std::int32_t WholeEntryLimit, unsigned Writers) {
    TStagedFiles files(WithTrailingDelimiter(TargetFolder), Writers);
    StageArchive(ArchivePath, TargetFolder, files, Progress, WholeEntryLimit);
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
