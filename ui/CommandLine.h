#pragma once

// What setup is asked to do by its command line. Without arguments it shows the wizard, as always; the
// switches let deployment tools install with no person present.

#include "InstallAccessories.h"

#include <optional>
#include <string>
#include <vector>

enum class TSetupWindows {
    Wizard,
    // No splash and no pages: one small window with the progress.
    Progress,
    None,
};

struct TSetupTasks {
    bool DesktopIcon = false;
    bool Association = false;
    bool StartPage = false;
};

struct TSetupCommand {
    TSetupWindows Windows = TSetupWindows::Wizard;
    // Each value stays unset without its switch: the wizard's default holds.
    std::optional<std::string> ProgramFolder;
    std::optional<std::string> StartMenuFolder;
    std::optional<TSetupTasks> Tasks;
    std::optional<TInstallScope> Scope;
    std::optional<std::string> LogFile;
    bool SuppressMessageBoxes = false;
    bool Help = false;
    // The first bad or unknown switch or value, named; empty when there is none. The switches after it are
    // still read, so that a run without a person knows to ask nothing and where to log.
    std::string Problem;
};

// The arguments after the program's name, as CommandLineToArgvW splits them. Switches start with "/" or
// "-" and ignore case.
TSetupCommand ParseSetupCommand(const std::vector<std::string>& Arguments);

// What /? shows: the switches and the exit codes.
std::string SetupCommandLineHelp();
