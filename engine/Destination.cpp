#include "InstallDatas.h"

#include "ArchiveNames.h"
#include "FolderPaths.h"
#include "KnownFolder.h"
#include "Product.h"
#include "SetupLogFile.h"
#include "Text.h"

#include <windows.h>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

// Why Windows would not keep one name of a folder path as typed, or empty.
std::string SegmentProblem(const std::string& segment) {
    if (segment.empty() || segment == "." || segment == "..")
        return {};
    for (const char c : segment)
        if (IsForbiddenCharacter(static_cast<unsigned char>(c)) || c == ':')
            return "the name \"" + segment +
                   "\" holds a character that Windows allows in no name (< > : \" | ? *)";
    if (segment.back() == '.' || segment.back() == ' ')
        return "the name \"" + segment + "\" ends with a dot or a blank, which Windows would drop";
    if (IsReservedDeviceName(segment))
        return "\"" + segment + "\" is the name of a device";
    return {};
}

// Folders that hold other programs' or users' files of their own: a product never goes into one of them
// itself, only into a folder of its own inside.
std::vector<std::string> SharedFolders() {
    std::vector<std::string> folders = {GetProgramFilesDir(), GetUserProgramFilesDir(), GetProfilesRoot()};
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesCommon,
          &FOLDERID_ProgramFilesCommonX86, &FOLDERID_ProgramData, &FOLDERID_Public, &FOLDERID_UserProfiles,
          &FOLDERID_Profile, &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads,
          &FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_StartMenu, &FOLDERID_Programs,
          &FOLDERID_CommonPrograms, &FOLDERID_PublicDesktop})
        folders.push_back(KnownFolderPath(*id));
    return folders;
}

} // namespace

bool HoldsInstallation(const std::string& Folder) {
    try {
        ReadSetupLog(Folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string FullFolderPath(const std::string& Folder) {
    const std::wstring path = Wide(WithBackslashes(Folder));
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return WithSeparator(WithBackslashes(Folder));
    std::wstring wide(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, wide.data(), nullptr);
    wide.resize(length < size ? length : 0);
    std::string full = Narrow(wide);
    if (HasDrive(full))
        full[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
    return WithSeparator(full);
}

std::string CanonicalFolder(const std::string& Folder) {
    const std::string path = WithBackslashes(Folder);
    const std::size_t root = RootLength(path);
    if (root == std::string::npos)
        throw std::runtime_error("The destination folder \"" + Folder +
                                 "\" is not a full path. Please enter a folder that begins with a drive "
                                 "(such as C:\\) or a network share (such as \\\\server\\share\\).");
    for (std::size_t start = root; start < path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (const std::string problem = SegmentProblem(path.substr(start, end - start)); !problem.empty())
            throw std::runtime_error("The destination folder \"" + Folder + "\" cannot be used: " + problem +
                                     ". Please choose another folder.");
        start = end + 1;
    }
    return FullFolderPath(path);
}

std::string DefaultProgramFolder() {
    return (InstallScope == TInstallScope::AllUsers ? GetProgramFilesDir() : GetUserProgramFilesDir()) +
           Product::Maker + "\\" + Product::Name;
}

std::optional<std::string> FindExistingInstallation() {
    for (TInstallScope scope : {TInstallScope::AllUsers, TInstallScope::CurrentUser}) {
        const std::string location = GetUninstallEntryLocation(Product::Name, scope);
        if (location.empty() || RootLength(location) == std::string::npos)
            continue;
        // An entry whose folder holds no setup log of ours is no installation that is still there.
        if (const std::string folder = FullFolderPath(location); HoldsInstallation(folder))
            return folder;
    }
    return std::nullopt;
}

std::string CheckedDestination(const std::string& Folder) {
    if (Folder.empty())
        throw std::runtime_error("The destination folder is empty. Please choose the folder to install " +
                                 std::string(Product::Name) + " into.");
    const std::string folder = CanonicalFolder(Folder);
    const std::string suggestion =
        " Please choose a folder of its own, such as \"" + DefaultProgramFolder() + "\".";
    if (StartsWithText(folder, WithSeparator(GetShellFolder(sfWindows))))
        throw std::runtime_error("Setup cannot install into \"" + folder +
                                 "\": it is the Windows folder or a folder inside it." + suggestion);
    if (RootLength(folder) == folder.size())
        throw std::runtime_error("Setup cannot install into \"" + folder +
                                 "\": it is the root of a drive or share." + suggestion);
    for (const std::string& shared : SharedFolders())
        if (!shared.empty() && SameText(folder, WithSeparator(shared)))
            throw std::runtime_error("Setup cannot install into \"" + folder +
                                     "\": it is a folder of the system that holds other programs' or users' "
                                     "files." +
                                     suggestion);
    if (const std::optional<std::string> existing = FindExistingInstallation();
        existing && !SameText(*existing, folder))
        throw std::runtime_error(std::string(Product::Name) + " is already installed in " + *existing +
                                 ". Uninstall it first, or install into the same folder.");
    return folder;
}

bool HoldsOtherFiles(const std::string& Folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(Folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool any = false;
    do
        any = lstrcmpW(found.cFileName, L".") != 0 && lstrcmpW(found.cFileName, L"..") != 0;
    while (!any && FindNextFileW(search, &found));
    FindClose(search);
    return any && !HoldsInstallation(Folder);
}

bool NeedsConsentForOtherFiles(const std::string& Folder) {
    return HoldsOtherFiles(Folder) && !SameText(FolderWithOtherFilesAccepted, Folder);
}
