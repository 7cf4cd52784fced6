/*
 * Turns setup's arguments into a TSetupCommand and works out the optional tasks from it.
 * ParseSetupCommand passes the arguments one by one to ApplyArgument, which changes the command or
 * throws EBadSwitch; the first such message becomes the command's Problem. Task lists are parsed
 * at once, but the /MERGETASKS changes are only collected, and ChosenTasks applies them later over
 * the defaults or the /TASKS set. The help text is written by hand, apart from the code that reads
 * the switches.
 */
#include "CommandLine.h"

#include "ProcessArguments.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
// Cuts spaces only, not tabs. "  a b " has its first other character at 2 and its last at 4, so 4
// - 2 + 1 = 3 characters remain: "a b". A text of spaces alone returns early, as there is no
// position to cut from.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The tasks of a /TASKS or /MERGETASKS list, each chosen or, after "!", left out.
std::vector<TTaskChange> ParseTasks(const std::string& list, const std::string& typed) {
    std::vector<TTaskChange> changes;
    std::size_t start = 0;
    // The "<=" lets an empty list, or the end after a last comma, pass once with an empty name.
    // For "desktopicon,!startpage", 22 characters long, the ends are 11 and 22; start then becomes
    // 23 and the loop stops.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        std::string name = Lower(Trimmed(list.substr(start, end - start)));
        const bool chosen = !name.starts_with('!');
        // Trimmed again, so that "! startpage" works as "!startpage" does.
        if (!chosen)
            name = Trimmed(name.substr(1));
        if (const std::optional<TTask> task = TaskNamed(name))
            changes.push_back({*task, chosen});
        else if (!name.empty() || !chosen)
            throw EBadSwitch("Unknown task \"" + name + "\" in " + typed +
                             ". The tasks are desktopicon, association and startpage.");
        start = end + 1;
    }
    return changes;
}

// Changes are applied in order, so the last one for a task wins. The conditional picks the field
// to assign to, and its last branch takes whatever is neither DesktopIcon nor Association: a new
// TTask value needs a branch of its own.
void Apply(TSetupTasks& tasks, const std::vector<TTaskChange>& changes) {
    for (const TTaskChange& change : changes)
        (change.Task == TTask::DesktopIcon   ? tasks.DesktopIcon
         : change.Task == TTask::Association ? tasks.Association
                                             : tasks.StartPage) = change.Chosen;
}

// The switches that only set one of the command's flags.
struct TFlag {
    // Compared with the switch's name as it is, so it is written in lower case and without the
    // leading "/".
    const char* Name;
    bool TSetupCommand::*Member;
    bool Value;
};
// A row is enough to add a switch that sets a bool. Two rows may share a member, as the restart
// pair does; the one given last then holds.
constexpr TFlag Flags[] = {
    {"suppressmsgboxes", &TSetupCommand::SuppressMessageBoxes, true},
    {"noicons", &TSetupCommand::NoIcons, true},
    {"restartapplications", &TSetupCommand::RestartApplications, true},
    {"norestartapplications", &TSetupCommand::RestartApplications, false},
    {"allowdowngrade", &TSetupCommand::AllowDowngrade, true},
    {"?", &TSetupCommand::Help, true},
    {"help", &TSetupCommand::Help, true},
};

// Giving the same scope twice is accepted. A conflicting one throws before the assignment, so the
// first scope stays in the command.
void SetScope(TSetupCommand& command, TInstallScope scope, const std::string& argument) {
    if (command.Scope && *command.Scope != scope)
        throw EBadSwitch("The switch " + argument +
                         " cannot go with the other of /ALLUSERS and /CURRENTUSER.");
    command.Scope = scope;
}

// Works as SetScope does, with Default standing for "none given yet".
void SetClosing(TSetupCommand& command, TCloseApplications closing, const std::string& argument) {
    if (command.CloseApplications != TCloseApplications::Default && command.CloseApplications != closing)
        throw EBadSwitch("The switch " + argument +
                         " cannot go with the other of /CLOSEAPPLICATIONS, /NOCLOSEAPPLICATIONS and "
                         "/FORCECLOSEAPPLICATIONS.");
    command.CloseApplications = closing;
}

// Applies one argument. Switches that TakeToolSwitch accepts are finished there; next come those
// that take a value, and whatever remains has to pass CheckFlag before its name is looked up.
void ApplyArgument(TSetupCommand& command, const std::string& argument) {
    const std::optional<TSwitch> given = ReadSwitch(argument);
    if (!given)
        throw EBadSwitch("Unknown argument \"" + argument + "\". Run setup with /? for its switches.");
    const std::string& name = given->Name;
    if (TakeToolSwitch(*given, "setup", command.Notes))
        return;
    if (name == "dir") {
        command.ProgramFolder = NeededValue(*given);
    } else if (name == "group") {
        command.StartMenuFolder = NeededValue(*given);
    } else if (name == "tasks" || name == "mergetasks") {
        // Only these may be empty: an empty /TASKS means no optional task.
        if (!given->Value)
            NeededValue(*given);
        // Parsed before the command is touched, so a list with an unknown task changes nothing.
        const std::vector<TTaskChange> changes = ParseTasks(*given->Value, given->Typed);
        if (name == "tasks") {
            // Starts from no tasks, so a second /TASKS replaces the first, whereas each
            // /MERGETASKS adds to those before it.
            command.Tasks = TSetupTasks{};
            Apply(*command.Tasks, changes);
        } else {
            command.MergeTasks.insert(command.MergeTasks.end(), changes.begin(), changes.end());
        }
    } else if (name == "log") {
        // The two fields are independent: a command with both a bare /LOG and /LOG="file" sets
        // both.
        if (given->Value)
            command.LogFile = NeededValue(*given);
        else
            command.TemporaryLog = true;
    } else {
        CheckFlag(*given);
        if (name == "silent") {
            // In either order of /SILENT and /VERYSILENT the result is None; the switch that comes
            // second leaves the note.
            if (command.Windows == TSetupWindows::None)
                command.Notes.push_back(given->Typed + ": /VERYSILENT is given too, and wins");
            else
                command.Windows = TSetupWindows::Progress;
        } else if (name == "verysilent") {
            if (command.Windows == TSetupWindows::Progress)
                command.Notes.push_back(given->Typed + ": /SILENT is given too; very silent wins");
            command.Windows = TSetupWindows::None;
        } else if (const auto flag = std::find_if(std::begin(Flags), std::end(Flags),
                                                  [&](const TFlag& known) { return name == known.Name; });
                   flag != std::end(Flags)) {
            command.*flag->Member = flag->Value;
        } else if (name == "allusers") {
            SetScope(command, TInstallScope::AllUsers, argument);
        } else if (name == "currentuser") {
            SetScope(command, TInstallScope::CurrentUser, argument);
        } else if (name == "closeapplications") {
            SetClosing(command, TCloseApplications::Close, argument);
        } else if (name == "nocloseapplications") {
            SetClosing(command, TCloseApplications::DontClose, argument);
        } else if (name == "forcecloseapplications") {
            SetClosing(command, TCloseApplications::Force, argument);
        } else {
            throw EBadSwitch("Unknown switch \"" + argument + "\". Run setup with /? for its switches.");
        }
    }
}

} // namespace

TSetupCommand ParseSetupCommand(const std::vector<std::string>& Arguments) {
    TSetupCommand command;
    for (const std::string& argument : Arguments) {
        try {
            ApplyArgument(command, argument);
        } catch (const EBadSwitch& problem) {
            // Problem doubles as the mark that something failed, so later messages are dropped and
            // the first one stays.
            if (command.Problem.empty())
                command.Problem = problem.what();
        }
    }
    return command;
}

// The merge changes come last wherever they stood on the command line. With /TASKS=startpage and
// /MERGETASKS=association the result is association and startpage, whatever Tasks held; without
// /TASKS, association is added to what Tasks held.
TSetupTasks ChosenTasks(const TSetupCommand& Command, TSetupTasks Tasks) {
    if (Command.Tasks)
        Tasks = *Command.Tasks;
    Apply(Tasks, Command.MergeTasks);
    return Tasks;
}

// A switch added to ApplyArgument or Flags has to be added here by hand, in the usage lines and in
// the list. Adjacent literals join without a break, so a line ends only at its "\n", and a tab
// parts each term from its meaning.
std::string SetupCommandLineHelp() {
    return "setup.exe [/SILENT | /VERYSILENT] [/SUPPRESSMSGBOXES] [/DIR=\"folder\"] [/GROUP=\"name\"]\n"
           "          [/NOICONS] [/TASKS=\"desktopicon,association,startpage\"] "
           "[/MERGETASKS=\"!desktopicon\"]\n"
           "          [/ALLUSERS | /CURRENTUSER] [/LOG | /LOG=\"file\"] [/ALLOWDOWNGRADE]\n"
           "          [/CLOSEAPPLICATIONS | /NOCLOSEAPPLICATIONS | /FORCECLOSEAPPLICATIONS]\n"
           "          [/RESTARTAPPLICATIONS | /NORESTARTAPPLICATIONS]\n"
           "          [/NORESTART] [/RESTARTEXITCODE=N] [/SP-] [/NOCANCEL] [/LANG=en]\n\n"
           "/SILENT\tno wizard: a small window shows the progress\n"
           "/VERYSILENT\tno window at all (wins over /SILENT)\n"
           "/SUPPRESSMSGBOXES\tevery question takes its safe answer\n"
           "/DIR\tthe program folder\n"
           "/GROUP\tthe Start Menu folder\n"
           "/NOICONS\tno Start Menu folder\n"
           "/TASKS\tthe optional tasks (an empty list means none; !name leaves one out)\n"
           "/MERGETASKS\ttasks added to the default or earlier ones, or taken from them with !name\n"
           "/ALLUSERS\tinstall for all users (needs an administrator)\n"
           "/CURRENTUSER\tinstall for this user only\n"
           "/LOG\ta log of the run (silent runs write one into the temporary folder)\n"
           "/ALLOWDOWNGRADE\tinstall over a newer version\n"
           "/CLOSEAPPLICATIONS\tclose the programs that hold the files to replace (silent runs do)\n"
           "/NOCLOSEAPPLICATIONS\tleave them running: the run waits, then gives up\n"
           "/FORCECLOSEAPPLICATIONS\tclose them, and end those that will not close\n"
           "/RESTARTAPPLICATIONS\tstart the closed programs again afterwards\n"
           "/NORESTART, /RESTARTEXITCODE, /SP-, /NOCANCEL, /LANG\ttaken and logged: setup never "
           "restarts the computer, asks nothing before it starts, cannot be cancelled once it changes "
           "files, and speaks English\n\n"
           "Earlier choices (folder, group, tasks, mode) are kept by an upgrade unless a switch changes "
           "them.\n"
           "A silent installation accepts the license agreement in license.txt on behalf of the person "
           "who starts it.\n\n"
           "Exit codes:\n"
           "0\tdone\n"
           "32\ta file of the product stays in use\n"
           "87\ta bad or unknown switch or value\n"
           "112\tthe disk is full\n"
           "740\tan administrator's rights are needed\n"
           "1602\tcancelled, or a question's safe answer was No\n"
           "1603\tthe installation failed and was rolled back\n"
           "1618\tanother setup or uninstall is running\n"
           "1638\tthe product is installed in another folder\n"
           "1639\tthe product is installed in the other mode\n"
           "15622\ta newer version is installed";
}
