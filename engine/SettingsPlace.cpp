#include "SettingsPlace.h"

#include "InstallAccessories.h"
#include "InstallLayout.h"

namespace {

// A profiles root that names a folder on a drive ("C:\Users\"): not a network root ("\\") or a drive's
// root, which hold no profiles of their own.
bool IsFolderOnDrive(const std::string& root) {
    return root.size() >= 5 && root[1] == ':' && root[2] == '\\' && root[3] != '\\';
}

} // namespace

TSettingsPlace DefaultSettingsPlace() {
    const std::string product = Layout::ProductLevels();
    if (const std::string profilesRoot = GetProfilesRoot(); IsFolderOnDrive(profilesRoot))
        return {profilesRoot, profilesRoot + "All Users\\Application Data\\" + product};
    const std::string shared = GetCommonAppDataFolder();
    return {shared, shared + product};
}

std::string OwnSettingsEnd() {
    return "\\" + Layout::ProductLevels() + "\\";
}
