#include "LicenseText.h"

namespace {

const char EndMark = '\x1A';

} // namespace

std::string LicenseMemoText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    std::size_t position = 0;
    while (position < bytes.size() && bytes[position] != EndMark) {
        bool skipping = false;
        for (; position < bytes.size(); ++position) {
            const char c = bytes[position];
            if (c == '\n')
                break;
            if (c == EndMark)
                skipping = true;
            else if (!skipping && c != '\r')
                text += c;
        }
        ++position;
        text += "\r\n";
    }
    return text;
}
