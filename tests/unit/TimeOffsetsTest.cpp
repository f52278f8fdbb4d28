// The time offsets kept per movie path, and the rules of the dialog that
// sets them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MemoryStore.h"
#include "base/TimeOffsets.h"
#include "dialogs/TimeOffsetDialog.h"

namespace {

using testsupport::MemoryStore;

uint64_t Bits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::string PathNumber(int i) {
    return "D:\\shots\\shot " + std::to_string(i) + ".qmv";
}

TEST(TimeOffsetList, SetGetAndForget) {
    TimeOffsetList list;
    EXPECT_EQ(list.Get("C:\\a.qmv"), 0);
    EXPECT_TRUE(list.Set("C:\\a.qmv", -1500.5));
    EXPECT_TRUE(list.Set("C:\\b.qmv", 2000));
    EXPECT_EQ(list.Get("C:\\a.qmv"), -1500.5);
    EXPECT_EQ(list.Get("C:\\b.qmv"), 2000);
    EXPECT_EQ(list.Get("C:\\c.qmv"), 0);
    EXPECT_EQ(list.Count(), 2u);

    EXPECT_TRUE(list.Set("C:\\a.qmv", 7));
    EXPECT_EQ(list.Get("C:\\a.qmv"), 7);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(list.Set("C:\\a.qmv", 0));
    EXPECT_EQ(list.Get("C:\\a.qmv"), 0);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_TRUE(list.Set("C:\\b.qmv", -0.0));
    EXPECT_EQ(list.Count(), 0u);

    // The largest offsets either way and the longest path are kept.
    const std::string longest = "C:\\" + std::string(248, 'p') + ".qmv";
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_TRUE(list.Set(longest, 1e9));
    EXPECT_TRUE(list.Set("C:\\d.qmv", -1e9));
    EXPECT_EQ(list.Get(longest), 1e9);
    EXPECT_EQ(list.Get("C:\\d.qmv"), -1e9);

    // What cannot be kept changes nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string path;
        double microseconds;
    } refused[] = {
        {"C:\\d.qmv", nan},       {"C:\\d.qmv", inf},
        {"C:\\d.qmv", -inf},      {"C:\\d.qmv", std::nextafter(1e9, 2e9)},
        {"C:\\d.qmv", -1e9 - 1},  {"", 5},
        {longest + "x", 5},       {"C:\\tab\there.qmv", 5},
        {"C:\\line\nend.qmv", 5}, {std::string("C:\\nul\0.qmv", 11), 5},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(list.Set(r.path, r.microseconds));
        EXPECT_EQ(list.Get("C:\\d.qmv"), -1e9);
        if (r.path != "C:\\d.qmv") {
            EXPECT_EQ(list.Get(r.path), 0);
        }
        EXPECT_EQ(list.Count(), 2u);
    }
}

TEST(TimeOffsetList, WindowsPathsCompareWithoutCaseOfAsciiLetters) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"C:\\Data\\Shot.qmv", "c:\\data\\SHOT.QMV", true},
        {"C:/data/x.qmv", "C:\\data\\x.qmv", true},
        {"C:\\data\\x.qmv", "C:\\data\\y.qmv", false},
        {"C:\\data\\x.qmv", "C:\\data\\x.qmv ", false},
        {"C:\\data\\x.qmv", "C:\\data\\x.qm", false},
        {"C:\\[x]\\a.qmv", "C:\\{x}\\a.qmv", false},                      // [ and { differ by the case bit
        {"C:\\Z\xC3\xBCrich\\a.qmv", "C:\\Z\xC3\x9Crich\\a.qmv", false},  // ü, Ü: only ASCII letters fold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        TimeOffsetList list;
        list.Set(c.a, 250);
        EXPECT_EQ(list.Get(c.b), c.same ? 250 : 0);
        // Set under the other spelling: the same movie takes the new offset.
        list.Set(c.b, -3);
        EXPECT_EQ(list.Get(c.a), c.same ? -3 : 250);
        EXPECT_EQ(list.Count(), c.same ? 1u : 2u);
    }
}

// The movies set longest ago fall off beyond 64; setting one again makes
// it the newest.
TEST(TimeOffsetList, KeepsThe64MoviesSetMostRecently) {
    TimeOffsetList list;
    for (int i = 0; i < 64; ++i) list.Set(PathNumber(i), i + 1);
    list.Set(PathNumber(0), 1);  // now the newest
    for (int i = 64; i < 70; ++i) list.Set(PathNumber(i), i + 1);
    EXPECT_EQ(list.Count(), 64u);
    const auto expectKept = [](const TimeOffsetList& l) {
        EXPECT_EQ(l.Count(), 64u);
        EXPECT_EQ(l.Get(PathNumber(0)), 1);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(l.Get(PathNumber(i)), 0) << i;
        for (int i = 7; i < 70; ++i) EXPECT_EQ(l.Get(PathNumber(i)), i + 1) << i;
    };
    expectKept(list);

    MemoryStore store;
    list.Save(store);
    expectKept(list);
    TimeOffsetList loaded;
    loaded.Load(store);
    expectKept(loaded);
    // The order survives too: the next movie pushes out the oldest kept.
    loaded.Set(PathNumber(70), 71);
    EXPECT_EQ(loaded.Get(PathNumber(7)), 0);
    EXPECT_EQ(loaded.Get(PathNumber(8)), 9);
    EXPECT_EQ(loaded.Get(PathNumber(0)), 1);
}

TEST(TimeOffsetList, StoredAsOneTextValueBesideTheSettings) {
    MemoryStore store;
    // Settings of a build that kept no offsets.
    store.PutNumber("Rate", 250);
    store.PutText("Recent1", "C:\\a.qmv");
    const auto before = store.values;

    TimeOffsetList list;
    list.Set("C:\\stale.qmv", 5);
    list.Load(store);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(store.values, before);  // loading writes nothing

    list.Set("C:\\a.qmv", -1500.5);
    list.Set("C:\\b.qmv", 1e9);
    list.Save(store);
    EXPECT_EQ(store.Text("TimeOffsets"), "1000000000\tC:\\b.qmv\n-1500.5\tC:\\a.qmv\n");
    EXPECT_EQ(store.types["TimeOffsets"], SettingsStore::Type::String);
    EXPECT_EQ(store.values["TimeOffsets"].back(), 0);
    // Every value that was there before is as it was.
    for (const auto& [name, bytes] : before) EXPECT_EQ(store.values[name], bytes) << name;
    EXPECT_EQ(store.values.size(), before.size() + 1);

    // Forgetting every movie stores an empty list.
    list.Set("C:\\A.QMV", 0);
    list.Set("c:/b.qmv", 0);
    list.Save(store);
    EXPECT_EQ(store.Text("TimeOffsets"), "");
    list.Load(store);
    EXPECT_EQ(list.Count(), 0u);
}

// Offsets read back bit for bit, whatever their digits.
TEST(TimeOffsetList, OffsetsReadBackExactly) {
    std::vector<double> offsets = {-1500.5,
                                   0.1,
                                   1.0 / 3,
                                   -2.0 / 3 * 1e8,
                                   123456789.12345679,
                                   std::nextafter(1e9, 0),
                                   -1e9,
                                   1e-5,
                                   std::nextafter(1e-5, 0),
                                   -1e-300,
                                   std::numeric_limits<double>::denorm_min(),
                                   -std::numeric_limits<double>::min()};
    std::mt19937_64 random(20260612);
    while (offsets.size() < 64) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v) && std::fabs(v) <= 1e9 && v != 0) offsets.push_back(v);
    }
    TimeOffsetList list;
    for (size_t i = 0; i < offsets.size(); ++i) ASSERT_TRUE(list.Set(PathNumber(int(i)), offsets[i])) << offsets[i];
    MemoryStore store;
    list.Save(store);
    TimeOffsetList loaded;
    loaded.Load(store);
    ASSERT_EQ(loaded.Count(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(Bits(loaded.Get(PathNumber(int(i)))), Bits(offsets[i])) << OffsetText(offsets[i]);
}

// Each damaged line of a stored list is skipped; the lines around it are
// read.
TEST(TimeOffsetList, DamagedStoredLinesAreSkipped) {
    const std::string longPath = "C:\\" + std::string(253, 'p');  // 256 bytes
    const std::string damaged[] = {
        "abc\tC:\\x.qmv",
        "1500 C:\\x.qmv",  // no tab
        "1500",
        "\tC:\\x.qmv",
        "nan\tC:\\x.qmv",
        "inf\tC:\\x.qmv",
        "-inf\tC:\\x.qmv",
        "1e10\tC:\\x.qmv",
        "1000000001\tC:\\x.qmv",
        "-1e999\tC:\\x.qmv",
        "0\tC:\\x.qmv",  // no offset is kept as 0
        "1500\t",
        "1500\t" + longPath,
        "15 00\tC:\\x.qmv",
        " 1500\tC:\\x.qmv",
        "1500 \tC:\\x.qmv",
        "+1500\tC:\\x.qmv",
        "1500x\tC:\\x.qmv",
        "0x10\tC:\\x.qmv",
        "1,5\tC:\\x.qmv",
        "1500\tC:\\x\t.qmv",
        "1500\tC:\\x.qmv\r",
        "",
    };
    for (const std::string& line : damaged) {
        SCOPED_TRACE(line);
        MemoryStore store;
        store.PutText("TimeOffsets", "-2.5\tC:\\before.qmv\n" + line + "\n1e-07\tC:\\after.qmv\n");
        TimeOffsetList list;
        list.Load(store);
        EXPECT_EQ(list.Count(), 2u);
        EXPECT_EQ(list.Get("C:\\before.qmv"), -2.5);
        EXPECT_EQ(list.Get("C:\\after.qmv"), 1e-7);
        EXPECT_EQ(list.Get("C:\\x.qmv"), 0);
    }
}

TEST(TimeOffsetList, StoredValuesThatGiveNoListOrPartOfOne) {
    // A later line of a path already read is skipped; a last line without
    // its line feed and a value without its closing NUL are read.
    MemoryStore store;
    store.PutText("TimeOffsets", "1\tC:\\a.qmv\n2\tc:/A.QMV\n3\tC:\\b.qmv");
    TimeOffsetList list;
    list.Load(store);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Get("C:\\a.qmv"), 1);
    EXPECT_EQ(list.Get("C:\\b.qmv"), 3);
    const std::string bare = "4\tC:\\c.qmv";
    store.values["TimeOffsets"] = std::vector<uint8_t>(bare.begin(), bare.end());
    list.Load(store);
    EXPECT_EQ(list.Get("C:\\c.qmv"), 4);

    // Beyond 64 good lines, the rest is not read.
    std::string many;
    for (int i = 0; i < 70; ++i) many += std::to_string(i + 1) + "\t" + PathNumber(i) + "\n";
    store.PutText("TimeOffsets", many);
    list.Load(store);
    EXPECT_EQ(list.Count(), 64u);
    EXPECT_EQ(list.Get(PathNumber(63)), 64);
    EXPECT_EQ(list.Get(PathNumber(64)), 0);

    // No key, no value, an empty value, a value far too long for the list,
    // bytes without a line: an empty list.
    MemoryStore noKey;
    noKey.keyExists = false;
    MemoryStore noValue;
    noValue.PutNumber("Rate", 100);
    MemoryStore empty;
    empty.PutText("TimeOffsets", "");
    MemoryStore tooLong;
    tooLong.PutText("TimeOffsets", std::string(64 * 1024, '1') + "\tC:\\a.qmv\n");
    MemoryStore binary;
    binary.values["TimeOffsets"] = {0xFF, 0x00, 0x12};
    for (MemoryStore* s : {&noKey, &noValue, &empty, &tooLong, &binary}) {
        list.Set("C:\\old.qmv", 9);
        list.Load(*s);
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(list.Get("C:\\old.qmv"), 0);
    }
}

// Two viewers open at once: each stores its own offsets on top of what the
// other stored meanwhile, and a movie forgotten in one stays forgotten.
TEST(TimeOffsetList, ViewersRunningTogetherKeepEachOthersOffsets) {
    MemoryStore store;
    store.PutText("TimeOffsets", "10\tC:\\x.qmv\n20\tC:\\w.qmv\n");
    TimeOffsetList first, second;
    first.Load(store);
    second.Load(store);

    second.Set("C:\\y.qmv", 30);
    second.Set("C:\\w.qmv", 21);
    second.Save(store);
    EXPECT_EQ(store.Text("TimeOffsets"), "21\tC:\\w.qmv\n30\tC:\\y.qmv\n10\tC:\\x.qmv\n");

    first.Set("C:\\z.qmv", 40);
    first.Set("C:\\x.qmv", 0);
    first.Save(store);
    EXPECT_EQ(store.Text("TimeOffsets"), "40\tC:\\z.qmv\n21\tC:\\w.qmv\n30\tC:\\y.qmv\n");
    EXPECT_EQ(first.Get("C:\\w.qmv"), 21);  // the list in memory is what was stored
    EXPECT_EQ(first.Get("C:\\x.qmv"), 0);

    // A store that cannot be written leaves the list in memory as merged.
    store.writable = false;
    first.Set("C:\\v.qmv", 50);
    first.Save(store);
    EXPECT_EQ(first.Get("C:\\v.qmv"), 50);
    EXPECT_EQ(first.Get("C:\\y.qmv"), 30);
    EXPECT_EQ(store.Text("TimeOffsets"), "40\tC:\\z.qmv\n21\tC:\\w.qmv\n30\tC:\\y.qmv\n");
}

// ---- The dialog's rules ---------------------------------------------------

TEST(TimeOffsetDialogRules, TextsThatGiveAnOffsetAndTextsThatDoNot) {
    const char* kNumber = kOffsetNotANumberText;
    const char* kRange = kOffsetOutOfRangeText;
    const struct {
        std::string text;
        const char* problem;  // null: read as `microseconds`
        double microseconds;
    } cases[] = {
        {"0", nullptr, 0},
        {"-1500.5", nullptr, -1500.5},
        {" 2e3 ", nullptr, 2000},
        {"\t7\t", nullptr, 7},
        {"1e9", nullptr, 1e9},
        {"-1e9", nullptr, -1e9},
        {"1000000000", nullptr, 1e9},
        {"+.5", nullptr, 0.5},
        {"5.", nullptr, 5},
        {"2E-3", nullptr, 0.002},
        {"-1500.5e-1", nullptr, -150.05},
        {"1e+2", nullptr, 100},
        {"0.1", nullptr, 0.1},
        {"000123", nullptr, 123},
        {"1e-999", nullptr, 0},  // too small to hold
        {"-0.0000e-99999", nullptr, 0},
        {"0.00000000000000000001e-400", nullptr, 0},
        {"1000000001", kRange, 0},
        {"-1000000001", kRange, 0},
        {"1000000000.000001", kRange, 0},
        {"1e10", kRange, 0},
        {"1e999", kRange, 0},
        {"-1e999", kRange, 0},
        {"123456789012345678901234567890e-5", kRange, 0},
        {"1" + std::string(400, '0') + "e-5", kRange, 0},
        {"1e99999999999999999999", kRange, 0},
        {"1e-99999999999999999999", nullptr, 0},
        {"1e9.5", kNumber, 0},
        {"abc", kNumber, 0},
        {"", kNumber, 0},
        {"   ", kNumber, 0},
        {"nan", kNumber, 0},
        {"NaN", kNumber, 0},
        {"inf", kNumber, 0},
        {"-inf", kNumber, 0},
        {"infinity", kNumber, 0},
        {"1,5", kNumber, 0},
        {"12abc", kNumber, 0},
        {"1 000", kNumber, 0},
        {".", kNumber, 0},
        {"-", kNumber, 0},
        {"+-1", kNumber, 0},
        {"--1", kNumber, 0},
        {"1e", kNumber, 0},
        {"1e+", kNumber, 0},
        {"e5", kNumber, 0},
        {"0x10", kNumber, 0},
        {"1.2.3", kNumber, 0},
        {"1\n", kNumber, 0},
        {std::string("1\0", 2), kNumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        double microseconds = 42;
        const std::string problem = CheckOffsetText(c.text, microseconds);
        if (c.problem) {
            EXPECT_EQ(problem, c.problem);
            EXPECT_EQ(microseconds, 42);
        } else {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(microseconds, c.microseconds);
            EXPECT_FALSE(std::signbit(microseconds) && microseconds == 0) << "-0";
        }
    }
}

TEST(TimeOffsetDialogRules, FieldTextIsTheShortestThatReadsBackExactly) {
    const struct {
        double microseconds;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-1500.5, "-1500.5"},
        {1e9, "1000000000"},
        {-1e9, "-1000000000"},
        {0.1, "0.1"},
        {1e-5, "0.00001"},
        {1e-7, "1e-07"},
        {-2.5e-300, "-2.5e-300"},
        {123456789.12345679, "123456789.12345679"},
    };
    for (const auto& c : cases) EXPECT_EQ(OffsetFieldText(c.microseconds), c.text);

    // Any offset the list keeps opens the field with a text OK takes back
    // as the very same number.
    std::mt19937_64 random(4711);
    for (int n = 0; n < 2000;) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v) || std::fabs(v) > 1e9) continue;
        ++n;
        const std::string text = OffsetFieldText(v);
        double back = 42;
        ASSERT_EQ(CheckOffsetText(text, back), "") << text;
        EXPECT_EQ(Bits(back), Bits(v == 0 ? 0.0 : v)) << text;
    }
}

TEST(TimeOffsetDialogRules, TheMovieIsNamedByItsFileName) {
    const struct {
        const char *path, *name;
    } cases[] = {
        {"C:\\data\\shot 4711.qmv", "shot 4711.qmv"},
        {"C:/data/cam 2/x.qmv", "x.qmv"},
        {"C:x.qmv", "x.qmv"},
        {"x.qmv", "x.qmv"},
        {"\\\\server\\share\\R&D.qmv", "R&D.qmv"},
        {"C:\\M\xC3\xBCnchen\\\xCE\x94t.qmv", "\xCE\x94t.qmv"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MovieFileName(c.path), c.name) << c.path;
}

}  // namespace
