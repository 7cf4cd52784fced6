#include "InstallDatas.h"

#include "ArchiveNames.h"
#include "KnownFolder.h"
#include "Product.h"
#include "SetupLogFile.h"
#include "Text.h"

#include <windows.h>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Where the folders below the root begin: after "X:\" or "\\server\share\"; npos for no full path.
std::size_t RootLength(const std::string& path) {
    if (HasDrive(path))
        return path.size() >= 3 && path[2] == '\\' ? 3 : std::string::npos;
    if (path.rfind("\\\\", 0) != 0)
        return std::string::npos;
    const std::size_t server = path.find('\\', 2);
    if (server == std::string::npos || server == 2 || server + 1 >= path.size() || path[server + 1] == '\\')
        return std::string::npos;
    const std::size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share + 1;
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool StartsWithText(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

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
    std::vector<std::string> folders = {GetProgramFilesDir(), GetUserProgramFilesDir(),
                                        GetShellFolder(sfProgramFiles), GetProfilesRoot()};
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

std::string FullFolderPath(const std::string& Folder) {
    std::string path = Folder;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return WithSeparator(path);
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    full.resize(length < size ? length : 0);
    if (HasDrive(full))
        full[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
    return WithSeparator(full);
}

std::string CanonicalFolder(const std::string& Folder) {
    std::string path = Folder;
    for (char& c : path)
        if (c == '/')
            c = '\\';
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
        const std::string folder = FullFolderPath(location);
        try {
            ReadSetupLog(folder);
            return folder;
        } catch (const std::exception&) {
            // An entry whose folder holds no setup log of ours is no installation that is still there.
        }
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
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((Folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool any = false;
    do
        any = std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
    while (!any && FindNextFileA(search, &found));
    FindClose(search);
    if (!any)
        return false;
    try {
        ReadSetupLog(Folder);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}
