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

// Value in decimal with leading zeros to at least Width digits, as printf's "%0*u" writes it (whose MinGW
// implementation would bring its floating-point formatting into the programs).
inline std::string Digits(unsigned Value, std::size_t Width) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + Value % 10));
        Value /= 10;
    } while (Value != 0);
    if (digits.size() < Width)
        digits.insert(0, Width - digits.size(), '0');
    return digits;
}
