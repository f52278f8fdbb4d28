// The brightness and contrast commands: steps, clamps, when nothing
// changes, and stored limits far outside the usual window.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imaging/IntensityWindow.h"

namespace {

enum Command { IncBright, DecBright, IncContrast, DecContrast };

struct Case {
    Command command;
    int32_t pixelMax, imageMax, imageMin;
    bool changed;
    int32_t newMax, newMin;
};

bool Run(Command command, ViewerSettingsRecord& s) {
    switch (command) {
        case IncBright:
            return IncreaseBrightness(s);
        case DecBright:
            return DecreaseBrightness(s);
        case IncContrast:
            return IncreaseContrast(s);
        case DecContrast:
            return DecreaseContrast(s);
    }
    return false;
}

void Check(const Case& c) {
    static const char* names[] = {"IncreaseBrightness", "DecreaseBrightness", "IncreaseContrast", "DecreaseContrast"};
    SCOPED_TRACE(std::string(names[c.command]) + " PixelMax " + std::to_string(c.pixelMax) + " ImageMax " +
                 std::to_string(c.imageMax) + " ImageMin " + std::to_string(c.imageMin));
    ViewerSettingsRecord s;
    s.PixelMax = c.pixelMax;
    s.ImageMax = c.imageMax;
    s.ImageMin = c.imageMin;
    EXPECT_EQ(Run(c.command, s), c.changed);
    EXPECT_EQ(s.ImageMax, c.newMax);
    EXPECT_EQ(s.ImageMin, c.newMin);
    EXPECT_EQ(s.PixelMax, c.pixelMax);
}

TEST(IntensityWindow, Commands) {
    const Case cases[] = {
        // Brighter: both limits down by PixelMax / 100; ImageMax stops at 7, ImageMin at 0.
        {IncBright, 255, 10, 2, true, 8, 0},
        {IncBright, 255, 8, 0, true, 7, 0},
        {IncBright, 255, 7, 0, false, 7, 0},
        {IncBright, 255, 200, 100, true, 198, 98},
        {IncBright, 65535, 700, 100, true, 45, 0},
        {IncBright, 65535, 600, 590, true, 7, 0},
        {IncBright, 4095, 4095, 4000, true, 4055, 3960},
        // The step is at least 1, and only whole hundredths of PixelMax count.
        {IncBright, 7, 9, 1, true, 8, 0},
        {IncBright, 99, 50, 20, true, 49, 19},
        {IncBright, 199, 50, 20, true, 49, 19},
        {IncBright, 200, 50, 20, true, 48, 18},
        // Darker: both limits up; ImageMax stops at PixelMax.
        {DecBright, 4095, 4090, 100, true, 4095, 105},
        {DecBright, 4095, 4080, 4000, true, 4095, 4015},
        {DecBright, 4095, 1000, 0, true, 1040, 40},
        {DecBright, 4095, 4095, 100, false, 4095, 100},
        {DecBright, 255, 300, 100, false, 300, 100},
        // More contrast: ImageMin up, not above ImageMax - 7.
        {IncContrast, 65535, 1000, 500, true, 1000, 993},
        {IncContrast, 255, 200, 100, true, 200, 102},
        {IncContrast, 255, 108, 100, true, 108, 101},
        {IncContrast, 255, 107, 100, false, 107, 100},
        // Less contrast: ImageMin down, not below 0.
        {DecContrast, 4095, 4095, 3, true, 4095, 0},
        {DecContrast, 4095, 4095, 0, false, 4095, 0},
        {DecContrast, 4095, 4095, 100, true, 4095, 60},
        {DecContrast, 255, 255, 1, true, 255, 0},
    };
    for (const Case& c : cases) Check(c);
}

TEST(IntensityWindow, RepeatedBrightnessStopsAtTheBottom) {
    ViewerSettingsRecord s;
    s.PixelMax = 255;
    s.ImageMax = 10;
    s.ImageMin = 2;
    const int32_t expected[][2] = {{8, 0}, {7, 0}};
    for (const auto& e : expected) {
        EXPECT_TRUE(IncreaseBrightness(s));
        EXPECT_EQ(s.ImageMax, e[0]);
        EXPECT_EQ(s.ImageMin, e[1]);
    }
    EXPECT_FALSE(IncreaseBrightness(s));
    EXPECT_EQ(s.ImageMax, 7);
}

// Stored values no command makes (a hand-edited registry): the rules apply
// as written, results outside 32 bits are held at the nearest end, and the
// sanitized build checks that nothing overflows on the way.
TEST(IntensityWindow, ExtremeStoredLimits) {
    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    constexpr int32_t kStep = 21474836;  // INT32_MAX / 100
    const Case cases[] = {
        {IncBright, kMax, kMax, kMin, true, kMax - kStep, 0},
        {IncBright, kMax, kMax, kMax, true, kMax - kStep, kMax - kStep},
        {IncBright, kMin, 10, 2, true, 9, 1},  // negative PixelMax: step 1
        {IncBright, 255, kMin, 0, false, kMin, 0},
        {DecBright, kMax, kMax - 1, kMax, true, kMax, kMax},
        {DecBright, kMax, kMin, kMin, true, kMin + kStep, kMin + kStep},
        {DecBright, 255, kMin, kMax, true, kMin + 2, kMax},
        {DecBright, kMin, 10, 2, false, 10, 2},
        {IncContrast, kMax, kMax, kMin, true, kMax, kMin + kStep},
        {IncContrast, kMax, kMax, kMax - 8, true, kMax, kMax - 7},
        {IncContrast, kMax, kMin, kMax, false, kMin, kMax},
        {IncContrast, 255, kMin, kMin, false, kMin, kMin},
        {DecContrast, kMax, kMax, kMax, true, kMax, kMax - kStep},
        {DecContrast, kMax, 0, kMin, false, 0, kMin},
        {DecContrast, kMin, 0, kMax, true, 0, kMax - 1},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
