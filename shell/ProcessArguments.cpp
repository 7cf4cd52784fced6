#include "ProcessArguments.h"

#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <cctype>

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<std::string> SplitArguments(const std::wstring& CommandLine) {
    std::size_t at = 0;
    // The program's name, as the system reads it: up to the next quote when it starts with one.
    if (at < CommandLine.size() && CommandLine[at] == L'"') {
        const std::size_t closing = CommandLine.find(L'"', at + 1);
        at = closing == std::wstring::npos ? CommandLine.size() : closing + 1;
    }
    while (at < CommandLine.size() && !IsBlank(CommandLine[at]))
        ++at;
    std::vector<std::string> arguments;
    for (;;) {
        while (at < CommandLine.size() && IsBlank(CommandLine[at]))
            ++at;
        if (at == CommandLine.size())
            return arguments;
        std::wstring argument;
        bool quoted = false;
        for (; at < CommandLine.size() && (quoted || !IsBlank(CommandLine[at])); ++at) {
            const wchar_t c = CommandLine[at];
            const bool last = at + 1 == CommandLine.size() || IsBlank(CommandLine[at + 1]);
            if (c == L'"' && (!quoted || last))
                quoted = !quoted;
            else
                argument += c;
        }
        arguments.push_back(Narrow(argument));
    }
}

std::vector<std::string> ProcessArguments() {
    return SplitArguments(GetCommandLineW());
}

std::string QuotedArgument(const std::string& Text) {
    return "\"" + Text + "\"";
}

std::optional<TSwitch> ReadSwitch(const std::string& Argument) {
    if (Argument.size() < 2 || (Argument[0] != '/' && Argument[0] != '-'))
        return std::nullopt;
    const std::size_t equals = Argument.find('=');
    TSwitch result;
    result.Typed = Argument.substr(0, equals);
    result.Name = Lower(result.Typed.substr(1));
    if (equals != std::string::npos)
        result.Value = Argument.substr(equals + 1);
    return result;
}

void CheckFlag(const TSwitch& Given) {
    if (Given.Value)
        throw EBadSwitch("The switch " + Given.Typed + " takes no value.");
}

std::string NeededValue(const TSwitch& Given) {
    if (!Given.Value || Given.Value->find_first_not_of(' ') == std::string::npos)
        throw EBadSwitch("The switch " + Given.Typed + " needs a value, as in " + Given.Typed + "=\"...\".");
    return *Given.Value;
}

bool TakeToolSwitch(const TSwitch& Given, const std::string& Program, std::vector<std::string>& Notes) {
    const std::string& name = Given.Name;
    if (name == "norestart") {
        CheckFlag(Given);
        Notes.push_back(Given.Typed + ": " + Program + " never restarts the computer");
    } else if (name == "restartexitcode") {
        const std::string value = NeededValue(Given);
        if (value.size() > 9 ||
            !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
            throw EBadSwitch("The switch " + Given.Typed + " needs a number, as in " + Given.Typed +
                             "=3010.");
        Notes.push_back(Given.Typed + "=" + value + ": " + Program +
                        " never needs a restart, so it never ends with " + value);
    } else if (name == "sp-") {
        CheckFlag(Given);
        Notes.push_back(Given.Typed + ": " + Program + " asks no question before it starts");
    } else if (name == "nocancel") {
        CheckFlag(Given);
        Notes.push_back(
            Given.Typed + ": nothing to turn off: once " + Program +
            " has started to change files it has no Cancel, and a silent run's window none at all");
    } else if (name == "lang") {
        const std::string value = NeededValue(Given);
        const std::string language = Lower(value);
        Notes.push_back(Given.Typed + "=" + value + ": " +
                        (language == "en" || language == "english"
                             ? "English, the one language of " + Program
                             : Program + " speaks English only; " + value + " is ignored"));
    } else {
        return false;
    }
    return true;
}
