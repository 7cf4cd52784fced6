#pragma once

#include <string>

// The text of a system call that tells the size it needs, with the NUL, when given no buffer; empty on
// failure.
template <typename Call> std::wstring SizedText(Call call) {
    const auto size = call(nullptr, 0);
    std::wstring text(size, L'\0');
    const auto length = size == 0 ? 0 : call(text.data(), size);
    text.resize(length < size ? length : 0);
    return text;
}

// The other names by which Windows knows a path that exists. Each is empty when the system cannot tell.

// The path with its short (8.3) names in full.
std::string LongPath(const std::wstring& Path);

// Where the path leads through symbolic links, junctions and substituted or mapped drives, as an ordinary
// path.
std::string FinalPath(const std::wstring& Path);
