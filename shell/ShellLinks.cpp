#include "ComScope.h"
#include "Format.h"
#include "InstallAccessories.h"
#include "KernelHandle.h"
#include "KnownFolder.h"
#include "Registry.h"
#include "Text.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <stdexcept>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct LinkObject {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
};

LinkObject CreateShellLink() {
    ComPtr<IUnknown> object;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object));
    if (FAILED(result)) {
        wchar_t classId[40] = {};
        StringFromGUID2(CLSID_ShellLink, classId, 40);
        throw std::runtime_error(
            Format("%s, ClassID: %s", SystemMessage(static_cast<unsigned long>(result)), Narrow(classId)));
    }
    LinkObject shellLink;
    if (FAILED(object.As(&shellLink.link)) || FAILED(object.As(&shellLink.file)))
        throw std::runtime_error("Interface not supported");
    return shellLink;
}

// A path the link would cut short is refused: a link to another file is worse than none.
void SetLinkPaths(IShellLinkW& link, const std::string& target, const std::string& workingDir) {
    const std::wstring wideTarget = Wide(target), wideWorkingDir = Wide(workingDir);
    for (const auto& [path, wide] : {std::pair(target, wideTarget), std::pair(workingDir, wideWorkingDir)})
        if (wide.size() >= MAX_PATH)
            throw std::runtime_error(
                Format("Cannot make a link to \"%s\": \"%s\" has %s characters, more than %s.", target, path,
                       std::to_string(wide.size()), std::to_string(MAX_PATH - 1)));
    HRESULT result = link.SetPath(wideTarget.c_str());
    if (SUCCEEDED(result))
        result = link.SetWorkingDirectory(wideWorkingDir.c_str());
    if (FAILED(result))
        throw std::runtime_error(Format("Cannot make a link to \"%s\": %s.", target,
                                        SystemMessage(static_cast<unsigned long>(result))));
}

// A link that cannot be saved is an error: an installation without its shortcuts is not complete.
void SaveLink(IPersistFile& file, const std::string& path) {
    const HRESULT saved = file.Save(Wide(path).c_str(), FALSE);
    if (FAILED(saved))
        throw std::runtime_error(Format("Cannot create the shortcut \"%s\": %s.", path,
                                        SystemMessage(static_cast<unsigned long>(saved))));
}

// The Start Menu Programs folder of the scope (the user's, or the one every user's Start Menu shows) as
// the shell folders key records it, without a trailing "\". Where the key or value is missing or empty,
// the shell's own.
std::string ProgramsFolder(TInstallScope scope) {
    const bool allUsers = scope == TInstallScope::AllUsers;
    std::string folder = ReadStringValue(
        OpenKeyReadOnly(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                        "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        allUsers ? "Common Programs" : "Programs");
    if (!folder.empty())
        return folder;
    folder = KnownFolderPath(allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs);
    if (folder.empty())
        throw std::runtime_error("Cannot find the Start Menu Programs folder");
    return folder;
}

std::string FolderOf(const std::string& path) {
    std::size_t end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// The user's desktop, or the public one that every user's desktop shows.
std::string DesktopDirectory(TInstallScope scope) {
    LPITEMIDLIST items = nullptr;
    wchar_t path[MAX_PATH + 1] = {};
    const int folder =
        scope == TInstallScope::AllUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
    const HRESULT found = SHGetSpecialFolderLocation(nullptr, folder, &items);
    const UniqueTaskMemory held(items);
    if (SUCCEEDED(found))
        SHGetPathFromIDListW(items, path);
    return Narrow(path);
}

} // namespace

bool CreateProgramsFolder(const std::string& FolderName, TInstallScope Scope) {
    const std::string programs = ProgramsFolder(Scope);
    const bool programsMissing = !FolderExists(programs);
    CreateDirectoryW(Wide(programs + "\\" + FolderName).c_str(), nullptr);
    return programsMissing;
}

void CreateStartMenuShortcut(const std::string& LinkName, const std::string& FolderName,
                             const std::string& TargetPath, const std::string& WorkingDir,
                             TInstallScope Scope) {
    const ComScope com;
    LinkObject shellLink = CreateShellLink();
    shellLink.link->SetArguments(L"");
    SetLinkPaths(*shellLink.link.Get(), TargetPath, WorkingDir);
    SaveLink(*shellLink.file.Get(), ProgramsFolder(Scope) + "\\" + FolderName + "\\" + LinkName + ".lnk");
}

void CreateDesktopShortcut(const std::string& TargetPath, const std::wstring& LinkName, TInstallScope Scope) {
    const ComScope com;
    LinkObject shellLink = CreateShellLink();
    SetLinkPaths(*shellLink.link.Get(), TargetPath, FolderOf(TargetPath));
    SaveLink(*shellLink.file.Get(), DesktopDirectory(Scope) + "\\" + Narrow(LinkName) + ".lnk");
}

std::string GetProgramsFolder(TInstallScope Scope) {
    return ProgramsFolder(Scope);
}

std::string GetDesktopFolder(TInstallScope Scope) {
    return DesktopDirectory(Scope);
}

bool ShortcutPointsAt(const std::string& LinkPath, const std::string& TargetPath,
                      const std::string& WorkingDir) {
    const ComScope com;
    LinkObject shellLink = CreateShellLink();
    wchar_t target[MAX_PATH + 1] = {}, workingDir[MAX_PATH + 1] = {};
    if (FAILED(shellLink.file->Load(Wide(LinkPath).c_str(), STGM_READ)) ||
        FAILED(shellLink.link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) ||
        FAILED(shellLink.link->GetWorkingDirectory(workingDir, MAX_PATH)))
        return false;
    if (SameText(Narrow(target), TargetPath))
        return true;
    const std::wstring exact = Wide(TargetPath);
    const std::wstring_view kept = target;
    if (kept.size() != exact.size() || !SameText(Narrow(workingDir), WorkingDir))
        return false;
    for (std::size_t i = 0; i < exact.size(); ++i)
        if (exact[i] < 0x80 && towupper(exact[i]) != towupper(kept[i]))
            return false;
    return true;
}
