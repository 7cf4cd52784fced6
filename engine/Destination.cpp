#include "InstallDatas.h"

#include "ArchiveNames.h"
#include "Compression.h"
#include "FolderPaths.h"
#include "InstallLayout.h"
#include "KernelHandle.h"
#include "KnownFolder.h"
#include "MadeFolders.h"
#include "PathForms.h"
#include "Product.h"
#include "SetupLogFile.h"
#include "SideBySide.h"
#include "StagedFiles.h"
#include "Text.h"
#include "TextFiles.h"

#include <windows.h>
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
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

using TFolderRead = std::function<std::vector<std::string>()>;

// The ways to read the folders a destination must not be: the Windows folder first, then the folders that
// hold other programs' or users' files of their own, which a product never goes into itself, only into a
// folder of its own inside.
std::vector<TFolderRead> RefusedFolderReads() {
    const auto one = [](std::string (*read)()) { return [read] { return std::vector{read()}; }; };
    std::vector<TFolderRead> reads = {[] { return std::vector{GetShellFolder(sfWindows)}; },
                                      one(GetProgramFilesDir), one(GetUserProgramFilesDir),
                                      one(GetProfilesRoot)};
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesCommon,
          &FOLDERID_ProgramFilesCommonX86, &FOLDERID_ProgramData, &FOLDERID_Public, &FOLDERID_UserProfiles,
          &FOLDERID_Profile, &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads,
          &FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_StartMenu, &FOLDERID_Programs,
          &FOLDERID_CommonPrograms, &FOLDERID_PublicDesktop})
        reads.push_back([id] { return std::vector{KnownFolderPath(*id)}; });
    reads.push_back(GetNativeProgramFilesDirs);
    return reads;
}

// The folder (ending with "\\") with its deepest part that exists as Resolve gives it, and the rest as it
// is; empty when Resolve gives nothing for any part.
std::string ResolvedFolder(const std::string& Folder, std::string (*Resolve)(const std::wstring&)) {
    const std::size_t root = RootLength(Folder);
    for (std::size_t end = Folder.size(); root != std::string::npos && end >= root;
         end = Folder.rfind('\\', end - 2) + 1)
        if (const std::string resolved = Resolve(Wide(Folder.substr(0, end))); !resolved.empty())
            return WithSeparator(resolved) + Folder.substr(end);
    return {};
}

// The folder's other names (each ending with "\\"), where they differ from its own: its long form and its
// final path.
std::vector<std::string> OtherNames(const std::string& Folder) {
    std::vector<std::string> names;
    for (const auto resolve : {LongPath, FinalPath})
        if (const std::string name = ResolvedFolder(Folder, resolve);
            !name.empty() && !SameText(name, Folder) &&
            std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); }))
            names.push_back(name);
    return names;
}

// The folders a destination must not be, each under all its names.
struct TRefusedFolders {
    std::vector<std::string> Windows;
    std::vector<std::string> Shared;
};

// Each folder once (Program Files and the profiles come by two ways, the second time in other letters'
// case), followed by its other names.
void AddWithOtherNames(std::vector<std::string>& Folders, const std::string& Folder,
                       const std::vector<std::string>& Others) {
    if (std::any_of(Folders.begin(), Folders.end(),
                    [&](const std::string& f) { return SameText(f, Folder); }))
        return;
    Folders.push_back(Folder);
    Folders.insert(Folders.end(), Others.begin(), Others.end());
}

TRefusedFolders ReadRefusedFolders() {
    // Read side by side: under Wine every value of the registry and every level of a folder that the
    // system looks at waits on its server, some 30 ms one after the other.
    const std::vector<TFolderRead> reads = RefusedFolderReads();
    std::vector<std::vector<std::pair<std::string, std::vector<std::string>>>> found(reads.size());
    RunSideBySide(reads.size(), 4, [&](std::size_t read) {
        for (const std::string& folder : reads[read]())
            if (!folder.empty())
                found[read].emplace_back(WithSeparator(folder), OtherNames(WithSeparator(folder)));
    });
    TRefusedFolders refused;
    for (std::size_t read = 0; read < found.size(); ++read)
        for (const auto& [folder, others] : found[read])
            AddWithOtherNames(read == 0 ? refused.Windows : refused.Shared, folder, others);
    return refused;
}

// Held while a TSystemFoldersRead lives.
bool HoldRefusedFolders = false;
std::optional<TRefusedFolders> HeldRefusedFolders;

const TRefusedFolders& RefusedFolders(std::optional<TRefusedFolders>& own) {
    std::optional<TRefusedFolders>& read = HoldRefusedFolders ? HeldRefusedFolders : own;
    if (!read)
        read.emplace(ReadRefusedFolders());
    return *read;
}

// Why the folder, under the name Name, is no destination, or nothing.
const char* SystemFolderReason(const std::string& Name, const TRefusedFolders& Refused) {
    if (std::any_of(Refused.Windows.begin(), Refused.Windows.end(),
                    [&](const std::string& windows) { return StartsWithText(Name, windows); }))
        return "it is the Windows folder or a folder inside it.";
    if (RootLength(Name) == Name.size())
        return "it is the root of a drive or share.";
    if (std::any_of(Refused.Shared.begin(), Refused.Shared.end(),
                    [&](const std::string& shared) { return SameText(Name, shared); }))
        return "it is a folder of the system that holds other programs' or users' files.";
    return nullptr;
}

// Raises when the folder (canonical), by its own name or another, is the Windows folder or one inside it,
// a root, or a shared folder of the system. Its own name goes first: a share's root is refused without a
// look at the network.
void RefuseSystemFolder(const std::string& Folder) {
    std::optional<TRefusedFolders> own;
    const TRefusedFolders& refused = RefusedFolders(own);
    const auto refuse = [&](const std::string& name) {
        if (const char* reason = SystemFolderReason(name, refused))
            throw std::runtime_error("Setup cannot install into \"" + Folder + "\"" +
                                     (name == Folder ? "" : " (which is \"" + name + "\")") + ": " + reason +
                                     " Please choose a folder of its own, such as \"" +
                                     DefaultProgramFolder() + "\".");
    };
    refuse(Folder);
    for (const std::string& name : OtherNames(Folder))
        refuse(name);
}

// For all users, a folder that any user could replace or fill beforehand: the folders above it, by its own
// name and where it really leads, and the folder itself when it exists.
void RefuseFolderOpenToUsers(const std::string& Folder) {
    std::vector<std::string> names = {Folder};
    for (const std::string& name : OtherNames(Folder))
        names.push_back(name);
    for (const std::string& name : names)
        if (const std::string above = UnprotectedFolderAbove(name); !above.empty())
            throw std::runtime_error(UnprotectedAboveMessage(Folder, above));
    if (const std::string problem = TakeOverProblem(Folder.substr(0, Folder.size() - 1)); !problem.empty())
        throw std::runtime_error(problem);
}

} // namespace

TSystemFoldersRead::TSystemFoldersRead() {
    HoldRefusedFolders = true;
}

TSystemFoldersRead::~TSystemFoldersRead() {
    HoldRefusedFolders = false;
    HeldRefusedFolders.reset();
}

bool HoldsInstallation(const std::string& Folder) {
    if (!SetupLogIfAny(Folder))
        return false;
    // For all users, only a log that no one but an administrator could have written, where the machine's
    // entry says the installation is, tells of one.
    return InstallScope != TInstallScope::AllUsers ||
           (OnlyAdministratorsChange(Folder) &&
            SameText(FullFolderPath(GetUninstallEntryLocation(Product::Name, TInstallScope::AllUsers)),
                     Folder));
}

std::string FullFolderPath(const std::string& Folder) {
    const std::wstring path = Wide(WithBackslashes(Folder));
    const std::wstring wide = SizedText(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    if (wide.empty())
        return WithSeparator(WithBackslashes(Folder));
    std::string full = Narrow(wide);
    if (HasDrive(full))
        full[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
    return WithSeparator(full);
}

std::string CanonicalFolder(const std::string& Folder) {
    const std::string path = WithBackslashes(Folder);
    // These forms hand the rest of the path to the system unchecked.
    for (const char* prefix : {"\\\\?\\", "\\\\.\\", "\\??\\"})
        if (path.starts_with(prefix))
            throw std::runtime_error("The destination folder \"" + Folder + "\" begins with \"" + prefix +
                                     "\", a form of path meant for programs. Please enter an ordinary path, "
                                     "beginning with a drive (such as C:\\) or a network share (such as "
                                     "\\\\server\\share\\).");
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
           Layout::ProductLevels();
}

std::string CheckedDestination(const std::string& Folder) {
    if (Folder.empty())
        throw std::runtime_error("The destination folder is empty. Please choose the folder to install " +
                                 std::string(Product::Name) + " into.");
    const std::string folder = CanonicalFolder(Folder);
    RefuseSystemFolder(folder);
    if (InstallScope == TInstallScope::AllUsers)
        RefuseFolderOpenToUsers(folder);
    if (const std::optional<std::string> existing = FindExistingInstallation();
        existing && !SameText(*existing, folder))
        throw std::runtime_error(std::string(Product::Name) + " is already installed in " + *existing +
                                 ". Uninstall it first, or install into the same folder.");
    return folder;
}

bool HoldsOtherFiles(const std::string& Folder) {
    WIN32_FIND_DATAW found;
    const UniqueFindHandle search(FindFirstFileW(Wide(Folder + "*").c_str(), &found));
    if (!search)
        return false;
    bool any = false;
    do
        any = lstrcmpW(found.cFileName, L".") != 0 && lstrcmpW(found.cFileName, L"..") != 0;
    while (!any && FindNextFileW(search.get(), &found));
    // A run of setup cut short leaves files that are the product's until its journal is followed.
    return any && !HoldsInstallation(Folder) && !HoldsRunJournal(Folder);
}

bool NeedsConsentForOtherFiles(const std::string& Folder) {
    if (!HoldsOtherFiles(Folder) || SameText(FolderWithOtherFilesAccepted, Folder))
        return false;
    // Files that no product file would replace (one the uninstaller kept, a user's own) need no consent.
    try {
        for (const char* archive : {Layout::SetupArchive, Layout::UninstallerArchive})
            for (const std::string& name : ArchiveEntryNames(WithSeparator(SourceFolder) + archive))
                if (GetFileAttributesW(Wide(Folder + ToPlatformPath(name)).c_str()) !=
                    INVALID_FILE_ATTRIBUTES)
                    return true;
    } catch (const std::exception&) {
        // Without the product's names, any file may be one of them.
        return true;
    }
    return false;
}

std::string OtherFilesQuestion(const std::string& Folder) {
    return "The folder \"" + Folder + "\" already holds files that are not from an installation of " +
           ProductName +
           ". Setup replaces any of them that has the name of one of its files, and uninstalling removes "
           "those files again.\n\nDo you want to install into this folder all the same?";
}
