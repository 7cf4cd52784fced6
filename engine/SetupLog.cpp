#include "InstallDatas.h"

#include "SetupLogFile.h"
#include "TextFiles.h"

void WriteSetupLog() {
    const std::string values[] = {
        ProductName,     ProgramFolder, SettingsFolder, Extension, AssociateExtension ? "-1" : "0",
        StartMenuFolder, CurrentUser,
    };
    static_assert(std::size(values) == std::size(SetupLogLabels));
    const std::string path = ProgramFolder + "setup.log";
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        RaiseFileError(GetLastError(), path);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const std::string text = SetupLogLabels[i] + std::string("\r\n") + values[i] + "\r\n";
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            RaiseFileError(GetLastError(), path);
        if (written != text.size())
            RaiseFileError(ERROR_DISK_FULL, path);
    }
}
