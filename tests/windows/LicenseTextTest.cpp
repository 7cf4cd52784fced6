#include "LicenseText.h"

#include <gtest/gtest.h>

TEST(LicenseTextTest, LinesEndWithCrLfWhateverTheFileUsed) {
    const std::string longLine(100000, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"one\r\ntwo\r\nthree", "one\r\ntwo\r\nthree\r\n"},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"\n", "\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"lone\rCR\r\n", "loneCR\r\n"},
        {"a\r\r\nb", "a\r\nb\r\n"},
        {"ends in CR\r", "ends in CR\r\n"},
        {"caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF\r\n"},
        {longLine, longLine + "\r\n"},
    };
    for (const auto& [file, memo] : cases)
        EXPECT_EQ(LicenseMemoText(file), memo) << testing::PrintToString(file.substr(0, 40));
}

TEST(LicenseTextTest, CtrlZEndsTheTextAtALineStartAndTheLineInsideOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x1A", ""},
        {"\x1Arest\r\nmore", ""},
        {"one\r\n\x1Atwo\r\n", "one\r\n"},
        {"ab\x1A"
         "cd\r\nef",
         "ab\r\nef\r\n"},
        {"ab\x1A\r\x1A\r\n\x1A", "ab\r\n"},
        {"last\x1A", "last\r\n"},
    };
    for (const auto& [file, memo] : cases)
        EXPECT_EQ(LicenseMemoText(file), memo) << testing::PrintToString(file);
}
