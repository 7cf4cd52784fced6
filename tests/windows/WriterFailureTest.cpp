// A write that fails on a disk that is really full: the error of the archive code carries the system's
// own code for it, from which the exit code is taken, and names the file; nothing is left.

#include "Compression.h"
#include "FileError.h"
#include "InstallRunFixture.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <gtest/gtest.h>

namespace {

// A file system of 256 KiB mounted from Linux at Folder\small for the life of the object.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& folder) : folder_(folder), path_(folder + "\\small") {
        CreateDirectoryW(Wide(path_).c_str(), nullptr);
        RunLinux(folder_, "mount -t tmpfs -o size=256k quorvel-small-disk small",
                 [this] { return Total() < 1 << 20; });
    }
    ~SmallDisk() {
        RunLinux(folder_, "umount small", [this] { return Total() >= 1 << 20; });
    }
    const std::string& Path() const { return path_; }

  private:
    ULONGLONG Total() const {
        ULARGE_INTEGER total{};
        GetDiskFreeSpaceExW(Wide(path_ + "\\").c_str(), nullptr, &total, nullptr);
        return total.QuadPart;
    }
    std::string folder_, path_;
};

} // namespace

TEST(WriterFailureTest, AFullDiskIsNamedWithItsFileAndTheSystemsCode) {
    TempFolder temp;
    const std::string payload = temp.Path() + "\\payload";
    CreateDirectoryW(Wide(payload).c_str(), nullptr);
    // Pooled and streamed: a small file and one larger than the disk.
    WriteFile(payload + "\\small.txt", "small\r\n");
    WriteFile(payload + "\\large.dat", Payload('l', 1 << 20));
    const std::string archive = temp.Path() + "\\Setup.dat";
    MakeArchive(archive, payload, {"small.txt", "large.dat"});
    const SmallDisk disk(temp.Path());
    const std::string target = disk.Path() + "\\target";
    ASSERT_TRUE(CreateDirectoryW(Wide(target).c_str(), nullptr));
    std::string message = "<no error>", path;
    unsigned long code = 0;
    try {
        ExtractArchive(archive, target);
    } catch (const EArchiveError& error) {
        message = error.what();
        path = error.Path();
        code = error.SystemCode();
    }
    EXPECT_EQ(message, "Stream write error");
    // The pool writes the small file beside the stream of the large one: on a busy machine its write may
    // come after the large one has filled the disk, and is then the one that fails.
    EXPECT_TRUE(path == target + "\\large.dat" || path == target + "\\small.txt") << path;
    EXPECT_EQ(code, static_cast<unsigned long>(ERROR_DISK_FULL));
    EXPECT_TRUE(IsDiskFull(code));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(target + "\\*.*").c_str(), &found);
    bool any = false;
    if (search != INVALID_HANDLE_VALUE) {
        do
            any = any || (lstrcmpW(found.cFileName, L".") != 0 && lstrcmpW(found.cFileName, L"..") != 0);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_FALSE(any) << "a file was left on the full disk";
}
