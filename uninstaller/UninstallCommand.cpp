#include "UninstallCommand.h"

#include "ProcessArguments.h"

#include <exception>

TUninstallCommand ParseUninstallCommand(const std::vector<std::string>& Arguments) {
    TUninstallCommand command;
    auto problem = [&command](const std::string& text) {
        if (command.Problem.empty())
            command.Problem = text;
    };
    for (const std::string& argument : Arguments) {
        const std::optional<TSwitch> given = ReadSwitch(argument);
        const std::string name = given ? given->Name : std::string();
        if (name == "log" && given->Value && !given->Value->empty())
            command.LogFile = given->Value;
        else if (name == "log")
            problem("The switch " + given->Typed + " needs a value, as in " + given->Typed + "=\"...\".");
        else if ((name == "silent" || name == "verysilent" || name == "suppressmsgboxes") && given->Value)
            problem("The switch " + given->Typed + " takes no value.");
        else if (name == "silent" || name == "verysilent")
            command.Quiet = true;
        else if (name == "suppressmsgboxes")
            command.SuppressMessageBoxes = true;
        else
            problem("Unknown argument \"" + argument +
                    "\". The uninstaller takes /SILENT, /VERYSILENT, /SUPPRESSMSGBOXES and /LOG=\"file\".");
    }
    return command;
}

TRunLog OpenUninstallLog(const TUninstallCommand& Command) {
    if (Command.LogFile)
        return TRunLog(*Command.LogFile, false);
    if (!Command.Quiet)
        return {};
    try {
        return TRunLog::NewTemporary("Quorvel Uninstall");
    } catch (const std::exception&) {
        return {};
    }
}
