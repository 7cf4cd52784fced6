#include "InstallDatas.h"

#include "InstallAccessories.h"
#include "Product.h"

#include <windows.h>
#include <stdexcept>

bool SetStartPage = false;
bool CreateDesktopIcon = true;
bool AssociateExtension = false;
bool PlayMusic = true;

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

const char* const MusicPageAddress = Product::MusicPageAddress;

std::vector<TPageButtons> PageStates;
std::function<void()> OnPageStateChanged;
std::function<void()> OnInstalled;
std::function<void(std::int64_t, std::int64_t, const std::string&)> OnInstallProgress;
TPicture* PageBackground = nullptr;

namespace {

std::string CurrentDirectory() {
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string folder(size, '\0');
    DWORD length = GetCurrentDirectoryA(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

TPageButtons Row(const std::string& BackCaption, const std::string& NextCaption, bool BackEnabled,
                 bool NextEnabled) {
    return {TButtonState{BackCaption, BackEnabled}, TButtonState{NextCaption, NextEnabled}};
}

} // namespace

std::string GroupNameProblem(const std::string& Name) {
    if (Name.empty())
        return "Please enter a name for the Start Menu folder.";
    if (Name.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return "The Start Menu folder \"" + Name +
               "\" cannot be made: a folder name may not contain any of the characters \\ / : * ? \" < > |. "
               "Please choose another name.";
    if (Name.back() == '.' || Name.back() == ' ')
        return "The Start Menu folder \"" + Name +
               "\" cannot be made: a folder name may not end with a dot or a blank. Please choose another "
               "name.";
    return {};
}

std::string SettingsFolderBelow(const std::string& ProfilesRoot) {
    return ProfilesRoot + "All Users\\Application Data\\" + Product::Maker + "\\" + Product::Name;
}

void InitInstallSettings() {
    PageStates.assign(1, TPageButtons{});
    SetStartPage = false;
    CreateDesktopIcon = true;
    PlayMusic = true;
    AssociateExtension = false;
    ProductName = Product::Name;
    ProgramFolder = GetProgramFilesDir() + Product::Maker + "\\" + Product::Name;
    // Without a profiles root the settings go to the machine's shared application data, never to a
    // folder relative to wherever setup was started.
    const std::string profilesRoot = GetProfilesRoot();
    SettingsFolder = profilesRoot.empty() ? GetCommonAppDataFolder() + Product::Maker + "\\" + Product::Name
                                          : SettingsFolderBelow(profilesRoot);
    StartMenuFolder = Product::Name;
    HomePage = Product::HomePage;
    ExeName = std::string(Product::Name) + ".exe";
    LicenseFile = "license.txt";
    Extension = "xxx";
    SourceFolder = CurrentDirectory();
    CurrentUser = GetCurrentUserName();
}

void ReleaseInstallSettings() {
    for (std::string* text : {&ProductName, &ProgramFolder, &SettingsFolder, &StartMenuFolder, &ExeName,
                              &HomePage, &Extension, &SourceFolder, &LicenseFile, &CurrentUser})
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
