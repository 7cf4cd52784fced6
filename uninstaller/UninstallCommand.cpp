/*
 * Turns the arguments into a TUninstallCommand and opens the log it calls for; a bad argument is
 * kept as text in Problem, so the caller can open the log first and report it there.
 */
#include "UninstallCommand.h"

#include "ProcessArguments.h"

#include <exception>

namespace {

void ApplyArgument(TUninstallCommand& command, const std::string& argument) {
    const std::optional<TSwitch> given = ReadSwitch(argument);
    if (given && TakeToolSwitch(*given, "the uninstaller", command.Notes))
        return;
    // An argument that is no switch leaves the name empty and falls through to the throw, so the
    // branches may dereference given.
    const std::string name = given ? given->Name : std::string();
    if (name == "log" && given->Value) {
        command.LogFile = NeededValue(*given);
    } else if (name == "log") {
        command.TemporaryLog = true;
    } else if (name == "silent" || name == "verysilent" || name == "suppressmsgboxes") {
        CheckFlag(*given);
        (name == "suppressmsgboxes" ? command.SuppressMessageBoxes : command.Quiet) = true;
    } else {
        throw EBadSwitch("Unknown argument \"" + argument +
                         "\". The uninstaller takes /SILENT, /VERYSILENT, /SUPPRESSMSGBOXES, /LOG=\"file\", "
                         "/NORESTART, /RESTARTEXITCODE=N, /SP-, /NOCANCEL and /LANG=.");
    }
}

} // namespace

TUninstallCommand ParseUninstallCommand(const std::vector<std::string>& Arguments) {
    TUninstallCommand command;
    for (const std::string& argument : Arguments) {
        // Caught per argument so that later ones still count: "/BAD /SILENT" sets both Problem and
        // Quiet, and the caller shows no box.
        try {
            ApplyArgument(command, argument);
        } catch (const EBadSwitch& problem) {
            if (command.Problem.empty())
                command.Problem = problem.what();
        }
    }
    return command;
}

TRunLog OpenUninstallLog(const TUninstallCommand& Command) {
    // A named file wins over a bare /LOG, and failing to open it reaches the caller.
    if (Command.LogFile)
        return TRunLog(*Command.LogFile, false);
    if (!Command.Quiet && !Command.TemporaryLog)
        return {};
    try {
        return TRunLog::NewTemporary("Quorvel Uninstall");
    } catch (const std::exception&) {
        // Without a temporary log the run goes on unlogged.
        return {};
    }
}
