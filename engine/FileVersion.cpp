#include "FileVersion.h"

#include <cstdint>

namespace {

std::uint32_t Dword(const unsigned char* data) {
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

} // namespace

std::string VersionText(const TVersion& Version) {
    std::size_t shown = 2;
    while (shown < Version.size() && Version[shown] != 0)
        ++shown;
    if (Version[3] != 0)
        shown = 4;
    std::string text;
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? "." : "") + std::to_string(Version[i]);
    return text;
}

std::optional<TVersion> ParseVersion(const std::string& Text) {
    TVersion version{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : Text) {
        if (c == '.' && digits > 0 && part < 3) {
            ++part;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            version[part] = version[part] * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || version[part] > 0xFFFF)
        return std::nullopt;
    return version;
}

std::optional<TVersion> ResourceVersion(const unsigned char* Data, std::size_t Size) {
    // wLength, wValueLength, wType, L"VS_VERSION_INFO" with its NUL, padding to four bytes: 40 bytes.
    constexpr std::size_t Fixed = 40;
    constexpr std::uint32_t Signature = 0xFEEF04BD;
    if (Size < Fixed + 24 || Dword(Data + Fixed) != Signature)
        return std::nullopt;
    const std::uint32_t high = Dword(Data + Fixed + 16);
    const std::uint32_t low = Dword(Data + Fixed + 20);
    return TVersion{high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF};
}
