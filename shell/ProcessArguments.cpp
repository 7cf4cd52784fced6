#include "ProcessArguments.h"

#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <cctype>
#include <shellapi.h>

std::vector<std::string> ProcessArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    try {
        for (int i = 1; i < count; ++i)
            result.push_back(Narrow(arguments[i]));
    } catch (...) {
        LocalFree(arguments);
        throw;
    }
    LocalFree(arguments);
    return result;
}

std::optional<TSwitch> ReadSwitch(const std::string& Argument) {
    if (Argument.size() < 2 || (Argument[0] != '/' && Argument[0] != '-'))
        return std::nullopt;
    const std::size_t equals = Argument.find('=');
    TSwitch result;
    result.Typed = Argument.substr(0, equals);
    result.Name = result.Typed.substr(1);
    std::transform(result.Name.begin(), result.Name.end(), result.Name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (equals != std::string::npos) {
        std::string value = Argument.substr(equals + 1);
        // /DIR="C:\Folder\" reaches the program as C:\Folder" (the backslash escapes the quote).
        if (!value.empty() && value.back() == '"')
            value.pop_back();
        result.Value = value;
    }
    return result;
}
