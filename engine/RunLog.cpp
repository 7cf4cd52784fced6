#include "RunLog.h"

#include "Text.h"

#include <windows.h>
#include <cstdio>
#include <stdexcept>

namespace {

std::string Timestamp(const char* format) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, format, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond, now.wMilliseconds);
    return text;
}

UniqueFileHandle OpenLog(const std::string& path, DWORD disposition) {
    // Appended to only; another run's copy of the uninstaller may write the same log.
    return UniqueFileHandle(CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

TRunLog::TRunLog(const std::string& Path, bool Append)
    : path_(Path), file_(OpenLog(Path, Append ? OPEN_EXISTING : CREATE_ALWAYS)) {
    if (!file_)
        throw std::runtime_error("Cannot write the log \"" + Path + "\": " + SystemMessage(GetLastError()) +
                                 ".");
}

void TRunLog::Write(const std::string& Line) {
    if (!file_)
        return;
    const std::string text = Timestamp("%04u-%02u-%02u %02u:%02u:%02u.%03u  ") + Line + "\r\n";
    DWORD written = 0;
    // A log that can no longer be written does not stop the run it describes.
    WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

TRunLog TRunLog::NewTemporary(const std::string& Prefix) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("Cannot find the temporary folder: " + SystemMessage(GetLastError()) + ".");
    const std::string base = Narrow(folder) + Prefix + " " + Timestamp("%04u%02u%02u %02u%02u%02u");
    for (int attempt = 1;; ++attempt) {
        const std::string path = base + (attempt == 1 ? "" : " (" + std::to_string(attempt) + ")") + ".log";
        TRunLog log;
        log.path_ = path;
        log.file_ = OpenLog(path, CREATE_NEW);
        if (log.file_)
            return log;
        if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            throw std::runtime_error("Cannot write a log in \"" + Narrow(folder) +
                                     "\": " + SystemMessage(GetLastError()) + ".");
    }
}
