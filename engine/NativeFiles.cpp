#include "NativeFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>
#ifdef _WIN32
#include "Text.h"

#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
namespace {

std::vector<std::pair<std::string, HANDLE>> Held;

} // namespace

void HoldForReading(const std::string& Path, void* File) {
    Held.emplace_back(Path, static_cast<HANDLE>(File));
}

void* ReopenHeld(const std::string& Path) {
    for (const auto& [HeldPath, File] : Held)
        if (SameText(HeldPath, Path)) {
            // The same open file, whatever its name leads to now (Wine's ReOpenFile goes by the name). Its
            // position is shared with the held handle: each reader starts at the beginning, one at a time.
            HANDLE Own = INVALID_HANDLE_VALUE;
            if (DuplicateHandle(GetCurrentProcess(), File, GetCurrentProcess(), &Own, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
                const LARGE_INTEGER Start{};
                SetFilePointerEx(Own, Start, nullptr, FILE_BEGIN);
            }
            return Own;
        }
    return nullptr;
}
#endif

std::FILE* OpenFile(const std::string& Path, const char* Mode) {
#ifdef _WIN32
    if (std::strcmp(Mode, "rb") == 0)
        if (const HANDLE Own = ReopenHeld(Path)) {
            if (Own == INVALID_HANDLE_VALUE)
                return nullptr;
            const int Descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(Own), _O_RDONLY | _O_BINARY);
            std::FILE* File = Descriptor < 0 ? nullptr : _fdopen(Descriptor, "rb");
            if (Descriptor < 0)
                CloseHandle(Own);
            else if (!File)
                _close(Descriptor);
            return File;
        }
    const std::wstring WideMode(Mode, Mode + std::strlen(Mode));
    return _wfopen(Wide(Path).c_str(), WideMode.c_str());
#else
    return std::fopen(Path.c_str(), Mode);
#endif
}

std::FILE* CreateNewFile(const std::string& Path) {
#ifdef _WIN32
    const int Descriptor =
        _wopen(Wide(Path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    std::FILE* File = Descriptor < 0 ? nullptr : _fdopen(Descriptor, "wb");
    if (Descriptor >= 0 && !File)
        _close(Descriptor);
#else
    const int Descriptor = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    std::FILE* File = Descriptor < 0 ? nullptr : fdopen(Descriptor, "wb");
    if (Descriptor >= 0 && !File)
        close(Descriptor);
#endif
    return File;
}

bool RemoveFile(const std::string& Path) {
#ifdef _WIN32
    return DeleteFileW(Wide(Path).c_str()) != 0;
#else
    return std::remove(Path.c_str()) == 0;
#endif
}

#ifdef _WIN32
namespace {

// A scanner (an antivirus, a search indexer) may hold a file for a moment: a step it blocks is tried
// again for about two seconds before it counts as failed.
template <typename Step> bool Retried(Step&& Try) {
    for (int Attempt = 0;; ++Attempt) {
        if (Try())
            return true;
        const DWORD Error = GetLastError();
        if (Attempt == 20 || (Error != ERROR_SHARING_VIOLATION && Error != ERROR_LOCK_VIOLATION))
            return false;
        Sleep(100);
    }
}

bool Move(const std::string& Source, const std::string& Target, DWORD Flags) {
    const std::wstring From = Wide(Source), To = Wide(Target);
    return Retried([&] { return MoveFileExW(From.c_str(), To.c_str(), Flags) != 0; });
}

} // namespace
#endif

bool RemoveFileWhenFree(const std::string& Path) {
#ifdef _WIN32
    const std::wstring Name = Wide(Path);
    return Retried([&] { return DeleteFileW(Name.c_str()) != 0; });
#else
    return RemoveFile(Path);
#endif
}

bool TruncateFile(const std::string& Path) {
    std::FILE* File = OpenFile(Path, "wb");
    return File && std::fclose(File) == 0;
}

bool FlushToDisk(std::FILE* File) {
    if (std::fflush(File) != 0)
        return false;
#ifdef _WIN32
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(File)))) != 0;
#else
    return fsync(fileno(File)) == 0;
#endif
}

bool ReplaceWith(const std::string& Source, const std::string& Target) {
#ifdef _WIN32
    // The C library's rename never replaces a file on Windows.
    return Move(Source, Target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return std::rename(Source.c_str(), Target.c_str()) == 0;
#endif
}

bool MoveToFreeName(const std::string& Source, const std::string& Target) {
#ifdef _WIN32
    return Move(Source, Target, 0);
#else
    // A hard link fails on a name that is taken, where rename would replace it.
    return link(Source.c_str(), Target.c_str()) == 0 && unlink(Source.c_str()) == 0;
#endif
}

bool LinkAs(const std::string& Source, const std::string& Link) {
#ifdef _WIN32
    return CreateHardLinkW(Wide(Link).c_str(), Wide(Source).c_str(), nullptr) != 0;
#else
    return link(Source.c_str(), Link.c_str()) == 0;
#endif
}

bool RefuseFolder(const std::string& Path) {
#ifdef _WIN32
    const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES || !(Attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
#else
    struct stat Status;
    if (lstat(Path.c_str(), &Status) != 0 || !S_ISDIR(Status.st_mode))
        return false;
    errno = EISDIR;
    return true;
#endif
}

bool FileExists(const std::string& Path) {
#ifdef _WIN32
    return GetFileAttributesW(Wide(Path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat Status;
    return lstat(Path.c_str(), &Status) == 0;
#endif
}

bool IsLink(const std::string& Path) {
#ifdef _WIN32
    const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat Status;
    return lstat(Path.c_str(), &Status) == 0 && S_ISLNK(Status.st_mode);
#endif
}

bool IsFolder(const std::string& Path) {
#ifdef _WIN32
    const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat Status;
    return lstat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
#endif
}

bool MakeFolder(const std::string& Path) {
#ifdef _WIN32
    return CreateDirectoryW(Wide(Path).c_str(), nullptr) != 0;
#else
    return mkdir(Path.c_str(), 0755) == 0;
#endif
}

bool RemoveEmptyFolder(const std::string& Path) {
#ifdef _WIN32
    return RemoveDirectoryW(Wide(Path).c_str()) != 0;
#else
    return rmdir(Path.c_str()) == 0;
#endif
}
