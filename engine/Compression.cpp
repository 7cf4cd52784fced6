#include "Compression.h"

#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "StagedFiles.h"

#include <algorithm>
#include <set>

namespace {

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
    while (Reader.Next(Entry)) {
        CheckNotTaken(Taken, Entry.Name);
        Files.MakeFolders(Prefix, Entry.Name);
        std::FILE* Output = Files.Stage(Prefix + ToPlatformPath(Entry.Name));
        Report();
        Reader.ReadData([&](const unsigned char* Data, std::size_t Length) {
            if (std::fwrite(Data, 1, Length, Output) != Length)
                throw EArchiveError("Stream write error");
            Report();
        });
        // The stream and its checksum were read to their end: the file is whole.
        Files.Close();
    }
    Report();
}

void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder,
                    const TExtractProgress& Progress, std::int32_t WholeEntryLimit) {
    TStagedFiles Files(WithTrailingDelimiter(TargetFolder));
    StageArchive(ArchivePath, TargetFolder, Files, Progress, WholeEntryLimit);
    Files.Commit();
    Files.Keep();
}
