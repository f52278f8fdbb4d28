#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryStore.h"
#include "shell/RecentMovies.h"

namespace {

using testsupport::MemoryStore;
using Paths = std::vector<std::string>;

// Characters of a text: UTF-8 sequences count one, other bytes one each;
// false in `valid` when a sequence of the text is broken.
size_t Count(const std::string& s, bool* valid = nullptr) {
    size_t n = 0;
    bool ok = true;
    for (size_t i = 0; i < s.size(); ++n) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        for (size_t k = 1; k < length; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
        i += length;
    }
    if (valid) *valid = ok;
    return n;
}

TEST(RecentMovies, NewestFirstWithoutDuplicatesAtMostEight) {
    RecentMovies list;
    list.Add("C:\\data\\a.qmv");
    list.Add("C:\\data\\b.qmv");
    list.Add("C:\\data\\c.qmv");
    EXPECT_EQ(list.Paths(), (Paths{"C:\\data\\c.qmv", "C:\\data\\b.qmv", "C:\\data\\a.qmv"}));
    // The same file in other spelling moves to the front under its new name.
    list.Add("c:/DATA/A.QMV");
    EXPECT_EQ(list.Paths(), (Paths{"c:/DATA/A.QMV", "C:\\data\\c.qmv", "C:\\data\\b.qmv"}));
    list.Add("C:\\data\\c.qmv");
    EXPECT_EQ(list.Paths()[0], "C:\\data\\c.qmv");
    EXPECT_EQ(list.Paths().size(), 3u);

    EXPECT_TRUE(list.Remove("C:\\Data\\B.qmv"));
    EXPECT_EQ(list.Paths(), (Paths{"C:\\data\\c.qmv", "c:/DATA/A.QMV"}));
    EXPECT_FALSE(list.Remove("C:\\data\\b.qmv"));

    for (int i = 1; i <= 10; ++i) list.Add("D:\\shot " + std::to_string(i) + ".qmv");
    ASSERT_EQ(list.Paths().size(), 8u);
    EXPECT_EQ(list.Paths().front(), "D:\\shot 10.qmv");
    EXPECT_EQ(list.Paths().back(), "D:\\shot 3.qmv");

    // Nothing that could not be opened again is listed.
    list.Add("");
    list.Add(std::string(256, 'x'));
    EXPECT_EQ(list.Paths().front(), "D:\\shot 10.qmv");
    list.Add(std::string(255, 'y'));
    EXPECT_EQ(list.Paths().front(), std::string(255, 'y'));
}

TEST(RecentMovies, WindowsPathsCompareWithoutCase) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"C:\\Data\\Shot.qmv", "c:\\data\\SHOT.QMV", true},
        {"C:/data/x.qmv", "C:\\data\\x.qmv", true},
        {"C:\\data\\x.qmv", "C:\\data\\y.qmv", false},
        {"C:\\data\\x.qmv", "C:\\data\\x.qmv ", false},
        {"C:\\Z\xC3\xBCrich\\a.qmv", "C:\\Z\xC3\x9CRICH\\A.QMV", true},  // ü, Ü in UTF-8
        {"C:\\\xC3\xBF", "C:\\\xC5\xB8", true},                          // ÿ, Ÿ
        {"C:\\\xC4\x81", "C:\\\xC4\x80", true},                          // ā, Ā
        {"C:\\\xC4\xBA", "C:\\\xC4\xB9", true},                          // ĺ, Ĺ
        {"C:\\\xCE\xB4\xCF\x82", "C:\\\xCE\x94\xCE\xA3", true},          // δς, ΔΣ
        {"C:\\\xD0\xB6\xD1\x91", "C:\\\xD0\x96\xD0\x81", true},          // жё, ЖЁ
        {"C:\\\xC3\x9F", "C:\\SS", false},                               // ß is not SS
        {"C:\\Z\xFCrich", "C:\\Z\xDCRICH", true},                        // ü, Ü in a Western code page
        {"C:\\Z\xFCrich", "C:\\Z\xC3\xBCrich", false},                   // ... is not the UTF-8 ü
        {"C:\\\xC3\xBC", "C:\\\xC3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameWindowsPath(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(SameWindowsPath(c.b, c.a), c.same) << c.b << " | " << c.a;
    }
}

TEST(RecentMovies, LongPathsLoseTheirMiddle) {
    struct Case {
        const char* path;
        int max;
        const char* shown;
    } cases[] = {
        {"C:\\data\\shot 4711.qmv", 60, "C:\\data\\shot 4711.qmv"},
        {"C:\\data\\campaign 2026\\week 12\\shot 4711.qmv", 43, "C:\\data\\campaign 2026\\week 12\\shot 4711.qmv"},
        {"C:\\data\\campaign 2026\\week 12\\shot 4711.qmv", 42, "C:\\...\\campaign 2026\\week 12\\shot 4711.qmv"},
        {"C:\\data\\campaign 2026\\week 12\\shot 4711.qmv", 30, "C:\\...\\week 12\\shot 4711.qmv"},
        {"C:\\data\\campaign 2026\\week 12\\shot 4711.qmv", 27, "C:\\...\\shot 4711.qmv"},
        {"\\\\srv\\sh\\folder one\\folder two\\m.qmv", 30, "\\\\srv\\sh\\...\\folder two\\m.qmv"},
        {"\\\\server\\share\\a\\b\\c\\movie.qmv", 25, "movie.qmv"},
        {"C:\\x\\abcdefghijklmnopqrstuvwxyz0123456789.qmv", 20, "abcdefghi...6789.qmv"},
        {"C:\\abcdefghijklmnopqrstuvwxyz0123456789.qmv", 20, "abcdefghi...6789.qmv"},
        // Multi-byte characters count as one and are never cut.
        {"C:\\\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96.qmv", 9,
         "\xD0\x96\xD0\x96\xD0\x96...qmv"},
        {"C:\\M\xC3\xBCnchen\\Versuch \xCE\xB1\\Kamera 2\\s.qmv", 25, "C:\\...\\Kamera 2\\s.qmv"},
        {"C:\\M\xC3\xBCnchen\\Versuch \xCE\xB1\\Kamera 2\\s.qmv", 34, "C:\\...\\Versuch \xCE\xB1\\Kamera 2\\s.qmv"},
    };
    for (const Case& c : cases) {
        const std::string shown = ShortenPath(c.path, c.max);
        EXPECT_EQ(shown, c.shown) << c.path << " in " << c.max;
        bool valid = false;
        EXPECT_LE(Count(shown, &valid), static_cast<size_t>(c.max)) << shown;
        EXPECT_TRUE(valid) << shown;
    }
    // Whatever the limit, a UTF-8 name of two- and three-byte characters stays whole.
    const std::string name = "C:\\\xCE\xB1\xE2\x82\xAC\xCE\xB2\xE2\x82\xAC\xCE\xB3\xE2\x82\xAC\xCE\xB4\xE2\x82\xAC.qmv";
    for (int max = 3; max < 20; ++max) {
        bool valid = false;
        const std::string shown = ShortenPath(name, max);
        EXPECT_LE(Count(shown, &valid), static_cast<size_t>(max)) << max;
        EXPECT_TRUE(valid) << shown;
    }
}

TEST(RecentMovies, MenuLabels) {
    struct Case {
        int index;
        std::string path, label;
    } cases[] = {
        {0, "C:\\data\\shot 4711.qmv", "&1 C:\\data\\shot 4711.qmv"},
        {7, "C:\\R&D\\a&b.qmv", "&8 C:\\R&&D\\a&&b.qmv"},
        {1, "C:\\" + std::string(30, 'a') + "\\" + std::string(30, 'b') + "\\shot.qmv",
         "&2 C:\\...\\" + std::string(30, 'b') + "\\shot.qmv"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecentMenuLabel(c.index, c.path), c.label);
}

TEST(RecentMovies, KeptInTheSettingsKey) {
    MemoryStore store;
    // Settings of a viewer that kept no list.
    store.PutNumber("Rate", 100);
    RecentMovies list;
    list.Add("C:\\stale.qmv");
    list.Load(store);
    EXPECT_TRUE(list.Paths().empty());

    store.PutText("Recent1", "C:\\b.qmv");
    store.PutText("Recent2", "");
    store.PutText("Recent3", "C:\\B.QMV");                     // the same file again
    store.values["Recent4"] = std::vector<uint8_t>(256, 'z');  // no room for its end: cut
    store.PutText("Recent8", "C:\\a.qmv");
    list.Load(store);
    EXPECT_EQ(list.Paths(), (Paths{"C:\\b.qmv", "C:\\a.qmv"}));

    list.Add("C:\\c.qmv");
    list.Save(store);
    const char* expected[] = {"C:\\c.qmv", "C:\\b.qmv", "C:\\a.qmv", "", "", "", "", ""};
    for (int i = 0; i < 8; ++i) {
        const std::string name = "Recent" + std::to_string(i + 1);
        EXPECT_EQ(store.Text(name.c_str()), expected[i]) << name;
        EXPECT_EQ(store.types[name], SettingsStore::Type::String) << name;
        EXPECT_EQ(store.values[name].size(), std::string(expected[i]).size() + 1) << name;
    }
    EXPECT_EQ(store.values["Rate"], (std::vector<uint8_t>{100, 0, 0, 0}));  // the settings stay as they were
}

// Two viewers open at once: each stores its own openings on top of what
// the other stored meanwhile.
TEST(RecentMovies, ViewersRunningTogetherKeepEachOthersMovies) {
    MemoryStore store;
    store.PutText("Recent1", "C:\\x.qmv");
    store.PutText("Recent2", "C:\\w.qmv");
    RecentMovies first, second;
    first.Load(store);
    second.Load(store);

    second.Add("C:\\y.qmv");
    second.Save(store);
    EXPECT_EQ(second.Paths(), (Paths{"C:\\y.qmv", "C:\\x.qmv", "C:\\w.qmv"}));

    first.Add("C:\\z.qmv");
    first.Remove("C:\\x.qmv");
    first.Save(store);
    EXPECT_EQ(first.Paths(), (Paths{"C:\\z.qmv", "C:\\y.qmv", "C:\\w.qmv"}));
    EXPECT_EQ(store.Text("Recent1"), "C:\\z.qmv");
    EXPECT_EQ(store.Text("Recent2"), "C:\\y.qmv");
    EXPECT_EQ(store.Text("Recent3"), "C:\\w.qmv");
    EXPECT_EQ(store.Text("Recent4"), "");

    // A store that cannot be written leaves the list in memory as merged.
    store.writable = false;
    first.Add("C:\\v.qmv");
    first.Save(store);
    EXPECT_EQ(first.Paths().front(), "C:\\v.qmv");
    EXPECT_EQ(store.Text("Recent1"), "C:\\z.qmv");
}

}  // namespace
