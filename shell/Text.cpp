#include "Text.h"

#include "KernelHandle.h"

#include <windows.h>
#include <stdexcept>

namespace {

std::wstring ToUtf16(UINT codePage, DWORD flags, std::string_view text, const char* failure) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length == 0)
        throw std::runtime_error(failure);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

std::string ToUtf8(std::wstring_view text, DWORD flags = WC_ERR_INVALID_CHARS) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length == 0)
        throw std::runtime_error("A name or text holds a character that is not valid Unicode.");
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

} // namespace

std::wstring Wide(std::string_view text) {
    return ToUtf16(CP_UTF8, MB_ERR_INVALID_CHARS, text, "A name or text is not valid UTF-8.");
}

std::string Narrow(std::wstring_view text) {
    return ToUtf8(text);
}

std::string NarrowForLog(std::wstring_view text) {
    return ToUtf8(text, 0);
}

std::string FromCodePage(std::string_view bytes) {
    return ToUtf8(ToUtf16(CP_ACP, MB_ERR_INVALID_CHARS, bytes,
                          "A name or text is not written in this system's code page."));
}

std::optional<std::string> ToCodePage(std::string_view text) {
    if (GetACP() == CP_UTF8)
        return std::string(text);
    const std::wstring wide = Wide(text);
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL substituted = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                           nullptr, &substituted);
    if (length == 0 || substituted)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length, nullptr,
                        &substituted);
    // A code page may still map two characters to one byte sequence; only a round trip proves it exact.
    if (substituted || ToUtf16(CP_ACP, 0, bytes, "") != wide)
        return std::nullopt;
    return bytes;
}

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const UniqueLocalMemory held(text);
    std::wstring wide = text ? text : L"";
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    return wide.empty() ? "Error " + std::to_string(error) : Narrow(wide);
}

std::size_t SystemLength(std::string_view text) {
    return Wide(text).size();
}

bool SameText(std::string_view a, std::string_view b) {
    const std::wstring wideA = Wide(a), wideB = Wide(b);
    // File systems compare names ordinally, with case folded, not by a language's rules.
    return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}
