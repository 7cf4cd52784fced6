#include "InstallDatas.h"

#include "TextFiles.h"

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
    const std::string path = ProgramFolder + "setup.log";
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        RaiseFileError(GetLastError(), path);
    for (const std::string& line : lines) {
        const std::string text = line + "\r\n";
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            RaiseFileError(GetLastError(), path);
        if (written != text.size())
            RaiseFileError(ERROR_DISK_FULL, path);
    }
}
