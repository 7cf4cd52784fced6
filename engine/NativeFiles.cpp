#include "NativeFiles.h"

#include "StdioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>
#ifdef _WIN32
#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <io.h>
#else
#include <dirent.h>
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
    for (const auto& [heldPath, file] : Held)
        if (SameText(heldPath, Path)) {
            // The same open file, whatever its name leads to now (Wine's ReOpenFile goes by the name). Its
            // position is shared with the held handle: each reader starts at the beginning, one at a time.
            HANDLE own = INVALID_HANDLE_VALUE;
            if (DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &own, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
                const LARGE_INTEGER start{};
                SetFilePointerEx(own, start, nullptr, FILE_BEGIN);
            }
            return own;
        }
    return nullptr;
}
#endif

std::FILE* OpenFile(const std::string& Path, const char* Mode) {
#ifdef _WIN32
    if (std::strcmp(Mode, "rb") == 0)
        if (const HANDLE own = ReopenHeld(Path)) {
            if (own == INVALID_HANDLE_VALUE)
                return nullptr;
            UniqueKernelHandle held(own);
            const int descriptor =
                _open_osfhandle(reinterpret_cast<intptr_t>(held.get()), _O_RDONLY | _O_BINARY);
            if (descriptor < 0)
                return nullptr;
            // The descriptor owns the handle now.
            held.release();
            std::FILE* file = _fdopen(descriptor, "rb");
            if (!file)
                _close(descriptor);
            return file;
        }
    const std::wstring wideMode(Mode, Mode + std::strlen(Mode));
    return _wfopen(Wide(Path).c_str(), wideMode.c_str());
#else
    return std::fopen(Path.c_str(), Mode);
#endif
}

std::FILE* CreateNewFile(const std::string& Path) {
#ifdef _WIN32
    const int descriptor =
        _wopen(Wide(Path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    std::FILE* file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (descriptor >= 0 && !file)
        _close(descriptor);
#else
    const int descriptor = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    std::FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
    if (descriptor >= 0 && !file)
        close(descriptor);
#endif
    return file;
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
template <typename Step> bool Retried(Step&& step) {
    for (int attempt = 0;; ++attempt) {
        if (step())
            return true;
        const DWORD error = GetLastError();
        if (attempt == 20 || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION))
            return false;
        Sleep(100);
    }
}

bool Move(const std::string& source, const std::string& target, DWORD flags) {
    const std::wstring from = Wide(source), to = Wide(target);
    return Retried([&] { return MoveFileExW(from.c_str(), to.c_str(), flags) != 0; });
}

} // namespace
#endif

bool RemoveFileWhenFree(const std::string& Path) {
#ifdef _WIN32
    const std::wstring name = Wide(Path);
    return Retried([&] { return DeleteFileW(name.c_str()) != 0; });
#else
    return RemoveFile(Path);
#endif
}

bool TruncateFile(const std::string& Path) {
    std::FILE* file = OpenFile(Path, "wb");
    return file && std::fclose(file) == 0;
}

bool WriteAll(std::FILE* File, const void* Data, std::size_t Size) {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(File)));
    const auto* bytes = static_cast<const unsigned char*>(Data);
    while (Size > 0) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(Size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes, piece, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += written;
        Size -= written;
    }
    return true;
#else
    return std::fwrite(Data, 1, Size, File) == Size;
#endif
}

void WriteWholeFile(const std::string& Path, std::string_view Bytes) {
    UniqueFile file(OpenFile(Path, "wb"));
    if (!file)
        ThrowFileError("Cannot create file", Path);
    // WriteAll writes around the C library's buffer.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (!WriteAll(file.get(), Bytes.data(), Bytes.size()) || std::fclose(file.release()) != 0)
        ThrowWriteError(Path);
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
    const DWORD attributes = GetFileAttributesW(Wide(Path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
#else
    struct stat status;
    if (lstat(Path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    errno = EISDIR;
    return true;
#endif
}

bool FileExists(const std::string& Path) {
#ifdef _WIN32
    return GetFileAttributesW(Wide(Path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat status;
    return lstat(Path.c_str(), &status) == 0;
#endif
}

bool IsLink(const std::string& Path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(Wide(Path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat status;
    return lstat(Path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
#endif
}

bool IsFolder(const std::string& Path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(Wide(Path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat status;
    return lstat(Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

std::vector<std::pair<std::string, bool>> FolderEntries(const std::string& Folder) {
    std::vector<std::pair<std::string, bool>> entries;
    if (Folder.empty())
        return entries;
#ifdef _WIN32
    const bool closed = Folder.back() == '\\' || Folder.back() == '/';
    WIN32_FIND_DATAW found;
    const UniqueFindHandle search(
        FindFirstFileW(Wide(closed ? Folder + "*" : Folder + "\\*").c_str(), &found));
    if (!search)
        return entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.emplace_back(Narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search.get(), &found));
#else
    DIR* folder = opendir(Folder.c_str());
    if (!folder)
        return entries;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // A link counts as what it leads to; some file systems leave the type to stat.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status;
            isFolder = fstatat(dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        entries.emplace_back(std::string(name), isFolder);
    }
    closedir(folder);
#endif
    return entries;
}
