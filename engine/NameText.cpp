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
    std::wstring Wide = ::Wide(Name);
    CharUpperBuffW(Wide.data(), static_cast<DWORD>(Wide.size()));
    return Narrow(Wide);
}

#else

namespace {

// What code page 1252 puts at 0x80-0x9F; the bytes it leaves undefined stay the control characters
// Windows maps them to.
constexpr std::uint16_t Upper1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& Text, std::uint32_t Code) {
    if (Code < 0x80) {
        Text += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Text += static_cast<char>(0xC0 | (Code >> 6));
        Text += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Text += static_cast<char>(0xE0 | (Code >> 12));
        Text += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Text += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

} // namespace

std::string NameFromArchive(const std::string& Bytes) {
    std::string Text;
    for (const char C : Bytes) {
        const auto Byte = static_cast<unsigned char>(C);
        AppendUtf8(Text, Byte >= 0x80 && Byte < 0xA0 ? Upper1252[Byte - 0x80] : Byte);
    }
    return Text;
}

std::string FoldedCase(const std::string& Name) {
    // ASCII and the Latin-1 letters (U+00C0-U+00DE, the multiplication sign aside), as code page 1252
    // has them.
    std::string Folded = Name;
    for (std::size_t I = 0; I < Folded.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Folded[I]);
        if (Byte >= 'a' && Byte <= 'z')
            Folded[I] = static_cast<char>(Byte - 0x20);
        else if (Byte == 0xC3 && I + 1 < Folded.size()) {
            const auto Next = static_cast<unsigned char>(Folded[I + 1]);
            if (Next >= 0xA0 && Next <= 0xBE && Next != 0xB7)
                Folded[I + 1] = static_cast<char>(Next - 0x20);
            ++I;
        }
    }
    return Folded;
}

#endif
