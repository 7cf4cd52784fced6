#pragma once

// The command line of setup and the uninstaller: switches start with "/" or "-" and ignore case, and a
// value follows "=".

#include <optional>
#include <string>
#include <vector>

// The arguments after the program's name, as CommandLineToArgvW splits this process's command line.
std::vector<std::string> ProcessArguments();

struct TSwitch {
    // In lower case, without the "/" or "-".
    std::string Name;
    std::optional<std::string> Value;
    // As typed, without its value: for messages.
    std::string Typed;
};

// None when the argument is no switch.
std::optional<TSwitch> ReadSwitch(const std::string& Argument);
