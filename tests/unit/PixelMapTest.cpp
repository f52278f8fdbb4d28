// Intensity mapping: the display value of each sample, the row order and
// padding of the display image, and the look-up table behind it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "imaging/BitmapInfo.h"
#include "imaging/PixelMap.h"

namespace {

constexpr uint8_t kUntouched = 0xAB;

// The display value worked out in floating point straight from the rule:
// 255 above hi, 0 at or below lo, else (v - lo) * 255 / (hi - lo) rounded
// half up. Doubles hold every quantity here exactly enough: the quotient is
// at most 255 and differs from a rounding boundary by at least 1 / (2 (hi - lo)),
// far above its rounding error.
int Reference(uint32_t v, int32_t lo, int32_t hi) {
    if (double(v) > hi) return 255;
    if (double(v) <= lo) return 0;
    return static_cast<int>(std::floor((double(v) - lo) * 255.0 / (double(hi) - lo) + 0.5));
}

// A raw frame as the movie stores it: one byte per sample up to 8 bits,
// else two, least significant first.
std::vector<uint8_t> RawFrame(const std::vector<uint32_t>& samples, uint16_t depth) {
    std::vector<uint8_t> raw;
    for (uint32_t s : samples) {
        raw.push_back(static_cast<uint8_t>(s));
        if (depth > 8) raw.push_back(static_cast<uint8_t>(s >> 8));
    }
    return raw;
}

// Maps one row of samples and returns its display values.
std::vector<int> MapRowOf(const std::vector<uint32_t>& samples, uint16_t depth, int32_t lo, int32_t hi) {
    const auto width = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> mapped(MappedStrideFor(width), kUntouched);
    IntensityTable table;
    EXPECT_TRUE(MapIntensity(RawFrame(samples, depth).data(), width, 1, depth, lo, hi, mapped.data(),
                             MappedStrideFor(width), table));
    return std::vector<int>(mapped.begin(), mapped.begin() + width);
}

std::string Describe(int32_t lo, int32_t hi, uint16_t depth) {
    return "lo " + std::to_string(lo) + " hi " + std::to_string(hi) + " depth " + std::to_string(depth);
}

TEST(PixelMap, DisplayValuesOfKnownSamples) {
    struct Case {
        int32_t lo, hi;
        uint32_t v;
        int expected;
    } cases[] = {
        {100, 107, 0, 0},     {100, 107, 99, 0},    {100, 107, 100, 0},   {100, 107, 101, 36},  {100, 107, 102, 73},
        {100, 107, 104, 146}, {100, 107, 106, 219}, {100, 107, 107, 255}, {100, 107, 108, 255}, {100, 107, 255, 255},
        {0, 4095, 8, 0},      {0, 4095, 9, 1},      {0, 4095, 2048, 128}, {0, 4095, 4095, 255}, {0, 4095, 65535, 255},
        {0, 2, 1, 128},       {0, 510, 1, 1},       {0, 510, 3, 2},       {0, 1020, 2, 1},      {0, 1020, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.lo, c.hi, 16) + " v " + std::to_string(c.v));
        EXPECT_EQ(DisplayValue(c.v, c.lo, c.hi), c.expected);
        EXPECT_EQ(MapRowOf({c.v}, 16, c.lo, c.hi)[0], c.expected);
        if (c.v < 256) {
            EXPECT_EQ(MapRowOf({c.v}, 8, c.lo, c.hi)[0], c.expected);
        }
    }
}

TEST(PixelMap, EightBitFullWindowIsIdentity) {
    std::vector<uint32_t> all(256);
    for (uint32_t v = 0; v < 256; ++v) all[v] = v;
    const std::vector<int> mapped = MapRowOf(all, 8, 0, 255);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(mapped[v], v) << "v " << v;
}

// Limits that no operation of the viewer makes, but a damaged setting
// might: the rule still decides every sample, and crossed limits give a
// threshold at hi.
TEST(PixelMap, CrossedAndOutlyingLimits) {
    struct Case {
        int32_t lo, hi;
        uint32_t v;
        int expected;
    } cases[] = {
        {200, 100, 100, 0},
        {200, 100, 101, 255},
        {200, 100, 250, 255},
        {50, 50, 50, 0},
        {50, 50, 51, 255},
        {INT32_MAX, INT32_MIN, 0, 255},
        {INT32_MAX, INT32_MIN, 65535, 255},
        {-5, -1, 0, 255},
        {INT32_MIN, INT32_MAX, 0, 128},
        {INT32_MIN, INT32_MAX, 65535, 128},
        {INT32_MIN, -1, 0, 255},
        {-65535, 65535, 0, 128},
        {-65535, 65535, 65535, 255},
        {70000, 80000, 65535, 0},
        {65535, INT32_MAX, 65535, 0},
        {0, INT32_MAX, 65535, 0},
        {-1, 0, 0, 255},
        {0, 1, 1, 255},
        {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.lo, c.hi, 16) + " v " + std::to_string(c.v));
        EXPECT_EQ(DisplayValue(c.v, c.lo, c.hi), c.expected);
        EXPECT_EQ(MapRowOf({c.v}, 16, c.lo, c.hi)[0], c.expected);
    }
}

// Every entry of the table, for ordinary windows and for the extremes.
TEST(PixelMap, TableMatchesReferenceEverywhere) {
    struct Window {
        int32_t lo, hi;
    } windows[] = {
        {0, 255},
        {100, 107},
        {0, 7},
        {0, 4095},
        {4088, 4095},
        {1000, 50000},
        {0, 65535},
        {65528, 65535},
        {0, 65536},
        {-1000, 70000},
        {-1, 0},
        {0, 1},
        {12345, 12346},
        {INT32_MIN, INT32_MAX},
        {INT32_MIN + 1, INT32_MAX},
        {INT32_MIN, -1},
        {-5, -1},
        {65534, INT32_MAX},
        {70000, 80000},
        {200, 100},
        {300, 300},
        {INT32_MAX, INT32_MIN},
        {0, 2},
        {3, 513},
        {-65536, 65536},
        {255, 256},
        {-255, 255},
    };
    IntensityTable table;
    for (const Window& w : windows) {
        for (uint16_t depth : {8, 16}) {
            SCOPED_TRACE(Describe(w.lo, w.hi, depth));
            ASSERT_TRUE(table.Prepare(w.lo, w.hi, depth));
            const uint32_t entries = depth <= 8 ? 256 : 65536;
            int wrong = 0;
            for (uint32_t v = 0; v < entries; ++v) {
                if (table.Values()[v] != Reference(v, w.lo, w.hi) && ++wrong <= 5)
                    ADD_FAILURE() << "v " << v << ": " << int(table.Values()[v]) << ", expected "
                                  << Reference(v, w.lo, w.hi);
            }
        }
    }
}

// Random frames of random widths, compared sample by sample with the rule;
// deeper-than-depth bits (a damaged frame) included.
TEST(PixelMap, RandomFramesMatchReference) {
    struct Window {
        int32_t lo, hi;
        uint16_t depth;
        uint32_t sampleMask;
    } windows[] = {
        {0, 255, 8, 0xFF},      {17, 29, 8, 0xFF},          {3, 2000, 12, 0xFFF},         {100, 4000, 12, 0xFFFF},
        {0, 65535, 16, 0xFFFF}, {30000, 30007, 16, 0xFFFF}, {-70000, 900000, 16, 0xFFFF}, {1, 127, 7, 0xFF},
        {500, 600, 10, 0xFFFF},
    };
    std::mt19937 random(12345);
    IntensityTable table;
    for (const Window& w : windows) {
        const uint32_t width = 1 + random() % 37, height = 1 + random() % 9;
        const uint32_t stride = MappedStrideFor(width);
        SCOPED_TRACE(Describe(w.lo, w.hi, w.depth) + " " + std::to_string(width) + "x" + std::to_string(height));
        std::vector<uint32_t> samples(size_t{width} * height);
        for (uint32_t& s : samples) s = random() & w.sampleMask;
        std::vector<uint8_t> mapped(size_t{stride} * height, kUntouched);
        ASSERT_TRUE(MapIntensity(RawFrame(samples, w.depth).data(), width, height, w.depth, w.lo, w.hi, mapped.data(),
                                 stride, table));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(mapped[size_t{height - 1 - y} * stride + x],
                          Reference(samples[size_t{y} * width + x], w.lo, w.hi))
                    << "x " << x << " y " << y;
    }
}

// Raw row y lands in display row height - 1 - y; the bytes between width
// and stride keep what they held.
TEST(PixelMap, RowsBottomUpAndPaddingUntouched) {
    constexpr uint32_t width = 10, height = 3, stride = 12;
    ASSERT_EQ(MappedStrideFor(width), stride);
    for (uint16_t depth : {8, 16}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        std::vector<uint32_t> samples(width * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) samples[y * width + x] = 10 * y + x;
        std::vector<uint8_t> mapped(stride * height, kUntouched);
        IntensityTable table;
        // Window 0..255: each display value equals its sample.
        ASSERT_TRUE(
            MapIntensity(RawFrame(samples, depth).data(), width, height, depth, 0, 255, mapped.data(), stride, table));
        for (uint32_t r = 0; r < height; ++r) {
            const uint32_t rawRow = height - 1 - r;
            for (uint32_t x = 0; x < width; ++x) EXPECT_EQ(mapped[r * stride + x], 10 * rawRow + x);
            EXPECT_EQ(mapped[r * stride + 10], kUntouched) << "row " << r;
            EXPECT_EQ(mapped[r * stride + 11], kUntouched) << "row " << r;
        }
    }
}

TEST(PixelMap, EmptyFrameWritesNothing) {
    std::vector<uint8_t> mapped(16, kUntouched);
    const uint8_t raw[2] = {200, 0};
    IntensityTable table;
    EXPECT_TRUE(MapIntensity(raw, 0, 4, 16, 0, 100, mapped.data(), 4, table));
    EXPECT_TRUE(MapIntensity(raw, 1, 0, 16, 0, 100, mapped.data(), 4, table));
    for (uint8_t b : mapped) EXPECT_EQ(b, kUntouched);
}

// The table is rebuilt when the limits or the sample width need it, and
// only then; its storage stays where it is once large enough.
TEST(PixelMap, TableIsReusedUntilLimitsChange) {
    IntensityTable table;
    ASSERT_TRUE(table.Prepare(0, 1000, 16));
    const uint8_t* storage = table.Values();
    EXPECT_EQ(table.Builds(), 1u);

    std::vector<uint8_t> raw(64 * 2), mapped(64);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(MapIntensity(raw.data(), 8, 8, 16, 0, 1000, mapped.data(), 8, table));
    EXPECT_EQ(table.Builds(), 1u);

    ASSERT_TRUE(table.Prepare(0, 1000, 8));  // the first 256 entries are already right
    EXPECT_EQ(table.Builds(), 1u);
    ASSERT_TRUE(table.Prepare(1, 1000, 16));
    EXPECT_EQ(table.Builds(), 2u);
    ASSERT_TRUE(table.Prepare(1, 999, 12));
    EXPECT_EQ(table.Builds(), 3u);
    EXPECT_EQ(table.Values(), storage);
}

// A table built for 8-bit samples must not serve a 16-bit frame with the
// same limits: its upper entries were never filled for them.
TEST(PixelMap, DeeperFrameAfterByteTableRebuilds) {
    IntensityTable table;
    ASSERT_TRUE(table.Prepare(0, 1000, 16));
    ASSERT_TRUE(table.Prepare(0, 100, 8));
    ASSERT_TRUE(table.Prepare(0, 100, 16));
    EXPECT_EQ(table.Values()[500], 255);
    EXPECT_EQ(table.Values()[65535], 255);

    IntensityTable small;
    ASSERT_TRUE(small.Prepare(0, 100, 8));
    ASSERT_TRUE(small.Prepare(0, 100, 16));
    EXPECT_EQ(small.Values()[101], 255);
    EXPECT_EQ(small.Values()[65535], 255);
    EXPECT_EQ(small.Values()[50], 128);
}

}  // namespace
