#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Demosaic.h"

namespace {

using DemosaicFn = void (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t);

constexpr uint8_t kUntouched = 0xA5;  // what the output holds before a run

// An input image of 8-bit (or 16-bit) samples, bottom row first. The buffer
// ends right after the last pixel, so a read past it is caught by the
// sanitizer build.
template <typename T>
struct BasicImage {
    uint32_t width, height, stride;
    std::vector<T> bytes;

    BasicImage(uint32_t w, uint32_t h, uint32_t s, T fill)
        : width(w), height(h), stride(s), bytes(h == 0 ? 0 : size_t{s} * (h - 1) + w, fill) {}

    T& at(uint32_t x, uint32_t y) { return bytes[size_t{y} * stride + x]; }
    T at(uint32_t x, uint32_t y) const { return bytes[size_t{y} * stride + x]; }
};
using Image = BasicImage<uint8_t>;

struct Bgr {
    int blue, green, red;
    bool operator==(const Bgr&) const = default;
};

void PrintTo(const Bgr& p, std::ostream* os) {
    *os << "(blue " << p.blue << ", green " << p.green << ", red " << p.red << ")";
}

// A 24-bit output image, padding included, set to kUntouched before the run.
struct Output {
    uint32_t width, height, stride;
    std::vector<uint8_t> bytes;

    Bgr at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &bytes[size_t{y} * stride + 3 * size_t{x}];
        return {p[0], p[1], p[2]};
    }
};

Output Demosaiced(DemosaicFn demosaic, const Image& in, uint32_t outStride) {
    Output out{in.width, in.height, outStride, std::vector<uint8_t>(size_t{outStride} * in.height, kUntouched)};
    demosaic(in.bytes.data(), in.stride, out.bytes.data(), out.stride, in.width, in.height);
    return out;
}

// ---------------------------------------------------------------------------
// The reference: for each pixel its site, and for each colour the site does
// not carry, the sum of weight * value over the kernel terms inside the
// image divided by the sum of their weights. Slow and literal on purpose.

struct Term {
    int dx, dy, weight;  // dx columns right, dy stored rows up
};

struct Site {
    char carries;  // 'r', 'g' or 'b'
    std::vector<Term> red, green, blue;
};

const Site kFcRed{'r',
                  {},
                  {{1, 0, 6}, {0, 1, 6}, {0, -1, 6}, {-1, 1, 4}, {-1, -1, 4}, {-2, 0, 3}},
                  {{-1, 0, 3}, {1, 1, 2}, {1, -1, 2}, {3, 0, 1}}};
const Site kFcBlue{'b',
                   {{1, 0, 3}, {-1, 1, 2}, {-1, -1, 2}, {-3, 0, 1}},
                   {{-1, 0, 6}, {0, 1, 6}, {0, -1, 6}, {1, 1, 4}, {1, -1, 4}, {2, 0, 3}},
                   {}};
const Site kFcGreenAfterRed{
    'g', {{-1, 0, 3}, {1, 1, 2}, {1, -1, 2}, {3, 0, 1}}, {}, {{0, 1, 2}, {0, -1, 2}, {-2, 0, 1}, {2, 0, 1}}};
const Site kFcGreenBeforeBlue{
    'g', {{0, 1, 2}, {0, -1, 2}, {-2, 0, 1}, {2, 0, 1}}, {}, {{1, 0, 3}, {-1, 1, 2}, {-1, -1, 2}, {-3, 0, 1}}};

const Site* FourColumnSite(uint32_t x, uint32_t y) {
    static const Site* const sites[2][4] = {{&kFcRed, &kFcGreenAfterRed, &kFcGreenBeforeBlue, &kFcBlue},
                                            {&kFcGreenBeforeBlue, &kFcBlue, &kFcRed, &kFcGreenAfterRed}};
    return sites[y % 2][x % 4];
}

const std::vector<Term> kDiagonal{{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
const std::vector<Term> kCross{{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1}};
const Site kBayerBlue{'b', kDiagonal, kCross, {}};
const Site kBayerRed{'r', {}, kCross, kDiagonal};
const Site kBayerGreenInBlueRow{'g', {{0, 1, 1}, {0, -1, 1}}, {}, {{-1, 0, 1}, {1, 0, 1}}};
const Site kBayerGreenInRedRow{'g', {{-1, 0, 1}, {1, 0, 1}}, {}, {{0, 1, 1}, {0, -1, 1}}};

const Site* BayerSite(uint32_t x, uint32_t y) {
    static const Site* const sites[2][2] = {{&kBayerBlue, &kBayerGreenInBlueRow}, {&kBayerGreenInRedRow, &kBayerRed}};
    return sites[y % 2][x % 2];
}

template <typename T>
int Mean(const BasicImage<T>& in, uint32_t x, uint32_t y, const std::vector<Term>& kernel) {
    int sum = 0, weights = 0;
    for (const Term& t : kernel) {
        const int nx = int(x) + t.dx, ny = int(y) + t.dy;
        if (nx < 0 || ny < 0 || nx >= int(in.width) || ny >= int(in.height)) continue;
        sum += t.weight * in.at(nx, ny);
        weights += t.weight;
    }
    return weights == 0 ? in.at(x, y) : sum / weights;  // no term inside: the own value
}

template <typename T>
Bgr ReferencePixel(const Site& site, const BasicImage<T>& in, uint32_t x, uint32_t y) {
    const int own = in.at(x, y);
    return {site.carries == 'b' ? own : Mean(in, x, y, site.blue),
            site.carries == 'g' ? own : Mean(in, x, y, site.green),
            site.carries == 'r' ? own : Mean(in, x, y, site.red)};
}

template <typename T>
std::vector<Bgr> ReferenceFourColumn(const BasicImage<T>& in) {
    std::vector<Bgr> out;
    for (uint32_t y = 0; y < in.height; ++y)
        for (uint32_t x = 0; x < in.width; ++x) out.push_back(ReferencePixel(*FourColumnSite(x, y), in, x, y));
    // The corner exceptions, where the pixels they name exist.
    const uint32_t w = in.width, h = in.height;
    if (w >= 2 && h >= 2) out[0].blue = in.at(1, 1);
    if (w >= 3 && h >= 2 && FourColumnSite(w - 1, h - 1) == &kFcGreenAfterRed)
        out.back().blue = (in.at(w - 3, h - 1) + in.at(w - 1, h - 2)) / 2;
    return out;
}

template <typename T>
std::vector<Bgr> ReferenceBayer(const BasicImage<T>& in) {
    std::vector<Bgr> out;
    for (uint32_t y = 0; y < in.height; ++y)
        for (uint32_t x = 0; x < in.width; ++x) out.push_back(ReferencePixel(*BayerSite(x, y), in, x, y));
    return out;
}

struct Mosaic {
    const char* name;
    DemosaicFn demosaic;
    std::vector<Bgr> (*reference)(const Image&);
};

const Mosaic kMosaics[] = {{"four-column", DemosaicFourColumn, ReferenceFourColumn<uint8_t>},
                           {"Bayer", DemosaicBayer, ReferenceBayer<uint8_t>}};

// Every pixel equals the reference and every padding byte is untouched.
void ExpectMatchesReference(const Mosaic& mosaic, const Image& in, const Output& out) {
    const std::vector<Bgr> expected = mosaic.reference(in);
    int wrong = 0;
    for (uint32_t y = 0; y < in.height; ++y) {
        for (uint32_t x = 0; x < in.width; ++x) {
            if (out.at(x, y) == expected[size_t{y} * in.width + x] || ++wrong > 5) continue;
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << ::testing::PrintToString(out.at(x, y))
                          << ", expected " << ::testing::PrintToString(expected[size_t{y} * in.width + x]);
        }
        for (uint32_t i = 3 * in.width; i < out.stride; ++i)
            if (out.bytes[size_t{y} * out.stride + i] != kUntouched) ADD_FAILURE() << "padding written in row " << y;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Demosaic, MatchesReferenceOnRandomImages) {
    struct Size {
        uint32_t width, height;
    };
    // The usual geometries, sizes just big enough for the inner fast path,
    // widths of every remainder mod 4 above it (where the fast path must stop
    // short of the right edge), and sizes outside the usual geometry down to
    // a single pixel.
    const Size sizes[] = {{8, 2},  {16, 6}, {12, 4}, {64, 32}, {4, 2},   {4, 4},  {6, 2}, {10, 4}, {5, 3},
                          {11, 3}, {14, 5}, {15, 5}, {18, 4},  {67, 13}, {6, 3},  {7, 2}, {2, 3},  {3, 3},
                          {2, 2},  {1, 1},  {1, 2},  {2, 1},   {1, 9},   {13, 1}, {9, 5}, {101, 7}};
    std::mt19937 random(20260211);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const Mosaic& mosaic : kMosaics) {
        for (const Size& size : sizes) {
            for (uint32_t inPad : {0u, 3u}) {
                const uint32_t outPad = inPad == 0 ? 0 : 5;
                SCOPED_TRACE(std::string(mosaic.name) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " padding " + std::to_string(inPad));
                Image in(size.width, size.height, size.width + inPad, 0);
                for (uint8_t& b : in.bytes) b = static_cast<uint8_t>(byte(random));
                ExpectMatchesReference(mosaic, in, Demosaiced(mosaic.demosaic, in, 3 * size.width + outPad));
            }
        }
    }
}

// The raw samples of a colour movie go through the same kernels at 16 bits:
// sums of the largest samples must not overflow, and every size follows
// the same border rule.
TEST(Demosaic, SixteenBitSamplesMatchTheReference) {
    struct Mosaic16 {
        const char* name;
        void (*demosaic)(const uint16_t*, size_t, uint16_t*, size_t, uint32_t, uint32_t);
        std::vector<Bgr> (*reference)(const BasicImage<uint16_t>&);
    } mosaics[] = {{"four-column", DemosaicFourColumn16, ReferenceFourColumn<uint16_t>},
                   {"Bayer", DemosaicBayer16, ReferenceBayer<uint16_t>}};
    std::mt19937 random(20261216);
    for (const Mosaic16& mosaic : mosaics) {
        for (auto [width, height] : {std::pair{64u, 32u}, {67u, 13u}, {12u, 4u}, {5u, 3u}, {1u, 1u}, {2u, 9u}}) {
            for (int top : {4095, 65535}) {
                SCOPED_TRACE(std::string(mosaic.name) + " " + std::to_string(width) + "x" + std::to_string(height) +
                             " up to " + std::to_string(top));
                BasicImage<uint16_t> in(width, height, width + 2, 0);
                std::uniform_int_distribution<int> sample(top - 300, top);  // large sums everywhere
                for (uint16_t& v : in.bytes) v = static_cast<uint16_t>(sample(random));
                std::vector<uint16_t> out(size_t{3} * width * height, 0xA5A5);
                mosaic.demosaic(in.bytes.data(), in.stride, out.data(), size_t{3} * width, width, height);
                const std::vector<Bgr> expected = mosaic.reference(in);
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ((Bgr{out[3 * i], out[3 * i + 1], out[3 * i + 2]}), expected[i]) << "pixel " << i;
            }
        }
    }
}

TEST(Demosaic, ConstantImageGivesConstantColour) {
    for (const Mosaic& mosaic : kMosaics) {
        for (uint8_t c : {0, 1, 128, 255}) {
            for (auto [w, h] : {std::pair{16u, 6u}, {1u, 1u}, {3u, 5u}, {13u, 1u}}) {
                SCOPED_TRACE(std::string(mosaic.name) + " value " + std::to_string(c) + " " + std::to_string(w) + "x" +
                             std::to_string(h));
                const Output out = Demosaiced(mosaic.demosaic, Image(w, h, w, c), 3 * w);
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(out.at(x, y), (Bgr{c, c, c})) << x << ", " << y;
            }
        }
    }
}

// Named pixels on a background of 7; each expected value below is worked out
// by hand from the pixels set, which are all the terms that count.
TEST(Demosaic, HandWorkedPixels) {
    struct Set {
        uint32_t x, y;
        uint8_t value;
    };
    struct Check {
        uint32_t x, y;
        char colour;
        int value;
    };
    struct Case {
        const char* what;
        DemosaicFn demosaic;
        uint32_t width, height;
        std::vector<Set> pixels;
        std::vector<Check> checks;
    } cases[] = {
        {"four-column 8x2 corners",
         DemosaicFourColumn,
         8,
         2,
         {{1, 1, 90}, {3, 0, 30}, {5, 1, 41}, {7, 0, 200}},
         {
             {0, 0, 'b', 90},   // p(1, 1) alone, not (2*90 + 30) / 3
             {7, 1, 'b', 120},  // (41 + 200) / 2 rounded down, not (41 + 2*200) / 3
         }},
        {"four-column 16x6 right edge and bottom row",
         DemosaicFourColumn,
         16,
         6,
         {{14, 3, 200}, {14, 1, 101}, {12, 2, 50}, {12, 0, 9}, {8, 0, 100}, {6, 1, 50}, {4, 0, 20}},
         {
             {15, 2, 'r', 130},  // (2*200 + 2*101 + 50) / 5
             {15, 0, 'r', 70},   // (2*101 + 9) / 3
             {7, 0, 'r', 70},    // blue site in the bottom row: (3*100 + 2*50 + 20) / 6
         }},
        {"four-column 16x6 inner red site",
         DemosaicFourColumn,
         16,
         6,
         {{5, 2, 10}, {4, 3, 20}, {4, 1, 30}, {3, 3, 40}, {3, 1, 50}, {2, 2, 60}},
         {
             {4, 2, 'g', 31},  // (6*(10 + 20 + 30) + 4*(40 + 50) + 3*60) / 29 = 900 / 29
         }},
        {"Bayer 16x6 top row and corners",
         DemosaicBayer,
         16,
         6,
         {{11, 5, 10},
          {13, 5, 21},
          {12, 5, 77},
          {12, 4, 140},
          {14, 5, 30},
          {15, 4, 61},
          {14, 4, 222},
          {15, 5, 5},
          {0, 0, 12},
          {1, 1, 33},
          {1, 0, 100},
          {0, 1, 51}},
         {
             {12, 5, 'r', 15},  // (10 + 21) / 2
             {12, 5, 'g', 77},
             {12, 5, 'b', 140},
             {15, 5, 'r', 5},
             {15, 5, 'g', 45},  // (30 + 61) / 2
             {15, 5, 'b', 222},
             {0, 0, 'r', 33},
             {0, 0, 'g', 75},  // (100 + 51) / 2
             {0, 0, 'b', 12},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image in(c.width, c.height, c.width, 7);
        for (const Set& s : c.pixels) in.at(s.x, s.y) = s.value;
        const Output out = Demosaiced(c.demosaic, in, 3 * c.width);
        for (const Check& check : c.checks) {
            const Bgr p = out.at(check.x, check.y);
            const int got = check.colour == 'r' ? p.red : check.colour == 'g' ? p.green : p.blue;
            EXPECT_EQ(got, check.value) << check.colour << " at (" << check.x << ", " << check.y << ")";
        }
    }
}

TEST(Demosaic, PaddingOfBothImagesIsLeftAlone) {
    // Bayer 10 x 4: rows of 12 input bytes and 32 output bytes. The input's
    // padding holds 255, which would show in any mean that read it.
    Image in(10, 4, 12, 255);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 10; ++x) in.at(x, y) = static_cast<uint8_t>(10 * x + y);
    const Output out = Demosaiced(DemosaicBayer, in, 32);
    for (uint32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(out.bytes[y * 32 + 30], kUntouched) << "row " << y;
        EXPECT_EQ(out.bytes[y * 32 + 31], kUntouched) << "row " << y;
    }
    // Right edge, a red site: its (+1, 0) and diagonal terms on the right lie
    // in the padding and are left out.
    EXPECT_EQ(out.at(9, 1), (Bgr{(80 + 82) / 2, (81 + 90 + 92) / 3, 91}));
}

TEST(Demosaic, EmptyImageWritesNothing) {
    for (const Mosaic& mosaic : kMosaics) {
        for (auto [w, h] : {std::pair{0u, 4u}, {8u, 0u}}) {
            SCOPED_TRACE(std::string(mosaic.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            const uint8_t input[32] = {};
            std::vector<uint8_t> out(64, kUntouched);
            mosaic.demosaic(input, 8, out.data(), 24, w, h);
            EXPECT_EQ(out, std::vector<uint8_t>(64, kUntouched));
        }
    }
}

}  // namespace
