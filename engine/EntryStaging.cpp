#include "EntryStaging.h"

#include "ArchiveNames.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "StagedFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Small entries are written by the pool, where creating a file costs more than writing it, from buffers
// that the heap reuses; a larger one is written from the reader's own buffer, without a copy.
constexpr std::int32_t PooledEntryLimit = 128 << 10;

} // namespace

std::string TEntryStaging::Prepare(const ArchiveEntry& Entry) {
    CheckNotTaken(taken_, Entry.Name);
    // A folder with the name of an earlier entry's file is made once the pool has written that file, so
    // that it fails as it does when one thread writes the files in their order.
    if (NamesTakenFolder(taken_, Entry.Name))
        files_.Finish();
    files_.MakeFolders(prefix_, Entry.Name);
    std::string target = prefix_ + ToPlatformPath(Entry.Name);
    files_.CheckTarget(target);
    return target;
}

void TEntryStaging::StageFrom(ArchiveReader& Reader, const ArchiveEntry& Entry, const std::string& Target,
                              std::int32_t WholeEntryLimit, const std::function<void()>& Report) {
    if (Entry.Size <= std::min(WholeEntryLimit, PooledEntryLimit)) {
        const auto size = static_cast<std::size_t>(Entry.Size);
        std::shared_ptr<unsigned char[]> data = std::make_shared_for_overwrite<unsigned char[]>(size);
        std::size_t filled = 0;
        Reader.ReadData([&](const unsigned char* chunk, std::size_t length) {
            std::memcpy(data.get() + filled, chunk, length);
            filled += length;
            Report();
        });
        files_.StageWhole(Target, std::move(data), size);
        return;
    }
    std::FILE* output = files_.Stage(Target, static_cast<std::uint64_t>(Entry.Size));
    Reader.ReadData([&](const unsigned char* chunk, std::size_t length) {
        if (!WriteAll(output, chunk, length))
            ThrowWriteError(Target);
        Report();
    });
    // The stream and its checksum were read to their end: the file is whole.
    files_.Close();
}

void TEntryStaging::StageInflated(const std::string& Target, std::shared_ptr<const unsigned char[]> Data,
                                  std::size_t Size) {
    files_.StageWhole(Target, std::move(Data), Size);
}

void StageFrontToBack(ArchiveReader& Reader, TEntryStaging& Staging, const TExtractProgress& Progress,
                      std::int32_t WholeEntryLimit) {
    ArchiveEntry entry;
    // The reader gives back its read-ahead after each stream; what is reported never goes back.
    std::int64_t consumed = 0;
    auto report = [&] {
        if (!Progress)
            return;
        consumed = std::max(consumed, Reader.Position());
        Progress(consumed, entry.Name);
    };
    while (Reader.Next(entry)) {
        const std::string target = Staging.Prepare(entry);
        report();
        Staging.StageFrom(Reader, entry, target, WholeEntryLimit, report);
    }
    report();
}
