#include "CommandLine.h"

#include "ProcessArguments.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace {

class EBadSwitch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TSetupTasks ParseTasks(const std::string& list) {
    TSetupTasks tasks;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string name = Lower(Trimmed(list.substr(start, end - start)));
        if (name == "desktopicon")
            tasks.DesktopIcon = true;
        else if (name == "association")
            tasks.Association = true;
        else if (name == "startpage")
            tasks.StartPage = true;
        else if (!name.empty())
            throw EBadSwitch("Unknown task \"" + name +
                             "\" in /TASKS. The tasks are desktopicon, association and startpage.");
        start = end + 1;
    }
    return tasks;
}

void SetWindows(TSetupCommand& command, TSetupWindows windows, const std::string& argument) {
    if (command.Windows != TSetupWindows::Wizard && command.Windows != windows)
        throw EBadSwitch("The switch " + argument + " cannot go with the other of /SILENT and /VERYSILENT.");
    command.Windows = windows;
}

void SetScope(TSetupCommand& command, TInstallScope scope, const std::string& argument) {
    if (command.Scope && *command.Scope != scope)
        throw EBadSwitch("The switch " + argument +
                         " cannot go with the other of /ALLUSERS and /CURRENTUSER.");
    command.Scope = scope;
}

void ApplyArgument(TSetupCommand& command, const std::string& argument) {
    const std::optional<TSwitch> given = ReadSwitch(argument);
    if (!given)
        throw EBadSwitch("Unknown argument \"" + argument + "\". Run setup with /? for its switches.");
    const std::string& name = given->Name;
    const std::string value = given->Value.value_or("");
    const bool flag = name == "silent" || name == "verysilent" || name == "suppressmsgboxes" ||
                      name == "allusers" || name == "currentuser" || name == "?" || name == "help";
    const bool valued = name == "dir" || name == "group" || name == "tasks" || name == "log";
    if (!flag && !valued)
        throw EBadSwitch("Unknown switch \"" + argument + "\". Run setup with /? for its switches.");
    if (flag && given->Value)
        throw EBadSwitch("The switch " + given->Typed + " takes no value.");
    // Only /TASKS may be empty: no optional task.
    if (valued && (!given->Value || (name != "tasks" && Trimmed(value).empty())))
        throw EBadSwitch("The switch " + given->Typed + " needs a value, as in " + given->Typed +
                         "=\"...\".");
    if (name == "silent")
        SetWindows(command, TSetupWindows::Progress, argument);
    else if (name == "verysilent")
        SetWindows(command, TSetupWindows::None, argument);
    else if (name == "suppressmsgboxes")
        command.SuppressMessageBoxes = true;
    else if (name == "allusers")
        SetScope(command, TInstallScope::AllUsers, argument);
    else if (name == "currentuser")
        SetScope(command, TInstallScope::CurrentUser, argument);
    else if (name == "?" || name == "help")
        command.Help = true;
    else if (name == "dir")
        command.ProgramFolder = value;
    else if (name == "group")
        command.StartMenuFolder = value;
    else if (name == "tasks")
        command.Tasks = ParseTasks(value);
    else
        command.LogFile = value;
}

} // namespace

TSetupCommand ParseSetupCommand(const std::vector<std::string>& Arguments) {
    TSetupCommand command;
    for (const std::string& argument : Arguments) {
        try {
            ApplyArgument(command, argument);
        } catch (const EBadSwitch& problem) {
            if (command.Problem.empty())
                command.Problem = problem.what();
        }
    }
    return command;
}

std::string SetupCommandLineHelp() {
    return "setup.exe [/SILENT | /VERYSILENT] [/SUPPRESSMSGBOXES] [/DIR=\"folder\"] [/GROUP=\"name\"]\n"
           "          [/TASKS=\"desktopicon,association,startpage\"] [/ALLUSERS | /CURRENTUSER]\n"
           "          [/LOG=\"file\"]\n\n"
           "/SILENT\tno wizard: a small window shows the progress\n"
           "/VERYSILENT\tno window at all\n"
           "/SUPPRESSMSGBOXES\tevery question takes its safe answer\n"
           "/DIR\tthe program folder\n"
           "/GROUP\tthe Start Menu folder\n"
           "/TASKS\tthe optional tasks (an empty list means none)\n"
           "/ALLUSERS\tinstall for all users (needs an administrator)\n"
           "/CURRENTUSER\tinstall for this user only\n"
           "/LOG\ta log of the run (silent runs write one into the temporary folder)\n\n"
           "A silent installation accepts the license agreement in license.txt on behalf of the person "
           "who starts it.\n\n"
           "Exit codes:\n"
           "0\tdone\n"
           "32\ta file of the product stays in use\n"
           "87\ta bad or unknown switch or value\n"
           "112\tthe disk is full\n"
           "740\tall users asked for without an administrator's rights\n"
           "1602\tcancelled\n"
           "1603\tthe installation failed and was rolled back, or a value was refused\n"
           "1618\tanother setup or uninstall is running\n"
           "1638\tthe product is installed in another folder";
}
