// The brightness and contrast window's arithmetic: histograms of small
// frames made here, the 0.1 % / 99.9 % points and the automatic window
// taken from them, the limits typed or dragged, the plot's columns and bar
// heights, and counting the frame the viewer shows.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"
#include "dialogs/BrightnessWindow.h"
#include "imaging/Histogram.h"
#include "imaging/PixelMap.h"

namespace {

// A raw frame of `samples` as the reader leaves it: bytes up to 8 bits,
// else 16 bits least significant byte first.
std::vector<uint8_t> RawFrame(const std::vector<uint16_t>& samples, uint16_t depth) {
    std::vector<uint8_t> raw;
    for (uint16_t s : samples) {
        raw.push_back(static_cast<uint8_t>(s));
        if (depth > 8) raw.push_back(static_cast<uint8_t>(s >> 8));
    }
    return raw;
}

// Samples as (value, how many) runs.
std::vector<uint16_t> Runs(std::initializer_list<std::pair<uint16_t, int>> runs) {
    std::vector<uint16_t> samples;
    for (auto [value, n] : runs) samples.insert(samples.end(), n, value);
    return samples;
}

SampleHistogram Count(const std::vector<uint16_t>& samples, uint16_t depth) {
    const std::vector<uint8_t> raw = RawFrame(samples, depth);
    SampleHistogram h;
    // One row; the counting does not care how the samples are laid out.
    h.Count(raw.data(), static_cast<uint32_t>(samples.size()), 1, depth);
    return h;
}

TEST(HistogramTest, CountsEverySampleAtItsValue) {
    const SampleHistogram byte = Count({0, 7, 7, 255, 128, 7}, 8);
    ASSERT_EQ(byte.Entries(), 256u);
    EXPECT_EQ(byte.Total(), 6u);
    EXPECT_EQ(byte.Counts()[7], 3u);
    EXPECT_EQ(byte.Counts()[0], 1u);
    EXPECT_EQ(byte.Counts()[255], 1u);
    EXPECT_EQ(byte.Counts()[128], 1u);

    // 12 bits: both bytes of a sample count; a damaged sample above the
    // depth is counted where it lies.
    const SampleHistogram word = Count({0x0FFF, 0x0100, 0x0001, 0x0100, 0xF123}, 12);
    ASSERT_EQ(word.Entries(), 65536u);
    EXPECT_EQ(word.Total(), 5u);
    EXPECT_EQ(word.Counts()[0x0FFF], 1u);
    EXPECT_EQ(word.Counts()[0x0100], 2u);
    EXPECT_EQ(word.Counts()[0x0001], 1u);
    EXPECT_EQ(word.Counts()[0xF123], 1u);
    EXPECT_EQ(word.Counts()[0x0000], 0u);

    // A frame of a 2-D size counts width x height samples, and counting
    // again starts afresh.
    SampleHistogram h = Count({9, 9, 9, 9, 9, 9}, 8);
    const std::vector<uint8_t> raw = RawFrame({1, 2, 3, 4, 5, 6}, 8);
    h.Count(raw.data(), 3, 2, 8);
    EXPECT_EQ(h.Total(), 6u);
    EXPECT_EQ(h.Counts()[9], 0u);
    for (int v = 1; v <= 6; ++v) EXPECT_EQ(h.Counts()[v], 1u) << v;

    uint32_t value = 0;
    EXPECT_TRUE(h.ValueAtRank(0, value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(h.ValueAtRank(5, value));
    EXPECT_EQ(value, 6u);
    EXPECT_FALSE(h.ValueAtRank(6, value));
    h.Clear();
    EXPECT_EQ(h.Total(), 0u);
    EXPECT_FALSE(h.ValueAtRank(0, value));
}

struct PointCase {
    const char* name;
    std::vector<uint16_t> samples;
    uint16_t depth;
    uint32_t low, high;
};

TEST(HistogramTest, PercentilePointsLeaveOutATenthOfAPercentAtEachEnd) {
    const PointCase cases[] = {
        // 3000 samples: 3 left out at each end, the fourth from each end stays.
        {"8-bit, 3000 samples", Runs({{1, 3}, {2, 1}, {50, 2992}, {250, 1}, {254, 3}}), 8, 2, 250},
        // 1000 samples: one left out at each end.
        {"12-bit, 1000 samples", Runs({{0, 1}, {7, 1}, {2000, 996}, {4000, 1}, {4095, 1}}), 12, 7, 4000},
        // 999 samples: none left out.
        {"8-bit, 999 samples", Runs({{3, 1}, {100, 997}, {200, 1}}), 8, 3, 200},
        {"all equal", Runs({{77, 5000}}), 8, 77, 77},
        {"two values", Runs({{10, 500}, {12, 500}}), 8, 10, 12},
        {"16-bit extremes", Runs({{0, 1}, {65535, 1}}), 16, 0, 65535},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t low = 0, high = 0;
        ASSERT_TRUE(PercentilePoints(Count(c.samples, c.depth), low, high));
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
    uint32_t low = 0, high = 0;
    EXPECT_FALSE(PercentilePoints(SampleHistogram(), low, high));
}

struct AutoCase {
    const char* name;
    std::vector<uint16_t> samples;
    uint16_t depth;
    int32_t pixelMax;
    WindowLimits expected;
};

TEST(BrightnessWindowTest, AutoWindowRunsFromTheLowToTheHighPoint) {
    const AutoCase cases[] = {
        {"8-bit", Runs({{1, 3}, {2, 1}, {50, 2992}, {250, 1}, {254, 3}}), 8, 255, {2, 250}},
        {"12-bit", Runs({{0, 1}, {7, 1}, {2000, 996}, {4000, 1}, {4095, 1}}), 12, 4095, {7, 4000}},
        // Narrower than 7: widened around the middle.
        {"all equal", Runs({{100, 64}}), 8, 255, {97, 104}},
        {"two values", Runs({{10, 32}, {12, 32}}), 8, 255, {8, 15}},
        {"12-bit two values", Runs({{2000, 32}, {2006, 32}}), 12, 4095, {2000, 2007}},
        // ... and then moved inside the range.
        {"all zero", Runs({{0, 64}}), 8, 255, {0, 7}},
        {"all at PixelMax", Runs({{255, 64}}), 8, 255, {248, 255}},
        {"12-bit all at PixelMax", Runs({{4095, 64}}), 12, 4095, {4088, 4095}},
        // Samples above PixelMax (a damaged file) count as PixelMax.
        {"7-bit movie with bytes above 127", Runs({{200, 64}}), 7, 127, {120, 127}},
        {"12-bit movie with words above 4095", Runs({{100, 32}, {60000, 32}}), 12, 4095, {100, 4095}},
        // A range narrower than 7: the window the settings rules allow.
        {"2-bit movie", Runs({{0, 8}, {3, 8}}), 2, 3, {0, 7}},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowLimits w = AutoWindow(Count(c.samples, c.depth), c.pixelMax, {1, 2});
        EXPECT_EQ(w.ImageMin, c.expected.ImageMin);
        EXPECT_EQ(w.ImageMax, c.expected.ImageMax);
        EXPECT_GE(w.ImageMin, 0);
        EXPECT_GE(w.ImageMax - w.ImageMin, 7);
        EXPECT_LE(w.ImageMax, std::max(c.pixelMax, 7));
    }
    // An empty histogram keeps the window.
    EXPECT_EQ(AutoWindow(SampleHistogram(), 255, {30, 40}), (WindowLimits{30, 40}));
}

TEST(BrightnessWindowTest, AutoWindowShowsTheFramesValuesApart) {
    // The points themselves go to black and white.
    WindowLimits w = AutoWindow(Count(Runs({{1, 3}, {2, 1}, {50, 2992}, {250, 1}, {254, 3}}), 8), 255, {});
    EXPECT_EQ(DisplayValue(2, w.ImageMin, w.ImageMax), 0);
    EXPECT_EQ(DisplayValue(250, w.ImageMin, w.ImageMax), 255);
    EXPECT_EQ(DisplayValue(50, w.ImageMin, w.ImageMax), 49);
    // A frame of two close values shows them as two greys, neither black nor
    // white; one of a single value shows it grey.
    w = AutoWindow(Count(Runs({{10, 32}, {12, 32}}), 8), 255, {});
    const int dark = DisplayValue(10, w.ImageMin, w.ImageMax), light = DisplayValue(12, w.ImageMin, w.ImageMax);
    EXPECT_GT(dark, 0);
    EXPECT_LT(light, 255);
    EXPECT_LT(dark, light);
    w = AutoWindow(Count(Runs({{1000, 32}}), 12), 4095, {});
    const int grey = DisplayValue(1000, w.ImageMin, w.ImageMax);
    EXPECT_GT(grey, 0);
    EXPECT_LT(grey, 255);
}

TEST(BrightnessWindowTest, FullRange) {
    EXPECT_EQ(FullRangeWindow(255), (WindowLimits{0, 255}));
    EXPECT_EQ(FullRangeWindow(4095), (WindowLimits{0, 4095}));
    EXPECT_EQ(FullRangeWindow(65535), (WindowLimits{0, 65535}));
    EXPECT_EQ(FullRangeWindow(3), (WindowLimits{0, 7}));
}

struct LimitCase {
    const char* name;
    WindowLimits current;
    int32_t pixelMax;
    int64_t typedMin, typedMax;
    WindowLimits expected;
};

TEST(BrightnessWindowTest, TypedLimitsKeepTheColourBarsRules) {
    const LimitCase cases[] = {
        {"nothing changed", {1000, 3000}, 4095, 1000, 3000, {1000, 3000}},
        // ImageMax alone, as the bar's upper line.
        {"max", {1000, 3000}, 4095, 1000, 2500, {1000, 2500}},
        {"max above PixelMax", {1000, 3000}, 4095, 1000, 9999, {1000, 4095}},
        {"max too close to min", {1000, 3000}, 4095, 1000, 1003, {1000, 1007}},
        {"max below min", {1000, 3000}, 4095, 1000, -5, {1000, 1007}},
        {"max by the min at the top", {4092, 4095}, 4095, 4092, 10, {4092, 4099}},
        // ImageMin alone, as the bar's lower line.
        {"min", {1000, 3000}, 4095, 200, 3000, {200, 3000}},
        {"min negative", {1000, 3000}, 4095, -20, 3000, {0, 3000}},
        {"min too close to max", {1000, 3000}, 4095, 2998, 3000, {2993, 3000}},
        {"min above max", {1000, 3000}, 4095, 5000, 3000, {2993, 3000}},
        {"min by a max of 7", {0, 7}, 255, 3, 7, {0, 7}},
        // Both at once.
        {"both", {1000, 3000}, 4095, 3500, 4000, {3500, 4000}},
        {"both outside the range", {1000, 3000}, 4095, -1, 70000, {0, 4095}},
        {"both too close", {1000, 3000}, 4095, 500, 503, {500, 507}},
        {"both crossed", {1000, 3000}, 4095, 3500, 200, {3500, 3507}},
        {"both too close at the top", {1000, 3000}, 4095, 4093, 4094, {4088, 4095}},
        {"both near 0", {1000, 3000}, 4095, -9, 2, {0, 7}},
        {"2-bit movie, max", {0, 7}, 3, 0, 2, {0, 7}},
        {"2-bit movie, both", {0, 8}, 3, 2, 3, {0, 7}},
        {"beyond 32 bits", {1000, 3000}, INT32_MAX, 5, int64_t{1} << 40, {5, INT32_MAX}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowLimits w = TypedWindow(c.current, c.pixelMax, c.typedMin, c.typedMax);
        EXPECT_EQ(w.ImageMin, c.expected.ImageMin);
        EXPECT_EQ(w.ImageMax, c.expected.ImageMax);
    }
    // The drags set one line by the same rules.
    EXPECT_EQ(WithUpperLimit({1000, 3000}, 4095, 5000), (WindowLimits{1000, 4095}));
    EXPECT_EQ(WithUpperLimit({1000, 3000}, 4095, 999), (WindowLimits{1000, 1007}));
    EXPECT_EQ(WithLowerLimit({1000, 3000}, 2999), (WindowLimits{2993, 3000}));
    EXPECT_EQ(WithLowerLimit({1000, 3000}, -1), (WindowLimits{0, 3000}));
    EXPECT_EQ(WithLowerLimit({0, 7}, 5), (WindowLimits{0, 7}));
}

TEST(BrightnessWindowTest, ParsesTypedNumbers) {
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", true, 0},
        {"4095", true, 4095},
        {"  12 ", true, 12},
        {"+7", true, 7},
        {"-3", true, -3},
        {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"0x10", false, 0},
        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        int64_t value = -12345;
        EXPECT_EQ(ParseLimitText(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -12345);
    }
}

TEST(BrightnessWindowTest, PlotColumnsAndValues) {
    // One column a value, two columns a value, many values a column, and a
    // plot much wider than the range.
    const PlotScale scales[] = {{256, 255}, {512, 255}, {512, 4095}, {300, 4095}, {400, 65535}, {400, 7}, {1, 255}};
    for (const PlotScale& s : scales) {
        SCOPED_TRACE("width " + std::to_string(s.Width) + " PixelMax " + std::to_string(s.PixelMax));
        std::vector<bool> holdsValue(s.Width, false);
        int32_t previous = 0;
        for (int64_t v = 0; v <= s.PixelMax; ++v) {
            const int32_t c = PlotColumn(s, v);
            ASSERT_GE(c, previous);  // values run left to right
            ASSERT_LT(c, s.Width);
            holdsValue[c] = true;
            previous = c;
            // The value of a value's column is the smallest of that column.
            const int32_t back = PlotValue(s, c);
            ASSERT_LE(back, v);
            ASSERT_EQ(PlotColumn(s, back), c);
            if (s.Width > s.PixelMax) {
                ASSERT_EQ(back, v);
            }
        }
        for (int32_t c = 0; c < s.Width; ++c) {
            const int32_t v = PlotValue(s, c);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, s.PixelMax);
            if (holdsValue[c]) {
                ASSERT_EQ(PlotColumn(s, v), c) << c;
            } else {
                // A column between values stands for the next value; the
                // columns right of PixelMax's for PixelMax.
                ASSERT_TRUE(PlotColumn(s, v) > c || v == s.PixelMax) << c;
            }
        }
        EXPECT_EQ(PlotColumn(s, 0), 0);
        EXPECT_EQ(PlotColumn(s, s.PixelMax), int64_t{s.PixelMax} * s.Width / (int64_t{s.PixelMax} + 1));
        EXPECT_EQ(PlotColumn(s, int64_t{s.PixelMax} + 1000), s.Width - 1);
        EXPECT_EQ(PlotColumn(s, -5), 0);
        EXPECT_EQ(PlotValue(s, -3), 0);
        EXPECT_EQ(PlotValue(s, s.Width + 3), PlotValue(s, s.Width - 1));
    }
    EXPECT_EQ(PlotColumn({256, 255}, 77), 77);
    EXPECT_EQ(PlotColumn({512, 4095}, 8), 1);
    EXPECT_EQ(PlotValue({512, 4095}, 1), 8);
    EXPECT_EQ(PlotColumn({512, 255}, 10), 20);
    EXPECT_EQ(PlotValue({512, 255}, 21), 11);  // between 10 and 11: the next value
    EXPECT_EQ(PlotColumn({0, 255}, 10), 0);
    EXPECT_EQ(PlotValue({0, 255}, 10), 0);
}

TEST(BrightnessWindowTest, PlotHeightsLinearAndLog) {
    // Columns of 128 values: 0..127 and 128..255.
    const SampleHistogram h = Count(Runs({{0, 1}, {127, 9}, {200, 100}}), 8);
    std::vector<int32_t> heights;
    std::vector<uint64_t> counts;
    PlotHeights(h, {2, 255}, 100, false, heights, counts);
    EXPECT_EQ(counts, (std::vector<uint64_t>{10, 100}));
    EXPECT_EQ(heights, (std::vector<int32_t>{10, 100}));

    const SampleHistogram spread = Count(Runs({{0, 1}, {1, 10}, {2, 100}, {3, 1000}}), 8);
    PlotHeights(spread, {256, 255}, 100, false, heights, counts);
    EXPECT_EQ(heights[0], 1);  // 0.1 rows: at least one row for a column with samples
    EXPECT_EQ(heights[1], 1);
    EXPECT_EQ(heights[2], 10);
    EXPECT_EQ(heights[3], 100);
    EXPECT_EQ(heights[4], 0);
    PlotHeights(spread, {256, 255}, 100, true, heights, counts);
    EXPECT_EQ(heights[0], 10);  // log 2 / log 1001
    EXPECT_EQ(heights[1], 35);  // log 11 / log 1001
    EXPECT_EQ(heights[2], 67);  // log 101 / log 1001
    EXPECT_EQ(heights[3], 100);
    EXPECT_EQ(heights[200], 0);

    PlotHeights(SampleHistogram(), {256, 255}, 100, true, heights, counts);
    EXPECT_EQ(heights, std::vector<int32_t>(256, 0));
}

TEST(BrightnessWindowTest, PickingUpALine) {
    const struct {
        int32_t x, lower, upper;
        PlotLine expected;
    } cases[] = {
        {50, 10, 200, PlotLine::None}, {13, 10, 200, PlotLine::Lower},  {14, 10, 200, PlotLine::None},
        {7, 10, 200, PlotLine::Lower}, {197, 10, 200, PlotLine::Upper}, {203, 10, 200, PlotLine::Upper},
        {12, 10, 14, PlotLine::Lower}, {13, 10, 14, PlotLine::Upper},   {12, 10, 15, PlotLine::Lower},
        {20, 20, 20, PlotLine::Upper}, {19, 20, 20, PlotLine::Lower},   {22, 20, 20, PlotLine::Upper},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineNear(c.x, c.lower, c.upper), c.expected) << c.x << " " << c.lower << " " << c.upper;
}

class ShownFrameTest : public testsupport::ViewerTest {};

TEST_F(ShownFrameTest, CountsTheFrameOnScreen) {
    SampleHistogram h;
    ShownFrameKey key;
    CountShownFrame(*viewer_, h, key);  // no movie
    EXPECT_FALSE(key.Loaded);
    EXPECT_EQ(h.Total(), 0u);

    host_.canStartPlayback = false;
    // 12-bit frames whose samples are 1000 + the frame's index.
    ASSERT_TRUE(Open(RawMovie("twelve.qmv", 3, 5, 4, 12, 1000)));
    viewer_->StepForward();
    ASSERT_EQ(viewer_->CurFrame, 0);
    CountShownFrame(*viewer_, h, key);
    EXPECT_TRUE(key.Loaded);
    EXPECT_EQ(key.Frame, 0);
    EXPECT_EQ(key.Slot, viewer_->Shown);
    EXPECT_EQ(key, CurrentFrameKey(*viewer_));
    EXPECT_EQ(h.Total(), 20u);
    EXPECT_EQ(h.Counts()[1000], 20u);

    viewer_->StepForward();
    const ShownFrameKey before = key;
    EXPECT_FALSE(CurrentFrameKey(*viewer_) == before);
    EXPECT_TRUE(CurrentFrameKey(*viewer_).SameMovie(before));
    CountShownFrame(*viewer_, h, key);
    EXPECT_EQ(key.Frame, 1);
    EXPECT_EQ(h.Counts()[1001], 20u);
    EXPECT_EQ(h.Counts()[1000], 0u);

    // Another movie is another key, even at the same frame and slot.
    ASSERT_TRUE(Open(RawMovie("eight.qmv", 3, 5, 4, 8, 30)));
    viewer_->StepForward();
    EXPECT_FALSE(CurrentFrameKey(*viewer_).SameMovie(before));
    CountShownFrame(*viewer_, h, key);
    EXPECT_EQ(h.Entries(), 256u);
    EXPECT_EQ(h.Counts()[30], 20u);
}

TEST_F(ShownFrameTest, ColourMoviesCountTheirMosaicSamples) {
    host_.canStartPlayback = false;
    QmvHeader header = qmvwriter::MakeHeader(4, 2, 12);
    header.Colour = 2;  // Bayer
    const std::vector<uint16_t> mosaic = {100, 200, 100, 200, 300, 400, 300, 4000};
    ASSERT_TRUE(Open(Write("bayer.qmv", qmvwriter::BuildMovie(header, {{0.0, qmvwriter::RawPayload(mosaic, 12)}}))));
    ASSERT_TRUE(viewer_->HasFrame());
    SampleHistogram h;
    ShownFrameKey key;
    CountShownFrame(*viewer_, h, key);
    EXPECT_EQ(key.Colour, 2);
    EXPECT_EQ(h.Total(), 8u);
    EXPECT_EQ(h.Counts()[100], 2u);
    EXPECT_EQ(h.Counts()[200], 2u);
    EXPECT_EQ(h.Counts()[300], 2u);
    EXPECT_EQ(h.Counts()[400], 1u);
    EXPECT_EQ(h.Counts()[4000], 1u);
}

}  // namespace
