// Region statistics, line sampling and the measurement texts, against
// values worked out here independently (two-pass long double sums, a
// brute-force walk of every point of a line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <random>
#include <vector>

#include "AnalysisSupport.h"
#include "analysis/AnalysisText.h"
#include "analysis/LineProfile.h"
#include "analysis/RegionStats.h"

namespace {

using qmvwriter::RawPayload;

TEST(RegionStats, MatchTwoPassSumsOnFramesOfEveryDepth) {
    struct Case {
        uint16_t depth;
        uint32_t width, height;
        PixelRect region;
    };
    const Case cases[] = {
        {8, 7, 5, {0, 0, 7, 5}},       // the whole frame
        {8, 7, 5, {2, 1, 3, 3}},       // inside
        {12, 9, 6, {-3, -2, 6, 5}},    // over the top-left corner
        {12, 9, 6, {5, 4, 100, 100}},  // over the bottom-right corner
        {16, 16, 3, {15, 2, 1, 1}},    // one pixel, at the last corner
        {12, 9, 6, {4, 5, 2, 1}},      // two pixels: the fewest with a deviation
        {8, 7, 5, {6, 0, 1, 2}},       // two pixels, one above the other
        {16, 16, 3, {3, -10, 2, 40}},  // a column band through the frame
        {1, 4, 4, {1, 1, 2, 2}},       // one-bit samples take a byte each
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.depth << "-bit " << c.width << "x" << c.height << " region " << c.region.x << ","
                     << c.region.y << "," << c.region.width << "," << c.region.height);
        std::vector<uint16_t> samples(size_t{c.width} * c.height);
        for (uint16_t& v : samples) v = static_cast<uint16_t>(random() & ((1u << c.depth) - 1));
        const std::vector<uint8_t> raw = RawPayload(samples, c.depth);
        const FrameRect r = ClipRegion(c.region, c.width, c.height);
        ASSERT_FALSE(r.Empty());
        const RegionStats s = ComputeRegionStats(CropView(FrameView(raw.data(), c.width, c.height, c.depth), r));
        const testsupport::PlainStats e = testsupport::TwoPass(samples, c.width, r);
        testsupport::ExpectStats(s, e);
        if (e.pixels == 1) {
            EXPECT_EQ(s.std, 0.0);
        }
        if (e.pixels == 2) {
            EXPECT_GT(s.std, 0.0) << "two different samples";
        }
    }
}

TEST(RegionStats, SamplesAboveTheDepthAndOfAMosaicCountAsStored) {
    // A 12-bit movie whose damaged frame holds 0xFFFF: counted as 65535,
    // as the histogram counts it; the samples of a colour mosaic are taken
    // one by one, never combined.
    const std::vector<uint16_t> samples = {0xFFFF, 0, 10, 20};
    const std::vector<uint8_t> raw = RawPayload(samples, 12);
    const RegionStats s = ComputeRegionStats(FrameView(raw.data(), 2, 2, 12));
    EXPECT_EQ(s.max, 0xFFFFu);
    EXPECT_EQ(s.min, 0u);
    EXPECT_DOUBLE_EQ(s.mean, (65535.0 + 30) / 4);
}

TEST(RegionStats, DeviationStaysExactWhereOnePassDoublesFail) {
    // 65534 and 65535 in turn over 2048 x 2048 pixels: the deviation is
    // sqrt(n / (4 (n - 1))); sums of squares in doubles lose it entirely.
    const uint32_t side = 2048;
    std::vector<uint8_t> raw(size_t{side} * side * 2);
    for (size_t i = 0; i < size_t{side} * side; ++i) {
        raw[2 * i] = (i % 2) ? 0xFF : 0xFE;
        raw[2 * i + 1] = 0xFF;
    }
    const RegionStats s = ComputeRegionStats(FrameView(raw.data(), side, side, 16));
    const double n = double{side} * side;
    EXPECT_EQ(s.mean, 65534.5);
    EXPECT_DOUBLE_EQ(s.std, std::sqrt(n / (4 * (n - 1))));
    EXPECT_EQ(s.min, 65534u);
    EXPECT_EQ(s.max, 65535u);

    const std::vector<uint8_t> flat(64, 0x77);
    const RegionStats f = ComputeRegionStats(FrameView(flat.data(), 8, 4, 16));
    EXPECT_EQ(f.std, 0.0);  // never a tiny negative variance's NaN
    EXPECT_EQ(f.mean, 0x7777);
}

TEST(RegionStats, EmptyViewsHaveNoStatistics) {
    const uint8_t one = 5;
    EXPECT_EQ(ComputeRegionStats(RawView{}).pixels, 0u);
    EXPECT_EQ(ComputeRegionStats(RawView{&one, 0, 1, 1, 8}).pixels, 0u);
    EXPECT_EQ(ComputeRegionStats(RawView{nullptr, 1, 1, 1, 8}).pixels, 0u);
}

TEST(ClipRegion, KeepsThePartInsideTheFrame) {
    struct Case {
        PixelRect region;
        uint32_t frameWidth, frameHeight;
        FrameRect expected;  // all zero: empty
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 10, 10, {1, 2, 3, 4}},
        {{-2, -3, 5, 5}, 10, 10, {0, 0, 3, 2}},
        {{8, 9, 5, 5}, 10, 10, {8, 9, 2, 1}},
        {{-5, -5, 30, 30}, 10, 10, {0, 0, 10, 10}},
        {{10, 0, 1, 1}, 10, 10, {}},  // just right of the frame
        {{0, -1, 1, 1}, 10, 10, {}},  // just above
        {{-4, 0, 4, 1}, 10, 10, {}},  // ends where the frame starts
        {{3, 3, 0, 5}, 10, 10, {}},   // no width
        {{3, 3, 5, -5}, 10, 10, {}},  // negative height
        {{0, 0, 1, 1}, 0, 10, {}},    // no frame
        {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 65535, 65535, {}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 65535, 65535, {}},
        {{-1, -1, INT32_MAX, INT32_MAX}, 65535, 65535, {0, 0, 65535, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.region.x << "," << c.region.y << "," << c.region.width << ","
                                          << c.region.height << " in " << c.frameWidth << "x" << c.frameHeight);
        const FrameRect r = ClipRegion(c.region, c.frameWidth, c.frameHeight);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

// Every point of the line, one by one, rounded in doubles, those in the
// frame kept.
std::vector<ProfileSample> BruteForcePoints(const PixelLine& l, uint32_t w, uint32_t h) {
    const long long dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    std::vector<ProfileSample> out;
    for (long long i = 0; i <= steps; ++i) {
        const double t = steps ? double(i) / steps : 0;
        const long long x = std::llround(std::floor(l.x0 + t * dx + 0.5));
        const long long y = std::llround(std::floor(l.y0 + t * dy + 0.5));
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        out.push_back({steps ? i * length / steps : 0, uint32_t(x), uint32_t(y), 0});
    }
    return out;
}

TEST(LineProfile, SamplesEachPixelStepAndLeavesOutWhatLiesOutside) {
    const uint32_t w = 7, h = 5;
    const PixelLine lines[] = {
        {0, 2, 6, 2},     // horizontal
        {3, 0, 3, 4},     // vertical
        {0, 0, 4, 4},     // diagonal
        {6, 4, 0, 0},     // reversed, shallow
        {0, 0, 6, 1},     // shallow: rounding halves
        {1, 1, 3, 4},     // steep
        {2, 3, 2, 3},     // one point
        {-3, -1, 9, 5},   // through the frame from outside to outside
        {-10, 2, -1, 2},  // wholly left of the frame
        {5, -7, 5, -1},   // wholly above
        {6, 6, 12, 0},    // passes by the corner
    };
    std::vector<ProfileSample> points;
    for (const PixelLine& l : lines) {
        SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1);
        LinePoints(l, w, h, points);
        const std::vector<ProfileSample> expected = BruteForcePoints(l, w, h);
        ASSERT_EQ(points.size(), expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, expected[i].x) << "point " << i;
            EXPECT_EQ(points[i].y, expected[i].y) << "point " << i;
            EXPECT_DOUBLE_EQ(points[i].position, expected[i].position) << "point " << i;
        }
    }
}

TEST(LineProfile, KnownPointsAndValues) {
    // A 4 x 3 16-bit frame whose sample is 100 y + x.
    std::vector<uint16_t> samples;
    for (uint16_t y = 0; y < 3; ++y)
        for (uint16_t x = 0; x < 4; ++x) samples.push_back(static_cast<uint16_t>(1000 + 100 * y + x));
    const std::vector<uint8_t> raw = RawPayload(samples, 16);
    const RawView frame = FrameView(raw.data(), 4, 3, 16);

    std::vector<ProfileSample> p = SampleLine(frame, {0, 0, 2, 2});
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].value, 1101u);
    EXPECT_EQ(p[2].value, 1202u);
    EXPECT_DOUBLE_EQ(p[2].position, 2 * std::sqrt(2.0));

    // Halves round towards +x, +y whichever way the line runs.
    p = SampleLine(frame, {0, 0, 2, 1});
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].y, 1u);
    std::vector<ProfileSample> back = SampleLine(frame, {2, 1, 0, 0});
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].x, p[2 - i].x);
        EXPECT_EQ(back[i].y, p[2 - i].y);
        EXPECT_EQ(back[i].value, p[2 - i].value);
    }

    // A line starting outside keeps its positions from the start as given.
    p = SampleLine(frame, {-2, 1, 3, 1});
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].x, 0u);
    EXPECT_EQ(p[0].position, 2.0);
    EXPECT_EQ(p[3].value, 1103u);

    p = SampleLine(frame, {3, 2, 3, 2});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].position, 0.0);
    EXPECT_EQ(p[0].value, 1203u);
}

TEST(LineProfile, HugeLinesCostOnlyTheirPointsInTheFrame) {
    // Ends 2^32 apart: a walk over every step would take minutes.
    std::vector<ProfileSample> points;
    LinePoints({INT32_MIN, 1, INT32_MAX, 1}, 100, 3, points);
    ASSERT_EQ(points.size(), 100u);
    EXPECT_EQ(points.front().x, 0u);
    EXPECT_EQ(points.back().x, 99u);
    EXPECT_EQ(points.front().y, 1u);
    EXPECT_DOUBLE_EQ(points.front().position, -static_cast<double>(INT32_MIN));

    LinePoints({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 50, 50, points);
    ASSERT_EQ(points.size(), 50u);
    for (const ProfileSample& p : points) EXPECT_EQ(p.x, p.y);
}

TEST(AnalysisText, NumbersReadBackExactlyWhateverTheLocale) {
    // A locale whose decimal point is a comma, for whatever formats through
    // the C++ locale.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const double values[] = {
        0.1,     -0.001,       1.0 / 3, 2047.5, 1e-7, 1.0000000000000002e-5, 123456789.125, 999999999999999.9,
        DBL_MAX, DBL_TRUE_MIN, 0.0,     -0.0};
    for (double v : values) {
        const std::string text = NumberText(v);
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        double back = 1;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
    EXPECT_EQ(NumberText(0.1), "0.1");
    EXPECT_EQ(NumberText(2047.5), "2047.5");
    EXPECT_EQ(NumberText(1e-7), "1e-07");
    EXPECT_EQ(NumberText(0.0005), "0.0005");
    EXPECT_EQ(NumberText(-123456789012345.5), "-123456789012345.5");
    EXPECT_EQ(NumberText(1e15), "1e+15");
    EXPECT_EQ(NumberText(std::nan("")), "nan");
    EXPECT_EQ(NumberText(-INFINITY), "-inf");
    EXPECT_EQ(FixedText(1234.5678, 2), "1234.57");
    EXPECT_EQ(FixedText(-0.5, 0), "-0");
    EXPECT_EQ(FixedText(INFINITY, 3), "inf");
    std::locale::global(previous);
}

TEST(AnalysisText, CsvAndCopyTextsHaveTheirHeaderAndOneLinePerEntry) {
    const RegionStats s{256, 2047.5, 0.1, 2001, 2090};
    EXPECT_EQ(RegionStatsText(s), "pixels\tmean\tstd\tmin\tmax\n256\t2047.5\t0.1\t2001\t2090\n");

    // Frames read and frames that could not be, merged in frame order; a
    // reason with a comma or a quote quoted.
    const std::vector<TracePoint> trace = {{0, -0.001, s}, {7, 0.25, {1, 3, 0, 3, 3}}};
    const std::vector<TraceFailure> failures = {
        {3, 0.125, FrameFaultKind::Undecodable, "the JPEG-2000 data is damaged"},
        {8, 0.5, FrameFaultKind::ShortRecord, "its record holds 9 bytes, a frame needs 10"},
        {9, 1e-7, FrameFaultKind::Undecodable, "the JPEG-2000 data is damaged (\"x\")"},
    };
    EXPECT_EQ(TraceCsv(trace, failures),
              "frame,time_s,pixels,mean,std,min,max,error\n"
              "0,-0.001,256,2047.5,0.1,2001,2090,\n"
              "3,0.125,,,,,,the JPEG-2000 data is damaged\n"
              "7,0.25,1,3,0,3,3,\n"
              "8,0.5,,,,,,\"its record holds 9 bytes, a frame needs 10\"\n"
              "9,1e-07,,,,,,\"the JPEG-2000 data is damaged (\"\"x\"\")\"\n");
    EXPECT_EQ(TraceCsv(trace),
              "frame,time_s,pixels,mean,std,min,max,error\n"
              "0,-0.001,256,2047.5,0.1,2001,2090,\n"
              "7,0.25,1,3,0,3,3,\n");
    EXPECT_EQ(TraceCsv({}, {failures[0]}), "frame,time_s,pixels,mean,std,min,max,error\n"
                                             "3,0.125,,,,,,the JPEG-2000 data is damaged\n");
    EXPECT_EQ(TraceCsv({}), "frame,time_s,pixels,mean,std,min,max,error\n");

    const std::vector<ProfileSample> profile = {{0, 10, 20, 5}, {std::sqrt(2.0), 11, 21, 65535}};
    EXPECT_EQ(ProfileCsv(profile),
              "position,x,y,value\n"
              "0,10,20,5\n"
              "1.4142135623730951,11,21,65535\n");
}

}  // namespace
