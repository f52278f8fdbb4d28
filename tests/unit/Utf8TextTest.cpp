// Texts cut to their fixed buffers end between two UTF-8 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Settings.h"
#include "base/Utf8Text.h"
#include "shell/CommandLine.h"
#include "shell/Startup.h"

namespace {

// Greek and Japanese: characters of two and three bytes.
const std::string kDelta = "\xCE\x94";          // U+0394
const std::string kNichi = "\xE6\x97\xA5";      // U+65E5
const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600, four bytes

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Utf8Text, PrefixLength) {
    struct Case {
        std::string text;
        size_t max, expected;
    } cases[] = {
        {"abc", 10, 3},
        {"abc", 3, 3},
        {"abcd", 3, 3},
        {"", 5, 0},
        {"abc", 0, 0},
        {"a" + kDelta, 2, 1},
        {"a" + kDelta, 3, 3},
        {kNichi + kNichi, 6, 6},
        {kNichi + kNichi, 5, 3},
        {kNichi + kNichi, 4, 3},
        {kNichi + kNichi, 2, 0},
        {kSmile + "x", 3, 0},
        {kSmile + "x", 4, 4},
        {kSmile + "\x80", 4, 4},     // a continuation byte too many stays
        {"\x80\x80\x80\x80", 2, 2},  // continuation bytes without a lead
        {"\xE6"
         "A",
         1, 1},                 // a lead byte without its continuation
        {"Sch\xFC\xDF", 4, 4},  // Latin-1 bytes: one character each
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8PrefixLength(c.text.c_str(), c.max), c.expected) << c.text << " / " << c.max;
}

// Every cut of a mixed text keeps whole characters and loses at most the
// one the cut would split.
TEST(Utf8Text, EveryCutEndsOnABoundary) {
    const std::string text = "D:\\" + kDelta + "t_" + kNichi + kSmile + "x" + kDelta + kNichi + ".qmv";
    for (size_t max = 0; max <= text.size() + 1; ++max) {
        const size_t n = Utf8PrefixLength(text.c_str(), max);
        EXPECT_LE(n, max);
        EXPECT_GE(n + 3, std::min(max, text.size()));
        EXPECT_TRUE(n == text.size() || (static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) << "cut at " << n;
    }
}

// The 255-byte buffers: command line, settings texts, window title.
TEST(Utf8Text, FixedBuffersKeepWholeCharacters) {
    const std::string greek = "C:\\" + Repeat(kDelta, 150);       // 303 bytes; 255 would split a character
    const std::string japanese = "C:\\" + Repeat(kNichi, 90);     // 273 bytes; 255 would split a character
    const std::string greekCut = "C:\\" + Repeat(kDelta, 126);    // 255 bytes
    const std::string japaneseCut = "C:\\" + Repeat(kNichi, 84);  // 255 bytes
    const std::string greekOdd = "C:\\x" + Repeat(kDelta, 150);
    const std::string greekOddCut = "C:\\x" + Repeat(kDelta, 125);  // 254 bytes

    struct Case {
        std::string text, expected;
    } cases[] = {{greek, greekCut}, {japanese, japaneseCut}, {greekOdd, greekOddCut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::string& line : {c.text, "\"" + c.text + "\""}) {
            char name[kTextBytes];
            ParseCommandLineFile(line.c_str(), name);
            EXPECT_EQ(std::string(name), c.expected) << line;
        }
        char field[kTextBytes];
        CopyText(field, c.text.c_str());
        EXPECT_EQ(std::string(field), c.expected);
        EXPECT_EQ(MainWindowTitle(c.text.c_str()), "DAZuzer - " + c.expected);
    }
}

}  // namespace
