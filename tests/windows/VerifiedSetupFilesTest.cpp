#include "VerifiedSetupFiles.h"
#include "SetupDigests.h"
#include "TestSupport.h"
#include "Text.h"
#include "TextFiles.h"
#include "sha256.h"

#include <windows.h>
#include <gtest/gtest.h>

namespace {

SetupDigests::Digest DigestOf(const std::string& bytes) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    const std::string hex = hash.Final();
    SetupDigests::Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return digest;
}

// The three files of a distribution, each with its digest.
struct Distribution {
    TempFolder folder;
    std::string Folder() const { return folder.Path() + "\\"; }
    SetupDigests::Digests digests;
    Distribution() {
        const std::string contents[] = {std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8), "uninstaller",
                                        "License\r\n"};
        for (std::size_t i = 0; i < SetupDigests::FileCount; ++i) {
            WriteFile(Folder() + SetupDigests::Files[i], contents[i]);
            digests[i] = DigestOf(contents[i]);
        }
    }
};

} // namespace

// Once checked, the files are read through the held ones: nobody may change them, and their names no
// longer matter (Windows refuses to rename the folder; Wine lets it go, and the held files are still read).
TEST(VerifiedSetupFilesTest, CheckedFilesAreReadThroughTheirHeldHandlesOnly) {
    Distribution dist;
    StartVerifyingSetupFiles(dist.Folder(), dist.digests);
    FinishVerifyingSetupFiles();
    const std::string license = dist.Folder() + "license.txt";
    EXPECT_FALSE(DeleteFileW(Wide(license).c_str()));
    const HANDLE written = CreateFileW(Wide(license).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(written, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileW(Wide(license).c_str(), Wide(license + ".moved").c_str()));
    const std::string moved = dist.folder.Path() + " moved";
    if (MoveFileW(Wide(dist.folder.Path()).c_str(), Wide(moved).c_str())) {
        // Another folder in its place, with a license of someone else's.
        CreateDirectoryW(Wide(dist.folder.Path()).c_str(), nullptr);
        WriteFile(license, "Planted\r\n");
    }
    // Read twice, each from the start.
    EXPECT_EQ(ReadSetupFile(license), "License\r\n");
    EXPECT_EQ(ReadSetupFile(license), "License\r\n");
}

TEST(VerifiedSetupFilesTest, AFileThatDiffersOrIsMissingIsNamedWithItsPath) {
    for (std::size_t damaged = 0; damaged < SetupDigests::FileCount; ++damaged) {
        for (const bool missing : {false, true}) {
            Distribution dist;
            const std::string path = dist.Folder() + SetupDigests::Files[damaged];
            if (missing)
                DeleteFileW(Wide(path).c_str());
            else
                WriteFile(path, ReadFile(path) + "!");
            EXPECT_EQ(
                ErrorOf([&] {
                    StartVerifyingSetupFiles(dist.Folder(), dist.digests);
                    FinishVerifyingSetupFiles();
                }),
                std::string(SetupDigests::Files[damaged]) +
                    " is not the file this setup was made with. Download the complete setup again.\n\n\"" +
                    path + "\"");
        }
    }
}
