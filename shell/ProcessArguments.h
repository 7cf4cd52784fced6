#pragma once

// The command line of setup and the uninstaller: switches start with "/" or "-" and ignore case, and a
// value follows "=".

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The arguments after the program's name in a command line, split as installers of this kind split them
// (not as CommandLineToArgvW does): blanks separate arguments outside quotes; a quote opens a quoted part,
// which ends at a quote followed by a blank or by the end, and the quotes are dropped. A backslash is an
// ordinary character, so /DIR="C:\Folder\" /LOG=... keeps its folder and the switch after it.
std::vector<std::string> SplitArguments(const std::wstring& CommandLine);

// This process's arguments, from GetCommandLineW.
std::vector<std::string> ProcessArguments();

// Text in quotes, which SplitArguments reads back as one argument, unchanged. Text holds no quote, as no
// path does.
std::string QuotedArgument(const std::string& Text);

struct TSwitch {
    // In lower case, without the "/" or "-".
    std::string Name;
    std::optional<std::string> Value;
    // As typed, without its value: for messages.
    std::string Typed;
};

// None when the argument is no switch.
std::optional<TSwitch> ReadSwitch(const std::string& Argument);

// A bad or unknown switch or value, with the message that names it.
class EBadSwitch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raises EBadSwitch for a switch given a value it does not take, or not given one it needs.
void CheckFlag(const TSwitch& Given);
std::string NeededValue(const TSwitch& Given);

// The switches that deployment tools pass to every installer of this kind, which both programs take:
// /NORESTART, /RESTARTEXITCODE=N, /SP-, /NOCANCEL and /LANG=. False for any other switch; raises
// EBadSwitch for a bad value. What each means for Program ("setup", "the uninstaller") goes into Notes,
// for the log.
bool TakeToolSwitch(const TSwitch& Given, const std::string& Program, std::vector<std::string>& Notes);
