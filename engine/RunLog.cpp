#include "RunLog.h"

#include "FinalPath.h"
#include "Format.h"
#include "InstallAccessories.h"
#include "Text.h"

#include <windows.h>
#include <stdexcept>

namespace {

// The local time as YYYY<Date>MM<Date>DD<Between>hh<Time>mm<Time>ss, and .mmm when asked.
std::string Timestamp(const char* date, const char* between, const char* time, bool milliseconds) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::string text = Digits(now.wYear, 4) + date + Digits(now.wMonth, 2) + date + Digits(now.wDay, 2) +
                       between + Digits(now.wHour, 2) + time + Digits(now.wMinute, 2) + time +
                       Digits(now.wSecond, 2);
    if (milliseconds)
        text += "." + Digits(now.wMilliseconds, 3);
    return text;
}

// A link is opened as itself, to be refused; a named pipe in the log's place may learn who writes to it,
// but not act as the run.
UniqueFileHandle OpenLog(const std::wstring& path, DWORD access, DWORD disposition) {
    return UniqueFileHandle(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                                            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                        nullptr));
}

// Appended to only; another run's copy of the uninstaller may write the same log.
UniqueFileHandle OpenAppending(const std::wstring& path, DWORD disposition) {
    return OpenLog(path, FILE_APPEND_DATA, disposition);
}

[[noreturn]] void CannotWrite(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Cannot write the log \"" + path + "\": " + reason + ".");
}

// An existing file, or a new one where there is none. Wine would make the file that a link leading
// nowhere names: where such a link is, nothing is made.
UniqueFileHandle OpenOrMake(const std::wstring& path, const std::string& shown) {
    UniqueFileHandle file = OpenAppending(path, OPEN_EXISTING);
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file = OpenAppending(path, CREATE_NEW);
        if (!file && GetLastError() == ERROR_FILE_EXISTS)
            CannotWrite(shown, "it is a link to another place");
    }
    return file;
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = 0;
    // Too short a buffer gives the size it needs.
    while ((length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr)) >=
           full.size())
        full.resize(length);
    full.resize(length);
    return full;
}

// Whether the file is the one that its folder holds under the name asked for. Wine follows a Unix link
// even when asked not to, and shows no reparse point: only the place it leads to tells.
bool WhereNamed(HANDLE file, const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const UniqueFindHandle name(FindFirstFileW(path.c_str(), &found));
    const UniqueFileHandle folder(CreateFileW(path.substr(0, path.find_last_of(L'\\') + 1).c_str(),
                                              FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::string expected = folder ? FinalPathOf(folder.get()) : std::string();
    const std::string real = FinalPathOf(file);
    // Where the system cannot tell, the attributes read from the file's own handle decide.
    if (!name || expected.empty() || real.empty())
        return true;
    if (!expected.ends_with('\\'))
        expected += '\\';
    return SameText(expected + Narrow(found.cFileName), real);
}

// Why the file opened as the log may not be written; empty when it may. Read from its handle, so that
// what was checked is what is written.
std::string Refusal(HANDLE file, const std::wstring& path) {
    if (GetFileType(file) != FILE_TYPE_DISK)
        return "it is a device or a pipe, not a file";
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        return SystemMessage(GetLastError());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !WhereNamed(file, path))
        return "it is a link to another place";
    if (information.nNumberOfLinks > 1)
        return "it is a file with more than one name, which may be another program's file too";
    return {};
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// A log that this run names itself: checked before a byte of it changes, then emptied through a second
// handle, since the one that is kept may only append.
UniqueFileHandle OpenNamedLog(const std::string& shown, bool append) {
    const std::wstring path = FullPath(Wide(shown));
    if (path.empty())
        CannotWrite(shown, SystemMessage(GetLastError()));
    std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    if (folder.ends_with(L':'))
        folder += L'\\';
    // An elevated run writes where only administrators could have put a link or another file in its place.
    if (IsAdministrator() && !OnlyAdministratorsChange(Narrow(folder)))
        CannotWrite(shown, "users who are not administrators may change its folder, so another file may "
                           "stand in its place. Choose a folder that only administrators may change");
    UniqueFileHandle file = append ? OpenAppending(path, OPEN_EXISTING) : OpenOrMake(path, shown);
    if (!file)
        CannotWrite(shown, SystemMessage(GetLastError()));
    if (const std::string refusal = Refusal(file.get(), path); !refusal.empty())
        CannotWrite(shown, refusal);
    if (append)
        return file;
    const UniqueFileHandle writer = OpenLog(path, FILE_WRITE_DATA, OPEN_EXISTING);
    if (!writer)
        CannotWrite(shown, SystemMessage(GetLastError()));
    if (!SameFile(file.get(), writer.get()))
        CannotWrite(shown, "another program replaced it while it was opened");
    if (!SetEndOfFile(writer.get()))
        CannotWrite(shown, SystemMessage(GetLastError()));
    return file;
}

} // namespace

TRunLog::TRunLog(const std::string& Path, bool Append) : path_(Path), file_(OpenNamedLog(Path, Append)) {}

void TRunLog::Write(const std::string& Line) {
    if (!file_)
        return;
    const std::string text = Timestamp("-", " ", ":", true) + "  " + Line + "\r\n";
    DWORD written = 0;
    // A log that can no longer be written does not stop the run it describes.
    WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

TRunLog TRunLog::NewTemporary(const std::string& Prefix) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("Cannot find the temporary folder: " + SystemMessage(GetLastError()) + ".");
    const std::string base = Narrow(folder) + Prefix + " " + Timestamp("", " ", "", false);
    for (int attempt = 1;; ++attempt) {
        const std::string path = base + (attempt == 1 ? "" : " (" + std::to_string(attempt) + ")") + ".log";
        TRunLog log;
        log.path_ = path;
        // A fresh name: nothing planted under it is written through.
        log.file_ = OpenAppending(Wide(path), CREATE_NEW);
        if (log.file_)
            return log;
        if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            throw std::runtime_error("Cannot write a log in \"" + Narrow(folder) +
                                     "\": " + SystemMessage(GetLastError()) + ".");
    }
}
