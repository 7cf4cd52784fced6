#include "Compression.h"

#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "StagedFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

// Small entries are written by the pool, where creating a file costs more than writing it, from buffers
// that the heap reuses; a larger one is written from the reader's own buffer, without a copy.
constexpr std::int32_t PooledEntryLimit = 128 << 10;

std::string WithTrailingDelimiter(const std::string& Folder) {
    return !Folder.empty() && IsPathDelimiter(Folder.back()) ? Folder : Folder + PathDelimiter;
}

} // namespace

void StageArchive(const std::string& ArchivePath, const std::string& TargetFolder, TStagedFiles& Files,
                  const TExtractProgress& Progress, std::int32_t WholeEntryLimit) {
    const std::string Prefix = WithTrailingDelimiter(TargetFolder);
    ArchiveReader Reader(ArchivePath, WholeEntryLimit);
    ArchiveEntry Entry;
    // The reader gives back its read-ahead after each stream; what is reported never goes back.
    std::int64_t Consumed = 0;
    auto Report = [&] {
        if (!Progress)
            return;
        Consumed = std::max(Consumed, Reader.Position());
        Progress(Consumed, Entry.Name);
    };
    std::set<std::string> Taken;
    try {
        while (Reader.Next(Entry)) {
            CheckNotTaken(Taken, Entry.Name);
            Files.MakeFolders(Prefix, Entry.Name);
            const std::string Target = Prefix + ToPlatformPath(Entry.Name);
            Files.CheckTarget(Target);
            Report();
            if (Entry.Size <= std::min(WholeEntryLimit, PooledEntryLimit)) {
                const auto Size = static_cast<std::size_t>(Entry.Size);
                std::shared_ptr<unsigned char[]> Data = std::make_shared_for_overwrite<unsigned char[]>(Size);
                std::size_t Filled = 0;
                Reader.ReadData([&](const unsigned char* Chunk, std::size_t Length) {
                    std::memcpy(Data.get() + Filled, Chunk, Length);
                    Filled += Length;
                    Report();
                });
                Files.StageWhole(Target, std::move(Data), Size);
                continue;
            }
            std::FILE* Output = Files.Stage(Target);
            Reader.ReadData([&](const unsigned char* Chunk, std::size_t Length) {
                if (std::fwrite(Chunk, 1, Length, Output) != Length)
                    throw EArchiveError("Stream write error");
                Report();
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
    Report();
}

void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder,
                    const TExtractProgress& Progress, std::int32_t WholeEntryLimit, unsigned Writers) {
    TStagedFiles Files(WithTrailingDelimiter(TargetFolder), Writers);
    StageArchive(ArchivePath, TargetFolder, Files, Progress, WholeEntryLimit);
    Files.Commit();
    Files.Keep();
}

std::vector<std::string> ArchiveEntryNames(const std::string& ArchivePath) {
    ArchiveReader Reader(ArchivePath);
    ArchiveEntry Entry;
    std::vector<std::string> Names;
    while (Reader.Next(Entry)) {
        CheckEntryName(Entry.Name);
        Names.push_back(Entry.Name);
    }
    return Names;
}
