// The colour image of a mosaic frame (top row first, red, green, blue)
// against the viewer's display image of the same frame (bottom row first,
// blue, green, red), and the choice of kernel by colour kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imaging/BitmapInfo.h"
#include "imaging/ColourImage.h"
#include "imaging/Demosaic.h"
#include "imaging/FrameImage.h"
#include "imaging/PixelMap.h"
#include "movie/MovieFormat.h"
#include "qmvwriter/QmvWriter.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

struct Shape {
    uint16_t width, height;
};
// Usual sizes of both mosaics, sizes off their grid, and the smallest.
constexpr Shape kShapes[] = {{8, 4}, {12, 6}, {16, 8}, {4, 2}, {13, 7}, {6, 3}, {5, 5}, {2, 1}, {1, 1}};
constexpr uint16_t kMosaics[] = {1, 2};

// A raw frame as the movie stores it (top row first; two bytes, least
// significant first, above 8 bits) with samples from `values`, each
// shifted up by `shift` bits.
std::vector<uint8_t> RawFrame(const std::vector<uint8_t>& values, uint16_t depth, unsigned shift) {
    std::vector<uint8_t> raw;
    for (uint8_t v : values) {
        const uint32_t sample = uint32_t{v} << shift;
        raw.push_back(static_cast<uint8_t>(sample));
        if (depth > 8) raw.push_back(static_cast<uint8_t>(sample >> 8));
    }
    return raw;
}

std::vector<uint8_t> RandomValues(std::mt19937& random, size_t count) {
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<uint8_t> values(count);
    for (uint8_t& v : values) v = static_cast<uint8_t>(value(random));
    return values;
}

// The viewer's images of a raw frame: the mapped mosaic and its colour image.
struct DisplayImages {
    std::vector<uint8_t> mapped, rgb;
};
DisplayImages Display(const std::vector<uint8_t>& raw, uint16_t colour, Shape shape, uint16_t depth, int32_t lo,
                      int32_t hi) {
    QmvHeader header = qmvwriter::MakeHeader(shape.width, shape.height, depth);
    header.Colour = colour;
    DisplayImages images{std::vector<uint8_t>(size_t{MappedStrideFor(shape.width)} * shape.height, kUntouched),
                         std::vector<uint8_t>(size_t{RgbStrideFor(shape.width)} * shape.height, kUntouched)};
    IntensityTable table;
    EXPECT_TRUE(MapRawFrame(header, raw.data(), lo, hi, table, images.mapped.data(), images.rgb.data()));
    return images;
}

// Channel c (0 red, 1 green, 2 blue) of pixel (x, y), y counted from the
// top, in the display image.
uint8_t DisplaySample(const DisplayImages& display, Shape shape, uint32_t x, uint32_t y, int c) {
    return display.rgb[size_t{shape.height - 1 - y} * RgbStrideFor(shape.width) + 3 * size_t{x} + (2 - c)];
}

// The same in a colour image of `bytes` bytes per sample.
uint32_t ImageSample(const std::vector<uint8_t>& image, Shape shape, unsigned bytes, uint32_t x, uint32_t y, int c) {
    const uint8_t* p = &image[((size_t{y} * shape.width + x) * 3 + c) * bytes];
    return bytes == 1 ? p[0] : p[0] | uint32_t{p[1]} << 8;
}

std::string Describe(uint16_t colour, Shape shape, uint16_t depth) {
    return "Colour " + std::to_string(colour) + ", " + std::to_string(shape.width) + " x " +
           std::to_string(shape.height) + ", depth " + std::to_string(depth);
}

// Raw samples v << (depth - 8) through the window (0, 255 << (depth - 8))
// give the display values v, so the viewer demosaics v. The raw conversion
// demosaics the samples themselves; turned down to 8 bits by the same
// shift it must give the display image exactly, since the floor of a mean
// of values scaled by 2^s, divided by 2^s and floored again, is the floor
// of the mean of the values.
TEST(ColourImage, RawFrameIsTheDisplayImageTurnedOver) {
    std::mt19937 random(7);
    ColourImageScratch scratch;  // one for all frames, as an export keeps it
    for (uint16_t depth : {uint16_t{8}, uint16_t{12}, uint16_t{16}}) {
        const unsigned shift = depth - 8u;
        const unsigned bytes = BytesPerSample(depth);
        for (uint16_t colour : kMosaics) {
            for (Shape shape : kShapes) {
                SCOPED_TRACE(Describe(colour, shape, depth));
                const size_t pixels = size_t{shape.width} * shape.height;
                const std::vector<uint8_t> raw = RawFrame(RandomValues(random, pixels), depth, shift);
                const DisplayImages display = Display(raw, colour, shape, depth, 0, 255 << shift);

                std::vector<uint8_t> image(pixels * 3 * bytes + 1, kUntouched);
                ASSERT_TRUE(
                    RawColourImage(raw.data(), colour, shape.width, shape.height, depth, image.data(), scratch));
                for (uint32_t y = 0; y < shape.height; ++y)
                    for (uint32_t x = 0; x < shape.width; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(ImageSample(image, shape, bytes, x, y, c) >> shift,
                                      DisplaySample(display, shape, x, y, c))
                                << "pixel " << x << ", " << y << " (from the top), channel " << c;
                EXPECT_EQ(image.back(), kUntouched) << "written past the image";
            }
        }
    }
}

// The mapped mosaic the viewer holds, whatever the window, gives its own
// colour image turned over.
TEST(ColourImage, MappedMosaicIsTheDisplayImageTurnedOver) {
    struct Window {
        uint16_t depth;
        int32_t lo, hi;
    } windows[] = {{8, 0, 255}, {8, 40, 180}, {12, 0, 4095}, {12, 300, 2500}, {16, -1000, 70000}};
    std::mt19937 random(11);
    ColourImageScratch scratch;
    for (const Window& w : windows) {
        for (uint16_t colour : kMosaics) {
            for (Shape shape : kShapes) {
                SCOPED_TRACE(Describe(colour, shape, w.depth) + ", window " + std::to_string(w.lo) + " to " +
                             std::to_string(w.hi));
                const size_t pixels = size_t{shape.width} * shape.height;
                // Random bytes make samples of every bit of the depth.
                std::vector<uint8_t> raw = RandomValues(random, pixels * BytesPerSample(w.depth));
                if (w.depth == 12)
                    for (size_t i = 1; i < raw.size(); i += 2) raw[i] &= 0x0F;
                const DisplayImages display = Display(raw, colour, shape, w.depth, w.lo, w.hi);

                std::vector<uint8_t> image(pixels * 3 + 1, kUntouched);
                ASSERT_TRUE(MappedColourImage(display.mapped.data(), MappedStrideFor(shape.width), colour,
                                              shape.width, shape.height, image.data(), scratch));
                for (uint32_t y = 0; y < shape.height; ++y)
                    for (uint32_t x = 0; x < shape.width; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(ImageSample(image, shape, 1, x, y, c), DisplaySample(display, shape, x, y, c))
                                << "pixel " << x << ", " << y << " (from the top), channel " << c;
                EXPECT_EQ(image.back(), kUntouched) << "written past the image";
            }
        }
    }
}

TEST(ColourImage, KernelByColourKind) {
    const DemosaicKernel* fourColumn = DemosaicKernelFor(1);
    const DemosaicKernel* bayer = DemosaicKernelFor(2);
    ASSERT_NE(fourColumn, nullptr);
    ASSERT_NE(bayer, nullptr);
    EXPECT_EQ(fourColumn->Bytes, &DemosaicFourColumn);
    EXPECT_EQ(fourColumn->Words, &DemosaicFourColumn16);
    EXPECT_EQ(bayer->Bytes, &DemosaicBayer);
    EXPECT_EQ(bayer->Words, &DemosaicBayer16);
    // Exactly the kinds shown as colour images have a kernel.
    for (uint32_t colour = 0; colour <= UINT16_MAX; ++colour)
        ASSERT_EQ(DemosaicKernelFor(colour) != nullptr, ShowsColourImage(colour)) << "Colour " << colour;
}

// A frame that is no mosaic is refused and nothing is written; the viewer
// maps it without a colour image.
TEST(ColourImage, NoMosaicIsRefused) {
    constexpr Shape shape{8, 4};
    constexpr size_t pixels = size_t{shape.width} * shape.height;
    ColourImageScratch scratch;
    for (uint16_t colour : {uint16_t{0}, uint16_t{3}, uint16_t{4}, uint16_t{255}, uint16_t{UINT16_MAX}}) {
        for (uint16_t depth : {uint16_t{8}, uint16_t{16}}) {
            SCOPED_TRACE(Describe(colour, shape, depth));
            const std::vector<uint8_t> raw(pixels * BytesPerSample(depth), 0x3C);
            std::vector<uint8_t> image(pixels * 3 * BytesPerSample(depth), kUntouched);
            EXPECT_FALSE(RawColourImage(raw.data(), colour, shape.width, shape.height, depth, image.data(), scratch));
            const DisplayImages display = Display(raw, colour, shape, depth, 0, 255);
            EXPECT_FALSE(MappedColourImage(display.mapped.data(), MappedStrideFor(shape.width), colour, shape.width,
                                           shape.height, image.data(), scratch));
            EXPECT_EQ(image, std::vector<uint8_t>(image.size(), kUntouched));
            EXPECT_EQ(display.rgb, std::vector<uint8_t>(display.rgb.size(), kUntouched));
        }
    }
}

// A frame with no pixels gives an image with none, and nothing is written.
TEST(ColourImage, EmptyFrame) {
    ColourImageScratch scratch;
    const uint8_t raw[8] = {};
    for (Shape shape : {Shape{0, 3}, Shape{4, 0}, Shape{0, 0}}) {
        for (uint16_t colour : kMosaics) {
            SCOPED_TRACE(Describe(colour, shape, 16));
            uint8_t image[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
            EXPECT_TRUE(RawColourImage(raw, colour, shape.width, shape.height, 16, image, scratch));
            EXPECT_TRUE(MappedColourImage(raw, 4, colour, shape.width, shape.height, image, scratch));
            for (uint8_t b : image) EXPECT_EQ(b, kUntouched);
        }
    }
}

}  // namespace
