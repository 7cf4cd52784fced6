#include "VerifiedSetupFiles.h"

#include "NativeFiles.h"
#include "Sha256.h"
#include "Text.h"
#include "TextFiles.h"
#include "VerifiedInput.h"

#include <windows.h>
#include <stdexcept>
#include <vector>

namespace {

std::uint64_t SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        RaiseFileError(GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

} // namespace

void VerifySetupFiles(const std::string& Folder, const SetupDigests::TRoom& Room) {
    const std::uint64_t sizes[] = {Room.Archives[0].Size, Room.Archives[1].Size, Room.LicenseSize};
    // Each file is held before any is read: from the start nobody may change, replace, rename or delete one.
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < SetupDigests::FileCount; ++i) {
        const std::string path = Folder + SetupDigests::Files[i];
        UniqueFileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                          nullptr));
        if (!file || SizeOf(file.get()) != sizes[i])
            throw std::runtime_error(SetupDigests::DiffersMessage(path, i));
        HoldForReading(path, file.release());
        paths.push_back(path);
    }
    // The license page reads the license from the start: it is checked whole, at once.
    const std::string& license = paths[SetupDigests::License];
    const std::string text = ReadSetupFile(license);
    if (Sha256Of(text.data(), text.size()) != Room.LicenseDigest)
        throw std::runtime_error(SetupDigests::DiffersMessage(license, SetupDigests::License));
    for (std::size_t i = 0; i < SetupDigests::ArchiveCount; ++i) {
        VouchForBlocks(paths[i], i, Room.Archives[i]);
        VouchForIndex(paths[i], i, Room.Indexes[i]);
    }
}
