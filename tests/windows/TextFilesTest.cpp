#include "TextFiles.h"
#include "Compression.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

namespace {

std::string Int32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// An archive of one entry whose name is stored as the given bytes.
std::string ArchiveOf(const std::string& storedName, const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    stream.resize(size);
    return Int32(1) + Int32(static_cast<std::uint32_t>(storedName.size())) + storedName +
           Int32(static_cast<std::uint32_t>(data.size())) + stream;
}

} // namespace

// The test prefix has the Western code page, 1252: what fits is written in it, the rest in UTF-8 after a
// byte-order mark, and both read back as they were.
TEST(TextFilesTest, EveryLetterIsKeptInTheCodePageOrInUtf8) {
    struct Case {
        std::string text, bytes;
    };
    const Case cases[] = {
        {"Program folder:\r\nC:\\Caf\u00E9 \u20AC\\\r\n", "Program folder:\r\nC:\\Caf\xE9 \x80\\\r\n"},
        {"Current user:\r\nPawe\u0142\r\n", "\xEF\xBB\xBF"
                                            "Current user:\r\nPawe\u0142\r\n"},
        {"C:\\\u6A5F\u80FD\\", "\xEF\xBB\xBF"
                               "C:\\\u6A5F\u80FD\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeTextFile(c.text), c.bytes) << c.text;
        EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << c.text;
    }
    EXPECT_THROW(DecodeTextFile("\xEF\xBB\xBF"
                                "Caf\xC3"),
                 std::runtime_error)
        << "UTF-8 cut inside a letter";
}

TEST(TextFilesTest, AnArchiveNameInTheCodePageLandsUnderItsLetters) {
    TempFolder temp;
    const std::string archive = temp.Path() + "\\Setup.dat";
    WriteFile(archive, ArchiveOf("\xE9t\xE9 \x80.txt", "summer"));
    ExtractArchive(archive, temp.Path());
    EXPECT_EQ(ReadFile(temp.Path() + "\\\u00E9t\u00E9 \u20AC.txt"), "summer");
}
