#pragma once

#include <string>

// Where setup proposes the settings folder (without a final "\"), and the folder it lies below (ending with
// "\"): below the profiles root when that is a folder on a drive, otherwise (a profile on a network
// share) in the machine's shared application data. The uninstaller finds the levels it may remove so.
struct TSettingsPlace {
    std::string Root;
    std::string Folder;
};
TSettingsPlace DefaultSettingsPlace();

// How a settings folder that setup proposed ends: with the product's own levels, "\Maker\Name\".
std::string OwnSettingsEnd();
