// Statistics of a rectangle of raw samples: how many, their mean, standard
// deviation, smallest and largest value. The samples are taken as they are
// stored (colour movies: the samples of the mosaic, as the histogram counts
// them), never mapped. Sums are exact integers; only the final mean and
// deviation are rounded, once each, to doubles.
#pragma once

#include <cstdint>

#include "movie/FrameRect.h"    // FrameRect: a rectangle inside a frame
#include "movie/MovieFormat.h"  // BytesPerSample

// A rectangle of image pixels: x to the right and y down from the frame's
// top-left pixel, the coordinates the pixel read-out shows. Any values; see
// ClipRegion for the part that lies in a frame.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The part of `region` inside a frame of `frameWidth` x `frameHeight`
// pixels; empty when they do not overlap, when the region has no width or
// height (negative counts as none) or the frame has no pixels. Computed wide:
// no choice of values overflows.
FrameRect ClipRegion(const PixelRect& region, uint32_t frameWidth, uint32_t frameHeight);

// Samples in memory: `height` rows `strideBytes` apart, each of `width`
// samples, one byte per sample when depth <= 8, else 16 bits least
// significant byte first. A whole raw frame is {raw, Width, Height,
// Width * bytes per sample, Depth}.
struct RawView {
    const uint8_t* data = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t strideBytes = 0;
    uint16_t depth = 0;
};

// The sample at column x, row y of `view` (inside it).
inline uint32_t SampleAt(const RawView& view, uint32_t x, uint32_t y) {
    const uint8_t* s = view.data + y * view.strideBytes + uint64_t{x} * BytesPerSample(view.depth);
    return view.depth <= 8 ? s[0] : uint32_t{s[0]} | uint32_t{s[1]} << 8;
}

// The view of a whole raw frame of the given geometry.
RawView FrameView(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth);

// The part `rect` of `view`; `rect` must lie inside the view (a FrameRect
// from ClipRegion with the view's size does).
RawView CropView(const RawView& view, const FrameRect& rect);

struct RegionStats {
    uint64_t pixels = 0;  // samples counted; 0: no statistics (the rest 0)
    double mean = 0;
    // The sample standard deviation, sqrt(sum (v - mean)^2 / (pixels - 1)),
    // as the usual image tools report it; 0 for a single pixel.
    double std = 0;
    uint32_t min = 0;
    uint32_t max = 0;
};

// The statistics of every sample of `view` (pixels 0 for an empty view or
// one without data). The sum and the sum of squares are exact 64-bit
// integers (they cannot overflow for frames of up to 65536 x 65536 16-bit
// samples); the mean is their quotient rounded once; the variance's
// numerator pixels * sum of squares - sum^2 is formed exactly in 128 bits,
// so the deviation is off by a few units in the last place at most, and
// never negative or NaN.
RegionStats ComputeRegionStats(const RawView& view);
