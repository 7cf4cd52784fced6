#include "NativeFiles.h"

// A file of its own: the library's conversions bring its locales along, which the programs that never
// call these (setup, the uninstaller) are spared.

std::filesystem::path PathOf(const std::string& Text) {
    return std::filesystem::path(std::u8string(Text.begin(), Text.end()));
}

std::string TextOf(const std::filesystem::path& Path) {
    const std::u8string text = Path.u8string();
    return std::string(text.begin(), text.end());
}
