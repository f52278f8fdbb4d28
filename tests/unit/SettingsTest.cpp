/*
 * Checks how viewer settings and window state are loaded, saved and clamped, using an in-memory
 * store in place of a real one. Tests put raw values or whole records into a store, run the load
 * or save functions, then compare the record's fields or the stored bytes. Loading treats each
 * value on its own: one that is missing, out of range or of the wrong size gives way to its
 * default, and limits that depend on each other are adjusted afterwards. Stores and records are
 * local to a test or to one table row, so the order of tests does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MemoryStore.h"
#include "base/Settings.h"

namespace {

using testsupport::MemoryStore;

// Member order matters here: the tables below fill this by position, as pixelMax, imageMax,
// imageMin.
struct Limits {
    int32_t pixelMax, imageMax, imageMin;
};

Limits Read(const ViewerSettingsRecord& s) {
    return {s.PixelMax, s.ImageMax, s.ImageMin};
}

// The record starts with a Rate of 7 and an old file name, so the expected defaults can come only
// from the load. A load that merely skipped a missing key would leave the stale values and fail.
TEST(Settings, DefaultsWithoutKey) {
    MemoryStore store;
    store.keyExists = false;
    ViewerSettingsRecord s;
    s.Rate = 7;
    std::strcpy(s.ImageFile, "old");
    LoadSettings(s, store);
    EXPECT_EQ(s.Rate, 100);
    EXPECT_EQ(s.Background, 0x808000);
    EXPECT_EQ(s.Zoom, 0);
    EXPECT_EQ(s.PixelMax, 255);
    EXPECT_EQ(s.ImageMax, 255);
    EXPECT_EQ(s.ImageMin, 0);
    EXPECT_EQ(s.ColMap, 0);
    EXPECT_STREQ(s.ImageFile, "");
    EXPECT_STREQ(s.OutputDir, "");

    WindowRect rect{1, 2, 3, 4};
    uint32_t mode = 0;
    LoadWindowState(rect, mode, store);
    EXPECT_EQ(mode, 7u);
    // Or-ing the four fields gives 0 only if every one of them is 0, so one check covers the whole
    // rectangle.
    EXPECT_EQ(rect.Left | rect.Top | rect.Width | rect.Height, 0);
}

// Each stored value either replaces the default or is ignored.
TEST(Settings, AcceptedRanges) {
    struct Case {
        const char* name;
        int32_t stored;
        bool accepted;
    } cases[] = {
        {"Rate", 0, true},
        {"Rate", -1, false},
        {"Rate", 5000, true},
        {"Zoom", 15, true},
        {"Zoom", 16, false},
        {"Zoom", -1, false},
        {"ColMap", 3, true},
        {"ColMap", 4, false},
        {"ColMap", -1, false},
        {"PixelMax", 6, false},
        {"PixelMax", 7, true},
        {"ImageMax", 6, false},
        {"ImageMax", 200, true},
        {"ImageMin", -1, false},
        {"ImageMin", 100, true},
        {"Background", -1, true},
        {"Background", 0x0000FF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        MemoryStore store;
        // One value is stored per row, so the others load as defaults. That keeps the later clamps
        // away from the value under test: an ImageMin of 100 stays well below the default ImageMax
        // of 255.
        store.PutNumber(c.name, c.stored);
        ViewerSettingsRecord s;
        LoadSettings(s, store);
        const std::map<std::string, int32_t> got = {
            {"Rate", s.Rate},         {"Zoom", s.Zoom},         {"ColMap", s.ColMap},        {"PixelMax", s.PixelMax},
            {"ImageMax", s.ImageMax}, {"ImageMin", s.ImageMin}, {"Background", s.Background}};
        const std::map<std::string, int32_t> defaults = {{"Rate", 100},           {"Zoom", 0},       {"ColMap", 0},
                                                         {"PixelMax", 255},       {"ImageMax", 255}, {"ImageMin", 0},
                                                         {"Background", 0x808000}};
        // A refused value falls back to its default and is not clamped to the nearest bound: a
        // Zoom of 16 gives 0, not 15, and a PixelMax of 6 gives 255, not 7.
        EXPECT_EQ(got.at(c.name), c.accepted ? c.stored : defaults.at(c.name));
    }
}

// The numbers themselves would be acceptable (50 for Rate, 3 for Zoom), so the size alone must
// cause the refusal. Both directions are covered: 2 bytes where 4 are expected, and 8 bytes whose
// first half would read as a valid 3. The window gets 12 bytes, three of its four fields, and must
// not be filled in part.
TEST(Settings, ValuesOfAnotherSizeAreIgnored) {
    MemoryStore store;
    const uint16_t shortRate = 50;
    store.Set("Rate", SettingsStore::Type::Binary, &shortRate, 2);
    const int32_t longZoom[2] = {3, 0};
    store.Set("Zoom", SettingsStore::Type::Binary, longZoom, 8);
    const int32_t window[3] = {10, 20, 30};
    store.Set("Window", SettingsStore::Type::Binary, window, 12);
    const int16_t mode = 3;
    store.Set("ViewMode", SettingsStore::Type::Binary, &mode, 2);
    ViewerSettingsRecord s;
    LoadSettings(s, store);
    EXPECT_EQ(s.Rate, 100);
    EXPECT_EQ(s.Zoom, 0);
    WindowRect rect;
    uint32_t viewMode = 0;
    LoadWindowState(rect, viewMode, store);
    EXPECT_EQ(rect.Width, 0);
    EXPECT_EQ(viewMode, 7u);
}

// After a load, ImageMax is at most PixelMax and ImageMin at most ImageMax - 7. Each stored number
// here is acceptable alone; it is the combination that needs adjusting. With 255, 10, 5 the window
// would be 5 wide, so ImageMin drops to 10 - 7 = 3.
TEST(Settings, InvariantAfterLoad) {
    struct Case {
        Limits stored, expected;
    } cases[] = {
        {{100, 255, 0}, {100, 100, 0}},  // ImageMax lowered to PixelMax
        {{255, 10, 5}, {255, 10, 3}},    // minimum width of 7
        {{255, 7, 0}, {255, 7, 0}},
        {{65535, 65535, 65535}, {65535, 65535, 65528}},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        store.PutNumber("PixelMax", c.stored.pixelMax);
        store.PutNumber("ImageMax", c.stored.imageMax);
        store.PutNumber("ImageMin", c.stored.imageMin);
        ViewerSettingsRecord s;
        LoadSettings(s, store);
        const Limits got = Read(s);
        EXPECT_EQ(got.pixelMax, c.expected.pixelMax);
        EXPECT_EQ(got.imageMax, c.expected.imageMax);
        EXPECT_EQ(got.imageMin, c.expected.imageMin);
    }
}

// Limits scale by new PixelMax over old, rounded down, and are then clamped. From 255 to 12 bits,
// 100 becomes 100 * 4095 / 255 = 1605. From 4095 to 8 bits, 4090 becomes 254, which the minimum
// width of 7 lowers to 248. An old PixelMax of 0 or less gives no usable ratio, so the limits keep
// their numbers and are only clamped.
TEST(Settings, RescaleIntensityLimits) {
    struct Case {
        Limits before;
        unsigned depth;
        Limits after;
    } cases[] = {
        {{255, 255, 100}, 12, {4095, 4095, 1605}},
        {{4095, 4095, 4090}, 8, {255, 255, 248}},
        {{65535, 65535, 0}, 16, {65535, 65535, 0}},  // no overflow of 65535 * 65535
        {{65535, 65535, 65535}, 16, {65535, 65535, 65528}},
        {{255, 128, 64}, 8, {255, 128, 64}},  // same depth: clamps only
        {{255, 255, 0}, 1, {1, 7, 0}},        // floor of 7 above a 1-bit range
        {{255, 255, 0}, 0, {1, 7, 0}},        // depth brought into 1..16
        {{255, 255, 0}, 40, {65535, 65535, 0}},
        {{0, 200, 100}, 8, {255, 200, 100}},  // old PixelMax 0: no division
        {{-3, 200, 100}, 12, {4095, 200, 100}},
        {{7, INT32_MAX, INT32_MAX - 1}, 16, {65535, 65535, 65528}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.pixelMax << "/" << c.before.imageMax << "/" << c.before.imageMin
                                        << " to depth " << c.depth);
        ViewerSettingsRecord s;
        s.PixelMax = c.before.pixelMax;
        s.ImageMax = c.before.imageMax;
        s.ImageMin = c.before.imageMin;
        // In the last row INT32_MAX * 65535 needs more than 32 bits before the division by 7. The
        // result is then cut to 65535, and ImageMin is measured against that lowered ImageMax,
        // giving 65528.
        RescaleIntensityLimits(c.depth, s);
        const Limits got = Read(s);
        EXPECT_EQ(got.pixelMax, c.after.pixelMax);
        EXPECT_EQ(got.imageMax, c.after.imageMax);
        EXPECT_EQ(got.imageMin, c.after.imageMin);
    }
}

// The limits are chosen to satisfy the load's own rules (3000 is below 4095, 12 is below 3000 -
// 7), so nothing is adjusted on the way back and a difference means a value was lost.
TEST(Settings, SaveAndLoadRoundTrip) {
    MemoryStore store;
    ViewerSettingsRecord out;
    out.Rate = 250;
    out.Background = 0x123456;
    out.Zoom = 9;
    out.PixelMax = 4095;
    out.ImageMax = 3000;
    out.ImageMin = 12;
    out.ColMap = 3;
    const std::string longPath = "C:\\" + std::string(252, 'p');  // exactly 255 characters
    CopyText(out.ImageFile, longPath.c_str());
    CopyText(out.OutputDir, "D:\\exports\\");
    SaveSettings(out, store);
    // The terminating zero is stored with the text: 255 characters take 256 bytes.
    EXPECT_EQ(store.values.at("ImageFile").size(), 256u);
    EXPECT_EQ(store.values.at("Rate").size(), 4u);

    ViewerSettingsRecord in;
    LoadSettings(in, store);
    EXPECT_EQ(in.Rate, 250);
    EXPECT_EQ(in.Background, 0x123456);
    EXPECT_EQ(in.Zoom, 9);
    EXPECT_EQ(in.PixelMax, 4095);
    EXPECT_EQ(in.ImageMax, 3000);
    EXPECT_EQ(in.ImageMin, 12);
    EXPECT_EQ(in.ColMap, 3);
    EXPECT_EQ(std::string(in.ImageFile), longPath);
    EXPECT_STREQ(in.OutputDir, "D:\\exports\\");
}

// The scales below 1:1 and fitting to the window live in values of their
// own: settings without them start as before, and "Zoom" keeps its steps.
TEST(Settings, ShrinkAndFitValues) {
    struct Case {
        const char* what;
        std::map<std::string, int32_t> stored;
        int32_t zoom, shrink, fit;
    } cases[] = {
        {"an older build's settings", {{"Zoom", 4}}, 4, 1, 0},
        {"nothing stored", {}, 0, 1, 0},
        {"1:3", {{"Zoom", 0}, {"Shrink", 3}}, 0, 3, 0},
        {"1:64", {{"Shrink", 64}}, 0, 64, 0},
        {"1:65", {{"Shrink", 65}}, 0, 1, 0},
        {"shrink 0", {{"Shrink", 0}}, 0, 1, 0},
        {"shrink -2", {{"Shrink", -2}}, 0, 1, 0},
        // An older build zoomed in since the shrunk scale was saved.
        {"zoom 5 after 1:3", {{"Zoom", 5}, {"Shrink", 3}}, 5, 1, 0},
        {"fit", {{"Zoom", 0}, {"Shrink", 4}, {"FitWindow", 1}}, 0, 4, 1},
        {"fit 2", {{"FitWindow", 2}}, 0, 1, 0},
        {"fit -1", {{"FitWindow", -1}}, 0, 1, 0},
        {"zoom -1 stays refused", {{"Zoom", -1}, {"Shrink", 2}}, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore store;
        for (const auto& [name, value] : c.stored) store.PutNumber(name.c_str(), value);
        ViewerSettingsRecord s;
        // Neither starting value is a default, so rows that store nothing show that the load
        // resets them.
        s.Shrink = 9;
        s.FitWindow = 1;
        LoadSettings(s, store);
        EXPECT_EQ(s.Zoom, c.zoom);
        EXPECT_EQ(s.Shrink, c.shrink);
        EXPECT_EQ(s.FitWindow, c.fit);
    }

    MemoryStore store;
    ViewerSettingsRecord out;
    out.Shrink = 5;
    out.FitWindow = 1;
    SaveSettings(out, store);
    // What a build that reads only "Zoom" sees: 1:1.
    EXPECT_EQ(store.values.at("Zoom"), std::vector<uint8_t>({0, 0, 0, 0}));
    // Numbers are stored as four bytes, lowest first, so 5 becomes 5, 0, 0, 0.
    EXPECT_EQ(store.values.at("Shrink"), std::vector<uint8_t>({5, 0, 0, 0}));
    EXPECT_EQ(store.values.at("FitWindow"), std::vector<uint8_t>({1, 0, 0, 0}));
    EXPECT_EQ(store.types.at("Shrink"), SettingsStore::Type::Binary);
    ViewerSettingsRecord in;
    LoadSettings(in, store);
    EXPECT_EQ(in.Shrink, 5);
    EXPECT_EQ(in.FitWindow, 1);
}

// Keeping the set speed lives in a value of its own, off unless stored as
// 1: an older build's settings play every frame as they always did.
TEST(Settings, KeepSpeedValue) {
    struct Case {
        const char* what;
        std::map<std::string, int32_t> stored;
        int32_t keep;
    } cases[] = {
        {"an older build's settings", {{"Rate", 300}}, 0},
        {"on", {{"KeepSpeed", 1}}, 1},
        {"off", {{"KeepSpeed", 0}}, 0},
        {"2", {{"KeepSpeed", 2}}, 0},
        {"-1", {{"KeepSpeed", -1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore store;
        for (const auto& [name, value] : c.stored) store.PutNumber(name.c_str(), value);
        ViewerSettingsRecord s;
        // Starts switched on, so an expected 0 has to come from the load.
        s.KeepSpeed = 1;
        LoadSettings(s, store);
        EXPECT_EQ(s.KeepSpeed, c.keep);
    }
    for (const int32_t keep : {1, 0}) {
        MemoryStore store;
        ViewerSettingsRecord out;
        out.KeepSpeed = keep;
        SaveSettings(out, store);
        EXPECT_EQ(store.values.at("KeepSpeed"), std::vector<uint8_t>({static_cast<uint8_t>(keep), 0, 0, 0}));
        EXPECT_EQ(store.types.at("KeepSpeed"), SettingsStore::Type::Binary);
        ViewerSettingsRecord in;
        // Starts as the opposite of the saved value, so a load that left the field alone would
        // fail for both 1 and 0.
        in.KeepSpeed = 1 - keep;
        LoadSettings(in, store);
        EXPECT_EQ(in.KeepSpeed, keep);
    }
}

TEST(Settings, TextsAreCutTo255Characters) {
    MemoryStore store;
    const std::string full(256, 'x');  // no terminating zero within 256 bytes
    // All 256 bytes are text, so the last one has to give way to the terminating zero.
    store.Set("ImageFile", SettingsStore::Type::String, full.data(), 256);
    store.Set("OutputDir", SettingsStore::Type::String, "C:\\out", 7);
    ViewerSettingsRecord s;
    LoadSettings(s, store);
    EXPECT_EQ(std::string(s.ImageFile), std::string(255, 'x'));
    EXPECT_STREQ(s.OutputDir, "C:\\out");

    // A UTF-8 text whose 256th byte ends a two-byte character loses that
    // character whole.
    std::string greek = "xx";
    // Two single bytes and 127 two-byte characters make 2 + 254 = 256 bytes. Cutting at 255 would
    // leave the first byte of the last character on its own, so the cut moves back to 254.
    for (int i = 0; i < 127; ++i) greek += "\xCE\x94";
    ASSERT_EQ(greek.size(), 256u);
    store.Set("ImageFile", SettingsStore::Type::String, greek.data(), 256);
    LoadSettings(s, store);
    EXPECT_EQ(std::string(s.ImageFile), greek.substr(0, 254));

    // Longer than the buffer: ignored.
    MemoryStore tooLong;
    const std::string big(300, 'y');
    tooLong.Set("ImageFile", SettingsStore::Type::String, big.data(), 300);
    LoadSettings(s, tooLong);
    // The record still held the Greek text from the load before, so an empty string shows that a
    // refused text resets the field.
    EXPECT_STREQ(s.ImageFile, "");
}

// Bit 0x100 marks a maximised window and is set from the flag alone: 0x107 with the window not
// maximised is saved as 7. Stray high bits are dropped, as 0xFFFF0005 becomes 5.
TEST(Settings, WindowStateAtExit) {
    struct Case {
        uint32_t mode;
        bool maximised;
        uint32_t saved;
        bool windowWritten;
    } cases[] = {
        {7, false, 7, true},     {0x107, false, 7, true},   {0xFFFF0005, false, 5, true},
        {7, true, 0x107, false}, {0x2, true, 0x102, false},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        const uint32_t mode = ViewModeForExit(c.mode, c.maximised);
        EXPECT_EQ(mode, c.saved);
        SaveWindowState({10, 20, 640, 480}, mode, store);
        // A maximised window's rectangle is not written, only its mode, so the rectangle is
        // compared below just for rows where it was saved.
        EXPECT_EQ(store.values.count("Window") == 1, c.windowWritten);
        WindowRect rect;
        uint32_t viewMode = 0;
        LoadWindowState(rect, viewMode, store);
        EXPECT_EQ(viewMode, c.saved);
        if (c.windowWritten) {
            EXPECT_EQ(rect.Left, 10);
            EXPECT_EQ(rect.Top, 20);
            EXPECT_EQ(rect.Width, 640);
            EXPECT_EQ(rect.Height, 480);
        }
    }
}

// Saving to a store that refuses writing must do nothing at all: no values, and no close for a key
// that was not opened.
TEST(Settings, NothingWrittenWithoutWritableKey) {
    MemoryStore store;
    store.writable = false;
    ViewerSettingsRecord s;
    SaveSettings(s, store);
    SaveWindowState({1, 2, 3, 4}, 7, store);
    EXPECT_TRUE(store.values.empty());
    EXPECT_EQ(store.closes, 0);
}

}  // namespace
