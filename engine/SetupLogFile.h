#pragma once

#include <optional>
#include <string>
#include <vector>

// The labels of setup.log's odd lines, in order: each is followed by its value.
inline constexpr const char* SetupLogLabels[] = {
    "Program Name:",      "Program folder:", "Settings folder:", "Extension:", "Is extension associated:",
    "Start menu folder:", "Current user:"};

// What setup.log records of one installation.
struct TSetupLog {
    std::string ProductName;
    std::string ProgramFolder;
    std::string SettingsFolder;
    std::string Extension;
    bool ExtensionAssociated = false;
    std::string StartMenuFolder;
    std::string CurrentUser;
};

// Reads the log that setup wrote into ProgramFolder (a full path ending with "\") and checks its fourteen
// lines, their labels, the product and that the log names this very folder (in its canonical form).
// Raises a message for the user.
TSetupLog ReadSetupLog(const std::string& ProgramFolder);

// The same, or none when there is no such log or it is not one.
std::optional<TSetupLog> SetupLogIfAny(const std::string& ProgramFolder);

// The list of the product's files that travels in Uninstaller.dat (Layout::FileList): one archive entry name
// per line. Reads the list in ProgramFolder; raises a message for the user when it is missing or names no
// file.
std::vector<std::string> ReadFileList(const std::string& ProgramFolder);
