#pragma once

#include <string>
#include <string_view>

// Fills the "%s" placeholders of a message in order, as the runtime's formatted messages do.
template <typename... Args> std::string Format(std::string_view pattern, const Args&... args) {
    std::string result;
    const std::string_view values[] = {std::string_view(args)..., {}};
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < sizeof...(Args)) {
            result += values[next++];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}
