#include "VerifiedSetupFiles.h"
#include "ArchiveIndex.h"
#include "Compression.h"
#include "InstallRunFixture.h"
#include "SetupDigests.h"
#include "Sha256.h"
#include "TestSupport.h"
#include "Text.h"
#include "TextFiles.h"
#include "VerifiedInput.h"

#include <windows.h>
#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t BlockSize = 4096;

// The three files of a distribution, and what its setup.exe would vouch for.
struct Distribution {
    TempFolder folder;
    std::string Folder() const { return folder.Path() + "\\"; }
    SetupDigests::TRoom room;
    Distribution() {
        const std::string payload = folder.Path() + "\\payload";
        CreateDirectoryW(Wide(payload).c_str(), nullptr);
        WriteFile(payload + "\\Quorvel.exe", Payload('q', 100000));
        WriteFile(payload + "\\Uninstaller.exe", Payload('u', 70000));
        MakeArchive(Folder() + "Setup.dat", payload, {"Quorvel.exe"});
        MakeArchive(Folder() + "Uninstaller.dat", payload, {"Uninstaller.exe"});
        RemoveTree(payload);
        const std::string license = "License\r\n";
        WriteFile(Folder() + "license.txt", license);
        // With the index, so that the archives are read as payload dist's setup.exe reads them: by runs.
        for (std::size_t i = 0; i < SetupDigests::ArchiveCount; ++i) {
            room.Archives[i] = BlocksOfFile(Folder() + SetupDigests::Files[i], BlockSize);
            room.Indexes[i] = IndexOfArchive(Folder() + SetupDigests::Files[i], 16);
        }
        room.LicenseSize = license.size();
        room.LicenseDigest = Sha256Of(license.data(), license.size());
    }
    std::string Path(std::size_t file) const { return Folder() + SetupDigests::Files[file]; }
};

} // namespace

// Once checked, the files are read through the held ones: nobody may change them, and their names no
// longer matter (Windows refuses to rename the folder; Wine lets it go, and the held files are still read).
TEST(VerifiedSetupFilesTest, CheckedFilesAreReadThroughTheirHeldHandlesOnly) {
    Distribution dist;
    VerifySetupFiles(dist.Folder(), dist.room);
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

// What costs no pass over the archives is checked at once: every file's presence and size, and the
// license's digest.
TEST(VerifiedSetupFilesTest, AMissingFileOneOfAnotherSizeOrAnotherLicenseIsRefusedAtOnce) {
    const struct {
        std::size_t file;
        const char* damage;
    } cases[] = {{0, "missing"}, {1, "missing"}, {2, "missing"}, {0, "grown"},
                 {1, "grown"},   {2, "grown"},   {2, "one byte"}};
    for (const auto& [file, damage] : cases) {
        SCOPED_TRACE(std::string(SetupDigests::Files[file]) + " " + damage);
        Distribution dist;
        const std::string path = dist.Path(file);
        std::string bytes = ReadFile(path);
        if (damage == std::string("missing"))
            DeleteFileW(Wide(path).c_str());
        else
            WriteFile(path, damage == std::string("grown") ? bytes + "!" : (bytes[0] ^= 1, bytes));
        EXPECT_EQ(ErrorOf([&] { VerifySetupFiles(dist.Folder(), dist.room); }),
                  SetupDigests::DiffersMessage(path, file));
    }
}

// Bytes changed under the held handle (as a file server or another system may): the check at the start
// passes, and what is read is refused at its block, before anything of it is written.
TEST(VerifiedSetupFilesTest, AnArchiveChangedWhileHeldIsRefusedWhereItIsRead) {
    for (std::size_t file : {0u, 1u}) {
        Distribution dist;
        VerifySetupFiles(dist.Folder(), dist.room);
        const std::string path = dist.Path(file);
        std::string damaged = ReadFile(path);
        const std::size_t last = damaged.size() - 1;
        damaged[last] ^= 0x5a;
        WriteFile(dist.Folder() + "byte", damaged.substr(last));
        RunLinux(dist.Folder(),
                 "dd if=byte of=" + std::string(SetupDigests::Files[file]) +
                     " bs=1 seek=" + std::to_string(last) + " conv=notrunc",
                 [&] { return ReadFile(path) == damaged; });
        const std::string target = dist.folder.Path() + "\\target";
        CreateDirectoryW(Wide(target).c_str(), nullptr);
        EXPECT_EQ(ErrorOf([&] { ExtractArchive(path, target); }), SetupDigests::DiffersMessage(path, file));
        EXPECT_FALSE(Exists(target + (file == 0 ? "\\Quorvel.exe" : "\\Uninstaller.exe")));
        EXPECT_TRUE(DifferingSetupFile());
    }
}
