#pragma once

#include "Product.h"

#include <string>

// What an installation is made of, by name: the distribution that setup.exe comes in, what setup puts into
// the program folder beside the product's files, and the places it keeps for itself. Setup, the
// uninstaller and the payload tool all go by these.
namespace Layout {
// The distribution: setup.exe with the archives it installs from and the license it shows.
inline constexpr char SetupProgram[] = "setup.exe";
inline constexpr char SetupArchive[] = "Setup.dat";
inline constexpr char UninstallerArchive[] = "Uninstaller.dat";
inline constexpr char License[] = "license.txt";

// In the program folder: the record of the installation, the uninstaller, and the list of the product's
// files that travels with the uninstaller in its archive.
inline constexpr char SetupLog[] = "setup.log";
inline constexpr char Uninstaller[] = "Uninstaller.exe";
inline constexpr char FileList[] = "Uninstaller.lst";
// The journal of a run that has not ended, in the folder it changes.
inline constexpr char Journal[] = "~qvsetup.journal";

// The Start Menu group's link to the uninstaller, beside the product's own.
inline std::string UninstallLinkName(const std::string& ProductName) {
    return "Uninstall " + ProductName;
}

// The levels of a folder for programs or for settings that are the product's own: "Maker\Name".
inline std::string ProductLevels() {
    return std::string(Product::Maker) + "\\" + Product::Name;
}

// The product's own key below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
inline std::string ProductKey() {
    return "Software\\" + ProductLevels();
}

// The folder of each of the uninstaller's copies in a temporary folder begins with this.
inline std::string UninstallerCopyPrefix() {
    return std::string(Product::Name) + "-Uninstall-";
}
} // namespace Layout
