#include "Compression.h"

#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "StdioFile.h"

#include <algorithm>

namespace {

std::string WithTrailingDelimiter(const std::string& Folder) {
    return !Folder.empty() && IsPathDelimiter(Folder.back()) ? Folder : Folder + PathDelimiter;
}

} // namespace

void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder,
                    const TExtractProgress& Progress) {
    const std::string Prefix = WithTrailingDelimiter(TargetFolder);
    ArchiveReader Reader(ArchivePath);
    ArchiveEntry Entry;
    // The reader gives back its read-ahead after each stream; what is reported never goes back.
    std::int64_t Consumed = 0;
    auto Report = [&] {
        if (!Progress)
            return;
        Consumed = std::max(Consumed, Reader.Position());
        Progress(Consumed, Entry.Name);
    };
    while (Reader.Next(Entry)) {
        const std::string Path = Prefix + ToPlatformPath(Entry.Name);
        UniqueFile Output(std::fopen(Path.c_str(), "wb"));
        if (!Output)
            throw EArchiveError(FileErrorMessage("Cannot create file", Path));
        // The chunks are already large; stdio buffering would only add a copy.
        std::setvbuf(Output.get(), nullptr, _IONBF, 0);
        Report();
        Reader.ReadData([&](const unsigned char* Data, std::size_t Length) {
            if (std::fwrite(Data, 1, Length, Output.get()) != Length)
                throw EArchiveError("Stream write error");
            Report();
        });
        if (std::fclose(Output.release()) != 0)
            throw EArchiveError("Stream write error");
    }
    Report();
}
