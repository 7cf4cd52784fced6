#pragma once

// What setup is asked to do by its command line. Without arguments it shows the wizard, as always; the
// switches let deployment tools install with no person present.

#include "InstallAccessories.h"
#include "InstallDatas.h"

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

// One task of /TASKS or /MERGETASKS: chosen, or left out with "!".
struct TTaskChange {
    TTask Task;
    bool Chosen = true;
};

// What to do with the programs that hold a file the run must replace.
enum class TCloseApplications {
    // Ask (the wizard), or close them (a silent run).
    Default,
    Close,
    DontClose,
    // Close them, and end those that will not close.
    Force,
};

struct TSetupCommand {
    TSetupWindows Windows = TSetupWindows::Wizard;
    // Each value stays unset without its switch: the earlier installation's, or the wizard's default, holds.
    std::optional<std::string> ProgramFolder;
    std::optional<std::string> StartMenuFolder;
    // /TASKS: the tasks instead of the default ones; /MERGETASKS: changes to them, after /TASKS.
    std::optional<TSetupTasks> Tasks;
    std::vector<TTaskChange> MergeTasks;
    std::optional<TInstallScope> Scope;
    // No Start Menu group (/NOICONS).
    bool NoIcons = false;
    std::optional<std::string> LogFile;
    // A bare /LOG: the log goes into the temporary folder, also from the wizard.
    bool TemporaryLog = false;
    bool SuppressMessageBoxes = false;
    TCloseApplications CloseApplications = TCloseApplications::Default;
    bool RestartApplications = false;
    bool AllowDowngrade = false;
    bool Help = false;
    // What the switches that change nothing here mean, for the log.
    std::vector<std::string> Notes;
    // The first bad or unknown switch or value, named; empty when there is none. The switches after it are
    // still read, so that a run without a person knows to ask nothing and where to log.
    std::string Problem;
};

// The arguments after the program's name (SplitArguments). Switches start with "/" or "-" and ignore case.
TSetupCommand ParseSetupCommand(const std::vector<std::string>& Arguments);

// The tasks after the command's /TASKS and /MERGETASKS, over these.
TSetupTasks ChosenTasks(const TSetupCommand& Command, TSetupTasks Tasks);

// What /? shows: the switches and the exit codes.
std::string SetupCommandLineHelp();
