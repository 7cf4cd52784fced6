#include "InstallDatas.h"

#include "UniqueHandle.h"

#include <windows.h>
#include <stdexcept>

namespace {

struct FileTraits {
    using Handle = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE file) noexcept { CloseHandle(file); }
};

// The text-file messages users of this program know.
[[noreturn]] void RaiseFileError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        throw std::runtime_error("File not found");
    case ERROR_PATH_NOT_FOUND:
        throw std::runtime_error("Invalid filename");
    case ERROR_TOO_MANY_OPEN_FILES:
        throw std::runtime_error("Too many open files");
    case ERROR_ACCESS_DENIED:
        throw std::runtime_error("File access denied");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        throw std::runtime_error("Disk full");
    default:
        throw std::runtime_error("I/O error " + std::to_string(error));
    }
}

} // namespace

void WriteSetupLog() {
    const std::string lines[] = {
        "Program Name:",
        ProductName,
        "Program folder:",
        ProgramFolder,
        "Settings folder:",
        SettingsFolder,
        "Extension:",
        Extension,
        "Is extension associated:",
        AssociateExtension ? "-1" : "0",
        "Start menu folder:",
        StartMenuFolder,
        "Current user:",
        CurrentUser,
    };
    UniqueHandle<FileTraits> file(CreateFileA((ProgramFolder + "setup.log").c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
    if (!file)
        RaiseFileError(GetLastError());
    for (const std::string& line : lines) {
        const std::string text = line + "\r\n";
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            RaiseFileError(GetLastError());
        if (written != text.size())
            RaiseFileError(ERROR_DISK_FULL);
    }
}
