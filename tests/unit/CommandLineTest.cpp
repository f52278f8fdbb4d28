#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/CommandLine.h"

namespace {

TEST(CommandLine, MoviePath) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"", ""},
        {"C:\\data\\shot1.qmv", "C:\\data\\shot1.qmv"},
        {"\"C:\\data\\shot1.qmv\"", "C:\\data\\shot1.qmv"},
        {"\"C:\\my data\\shot1.qmv\"", "C:\\my data\\shot1.qmv"},  // quotes keep spaces
        {"\"C:\\my data\\shot1.qmv\" extra", "C:\\my data\\shot1.qmv"},
        {"C:\\my data\\shot1.qmv", "C:\\my"},  // unquoted space ends it
        {"  C:\\x.qmv", "C:\\x.qmv"},          // leading blanks skipped
        {"C:\\a\"b c\"d.qmv", "C:\\ab cd.qmv"},
        {"C:\\Messung\\Sch\xfc\xdf 3.qmv", "C:\\Messung\\Sch\xfc\xdf"},  // 0x80 and above kept
        {"C:\\x\x01y.qmv", "C:\\x"},                                     // control characters end it
        {"C:\\x\x7fy.qmv", "C:\\x"},
        {"\"C:\\a\tb.qmv\"", "C:\\a\tb.qmv"},
        {"C:\\x.qmv\r\n", "C:\\x.qmv"},
        {std::string(300, 'a'), std::string(255, 'a')},
        {"\"" + std::string(300, 'b'), std::string(255, 'b')},
    };
    for (const Case& c : cases) {
        char name[kTextBytes];
        std::memset(name, 'Z', sizeof name);
        ParseCommandLineFile(c.text.c_str(), name);
        EXPECT_EQ(std::string(name), c.expected) << "command line: " << c.text;
    }
}

}  // namespace

namespace {

// The movies shown beside the first: each path read as the first one is,
// four at most in all, nothing after a control character.
TEST(CommandLine, MoviesBesideTheFirst) {
    struct Case {
        const char* text;
        std::vector<std::string> beside;
    };
    const Case cases[] = {
        {"a.qmv", {}},
        {"a.qmv b.qmv", {"b.qmv"}},
        {"  \"C:\\my movies\\a.qmv\"   \"D:\\b c.qmv\" e.qmv", {"D:\\b c.qmv", "e.qmv"}},
        {"a b c d e f", {"b", "c", "d"}},
        {"a b\x01 c", {"b"}},
        {"a \"\" c", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCommandLineBeside(c.text, 3), c.beside) << c.text;
}

}  // namespace
