#include "NameText.h"

#include "ArchiveError.h"

#ifdef _WIN32
#include "Text.h"

#include <windows.h>
#else
#include <cstdint>
#endif

#ifdef _WIN32

std::string NameFromArchive(const std::string& Bytes) {
    try {
        return FromCodePage(Bytes);
    } catch (const std::exception&) {
        throw EArchiveError("Refused file name in archive: it is not text in this system's code page");
    }
}

std::string FoldedCase(const std::string& Name) {
    std::wstring wide = ::Wide(Name);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Narrow(wide);
}

#else

namespace {

// What code page 1252 puts at 0x80-0x9F; the bytes it leaves undefined stay the control characters
// Windows maps them to.
constexpr std::uint16_t Upper1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string NameFromArchive(const std::string& Bytes) {
    std::string text;
    for (const char c : Bytes) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? Upper1252[byte - 0x80] : byte);
    }
    return text;
}

std::string FoldedCase(const std::string& Name) {
    // ASCII and the Latin-1 letters (U+00C0-U+00DE, the multiplication sign aside), as code page 1252
    // has them.
    std::string folded = Name;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(folded[i]);
        if (byte >= 'a' && byte <= 'z')
            folded[i] = static_cast<char>(byte - 0x20);
        else if (byte == 0xC3 && i + 1 < folded.size()) {
            const auto next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                folded[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return folded;
}

#endif
