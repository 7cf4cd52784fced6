#include "InstallAccessories.h"
#include "KernelHandle.h"
#include "KnownFolder.h"
#include "Registry.h"
#include "Text.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <stdexcept>

namespace {

const char UserShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char MachineFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

const char* const UserValueNames[] = {
    "Desktop", "Start Menu", "Programs",  "Startup",   "Personal",      "AppData",
    "Fonts",   "SendTo",     "Recent",    "Favorites", "Cache",         "Cookies",
    "History", "NetHood",    "PrintHood", "Templates", "Local AppData",
};

const char* const MachineValueNames[] = {
    "ProgramFilesDir", "CommonFilesDir", "ConfigPath", "DevicePath", "MediaPath", "WallPaperDir",
};

// Asks a GetXxxW-style call again with the size it needs when the first buffer is too small.
template <typename Call> std::string SystemText(Call call) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        UINT length = call(text.data(), static_cast<UINT>(text.size()));
        if (length == 0)
            return {};
        if (length < text.size()) {
            text.resize(length);
            return Narrow(text);
        }
        text.resize(length + 1);
    }
}

std::string SystemFolder(TShellFolderKind kind) {
    switch (kind) {
    case sfWindows:
        return SystemText([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
    case sfSystem:
        return SystemText([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
    case sfTemp:
        return SystemText(
            [](wchar_t* buffer, UINT size) { return static_cast<UINT>(GetTempPathW(size, buffer)); });
    default:
        return SystemFolder(sfSystem).substr(0, 2);
    }
}

} // namespace

std::string GetShellFolder(TShellFolderKind Kind) {
    std::string folder;
    if (Kind >= sfDesktop && Kind <= sfLocalAppData)
        folder =
            ReadStringValue(OpenKeyReadOnly(HKEY_CURRENT_USER, UserShellFoldersKey), UserValueNames[Kind]);
    else if (Kind >= sfWindows && Kind <= sfSystemDrive)
        folder = SystemFolder(Kind);
    else if (Kind >= sfProgramFiles && Kind <= sfWallPaperDir)
        folder = ReadStringValue(OpenKeyReadOnly(HKEY_LOCAL_MACHINE, MachineFoldersKey),
                                 MachineValueNames[Kind - sfProgramFiles]);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string GetProfilesRoot() {
    const std::string appData = GetShellFolder(sfAppData);
    std::size_t first = appData.find('\\');
    std::size_t second = first == std::string::npos ? first : appData.find('\\', first + 1);
    // Fewer than two separators names no profiles root.
    return second == std::string::npos ? std::string() : appData.substr(0, second + 1);
}

std::string GetProgramFilesDir() {
    return GetShellFolder(sfProgramFiles);
}

std::vector<std::string> GetNativeProgramFilesDirs() {
    const RegKey key = OpenKeyReadOnly(HKEY_LOCAL_MACHINE, MachineFoldersKey, KEY_WOW64_64KEY);
    std::vector<std::string> folders;
    for (const char* name : {"ProgramW6432Dir", "CommonW6432Dir"})
        if (const std::string folder = ReadStringValue(key, name); !folder.empty())
            folders.push_back(folder.back() == '\\' ? folder : folder + "\\");
    return folders;
}

std::string KnownFolderPath(REFKNOWNFOLDERID Id) {
    wchar_t* known = nullptr;
    const HRESULT found = SHGetKnownFolderPath(Id, 0, nullptr, &known);
    const UniqueTaskMemory held(known);
    return SUCCEEDED(found) ? Narrow(known) : std::string();
}

std::string GetCommonAppDataFolder() {
    const std::string folder = KnownFolderPath(FOLDERID_ProgramData);
    if (folder.empty())
        throw std::runtime_error("Cannot find the folder for the programs' shared data");
    return folder.back() == '\\' ? folder : folder + "\\";
}

std::string GetUserProgramFilesDir() {
    std::string folder = KnownFolderPath(FOLDERID_UserProgramFiles);
    // Systems that know no such folder (Wine) get what Windows defines it as.
    if (folder.empty()) {
        folder = KnownFolderPath(FOLDERID_LocalAppData);
        if (!folder.empty())
            folder += "\\Programs";
    }
    if (folder.empty())
        throw std::runtime_error("Cannot find the folder for your own programs");
    return folder + "\\";
}

std::string GetOwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw std::runtime_error("Cannot find the program's own file: " + SystemMessage(GetLastError()));
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string GetOwnProgramFolder() {
    const std::string path = GetOwnProgramPath();
    return path.substr(0, path.find_last_of('\\') + 1);
}
