#include "InstallDatas.h"

#include "ArchiveNames.h"
#include "FileError.h"
#include "FileVersion.h"
#include "FolderPaths.h"
#include "InstallAccessories.h"
#include "InstallLayout.h"
#include "KnownFolder.h"
#include "PathForms.h"
#include "Product.h"
#include "SettingsPlace.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <stdexcept>

bool SetStartPage = false;
bool CreateDesktopIcon = true;
bool AssociateExtension = false;
bool PlayMusic = true;
bool CreateProgramGroup = true;

std::string ProductName;
std::string ProgramFolder;
std::string SettingsFolder;
std::string StartMenuFolder;
std::string ExeName;
std::string HomePage;
std::string Extension;
std::string SourceFolder;
std::string LicenseFile;
std::string CurrentUser;
std::string ProductVersion;
TInstallScope InstallScope = TInstallScope::AllUsers;
std::string FolderWithOtherFilesAccepted;

const char* const MusicPageAddress = Product::MusicPageAddress;

std::vector<TPageButtons> PageStates;
std::function<void()> OnPageStateChanged;
std::function<void()> OnInstalled;
std::function<void(std::int64_t, std::int64_t, const std::string&)> OnInstallProgress;
std::function<bool(const std::string&)> OnFileInUse;
std::function<bool(const std::string&)> OnCloseApplications;
bool CloseApplications = true;
bool ForceCloseApplications = false;
bool RestartApplications = false;
TPicture* PageBackground = nullptr;

namespace {

// The version in this program's own version resource.
std::string OwnVersion() {
    const HRSRC found =
        FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16)); // RT_VERSION
    const HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const auto* data = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    const std::optional<TVersion> version =
        data ? ResourceVersion(data, SizeofResource(nullptr, found)) : std::nullopt;
    return version ? VersionText(*version) : std::string();
}

// The path as given and, when it exists, its long form and where it leads.
std::vector<std::string> PathForms(const std::string& Path) {
    std::vector<std::string> forms = {Path};
    for (const auto form : {LongPath, FinalPath})
        if (std::string other = form(Wide(Path)); !other.empty())
            forms.push_back(std::move(other));
    return forms;
}

// Whether two paths, each in its forms, name the same place.
bool SamePlace(const std::vector<std::string>& Forms, const std::vector<std::string>& Others) {
    return std::any_of(Forms.begin(), Forms.end(), [&](const std::string& form) {
        return std::any_of(Others.begin(), Others.end(),
                           [&](const std::string& other) { return SameText(form, other); });
    });
}

TPageButtons Row(const std::string& BackCaption, const std::string& NextCaption, bool BackEnabled,
                 bool NextEnabled) {
    return {TButtonState{BackCaption, BackEnabled}, TButtonState{NextCaption, NextEnabled}};
}

} // namespace

namespace {

constexpr std::pair<TTask, const char*> TaskNames[] = {{TTask::DesktopIcon, "desktopicon"},
                                                       {TTask::Association, "association"},
                                                       {TTask::StartPage, "startpage"}};

} // namespace

std::optional<TTask> TaskNamed(const std::string& Name) {
    for (const auto& [task, name] : TaskNames)
        if (SameText(Name, name))
            return task;
    return std::nullopt;
}

bool& TaskSetting(TTask Task) {
    return Task == TTask::DesktopIcon   ? CreateDesktopIcon
           : Task == TTask::Association ? AssociateExtension
                                        : SetStartPage;
}

std::string ChosenTaskNames() {
    std::string names;
    for (const auto& [task, name] : TaskNames)
        if (TaskSetting(task))
            names += (names.empty() ? "" : ",") + std::string(name);
    return names;
}

std::string StartMenuGroupProblem(const std::string& Name) {
    if (std::string problem = GroupNameProblem(Name); !problem.empty())
        return problem;
    // The menu's own folders: links in Startup would start the product at every logon. A group that
    // exists is the special folder also under a short name or through a link.
    const std::string group = GetProgramsFolder(InstallScope) + "\\" + Name;
    // A group that is not there is a special folder only by its name, which its path ends with: the other
    // forms of each special folder, each costing look-ups, matter only for one that is.
    const bool exists = GetFileAttributesW(Wide(group).c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::vector<std::string> groupForms = exists ? PathForms(group) : std::vector<std::string>{};
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_Startup, &FOLDERID_CommonStartup, &FOLDERID_AdminTools, &FOLDERID_CommonAdminTools}) {
        const std::string special = KnownFolderPath(*id);
        const std::size_t name = special.find_last_of('\\');
        if (name != std::string::npos && (SameText(special.substr(name + 1), Name) ||
                                          (exists && SamePlace(groupForms, PathForms(special)))))
            return "The Start Menu folder \"" + Name +
                   "\" cannot be used: it is a special folder of the Start Menu. Please choose another name.";
    }
    const std::string longest = group + "\\" + Layout::UninstallLinkName(ProductName) + ".lnk";
    if (const std::size_t length = SystemLength(longest); length >= MAX_PATH)
        return "The Start Menu folder \"" + Name + "\" is too long: the shortcut \"" + longest +
               "\" would have " + std::to_string(length) + " characters, more than " +
               std::to_string(MAX_PATH - 1) + ". Please choose a shorter name.";
    return {};
}

std::string SetupFileError(const std::string& Path) {
    const DWORD error = GetLastError();
    std::string message = FileErrorMessage("Cannot open file", Path);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        message += " Keep setup.exe, Setup.dat, Uninstaller.dat and license.txt together in one folder.";
    return message;
}

void InitInstallSettings() {
    PageStates.assign(1, TPageButtons{});
    SetStartPage = false;
    CreateDesktopIcon = true;
    PlayMusic = true;
    AssociateExtension = false;
    CreateProgramGroup = true;
    CloseApplications = true;
    ForceCloseApplications = false;
    RestartApplications = false;
    InstallScope = GetInstallScope();
    ProductName = Product::Name;
    ProductVersion = OwnVersion();
    AllowDowngrade = false;
    ProgramFolder = DefaultProgramFolder();
    SettingsFolder = DefaultSettingsPlace().Folder;
    StartMenuFolder = Product::Name;
    HomePage = Product::HomePage;
    ExeName = std::string(Product::Name) + ".exe";
    // Setup's own files lie beside it, wherever it was started from.
    SourceFolder = GetOwnProgramFolder();
    LicenseFile = SourceFolder + Layout::License;
    Extension = "xxx";
    CurrentUser = GetCurrentUserName();
    // An installation that is still there is installed again where it is, as it was chosen.
    if (const std::optional<TEarlierInstallation> earlier = FindEarlierInstallation())
        TakeEarlierChoices(*earlier);
}

void ReleaseInstallSettings() {
    for (std::string* text :
         {&ProductName, &ProgramFolder, &SettingsFolder, &StartMenuFolder, &ExeName, &HomePage, &Extension,
          &SourceFolder, &LicenseFile, &CurrentUser, &ProductVersion, &FolderWithOtherFilesAccepted})
        text->clear();
    std::vector<TPageButtons>().swap(PageStates);
}

int AddPageButtons(const std::string& BackCaption, const std::string& NextCaption, bool BackEnabled,
                   bool NextEnabled) {
    PageStates.push_back(Row(BackCaption, NextCaption, BackEnabled, NextEnabled));
    return static_cast<int>(PageStates.size()) - 1;
}

void SetPageButtons(int Index, const std::string& BackCaption, const std::string& NextCaption,
                    bool BackEnabled, bool NextEnabled) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= PageStates.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    PageStates[Index] = Row(BackCaption, NextCaption, BackEnabled, NextEnabled);
    if (OnPageStateChanged)
        OnPageStateChanged();
}
