#include "InstallDatas.h"

#include "SetupLogFile.h"
#include "Text.h"
#include "TextFiles.h"

std::string SetupLogBytes() {
    const std::string values[] = {
        ProductName,     ProgramFolder, SettingsFolder, Extension, AssociateExtension ? "-1" : "0",
        StartMenuFolder, CurrentUser,
    };
    static_assert(std::size(values) == std::size(SetupLogLabels));
    std::string text;
    for (std::size_t i = 0; i < std::size(values); ++i)
        text += SetupLogLabels[i] + std::string("\r\n") + values[i] + "\r\n";
    return EncodeTextFile(text);
}

void WriteSetupLog() {
    const std::string bytes = SetupLogBytes();
    const std::string path = ProgramFolder + "setup.log";
    UniqueFileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        RaiseFileError(GetLastError(), path);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        RaiseFileError(GetLastError(), path);
    if (written != bytes.size())
        RaiseFileError(ERROR_DISK_FULL, path);
}
