/*
 * Computes exact statistics over a rectangle of stored samples without copying them. ClipRegion
 * turns any rectangle into one inside the frame, FrameView and CropView describe where its samples
 * lie, and ComputeRegionStats walks that view row by row. CropView does no bounds check of its
 * own, so clipping has to come first.
 */
#include "analysis/RegionStats.h"

#include <algorithm>
#include <cmath>

FrameRect ClipRegion(const PixelRect& region, uint32_t frameWidth, uint32_t frameHeight) {
    if (region.width <= 0 || region.height <= 0) return {};
    // The edges are worked out in 64 bits because x + width can exceed 32. For x = -5 and width 20
    // in a frame 10 wide, left becomes 0 and right min(15, 10) = 10, leaving 10 columns.
    const int64_t left = std::max<int64_t>(region.x, 0);
    const int64_t top = std::max<int64_t>(region.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{region.x} + region.width, frameWidth);
    const int64_t bottom = std::min<int64_t>(int64_t{region.y} + region.height, frameHeight);
    if (left >= right || top >= bottom) return {};
    return {static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
            static_cast<uint32_t>(bottom - top)};
}

RawView FrameView(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth) {
    return {raw, width, height, uint64_t{width} * BytesPerSample(depth), depth};
}

RawView CropView(const RawView& view, const FrameRect& rect) {
    // The copy keeps the parent's stride: rows of the part are still a full parent row apart,
    // however narrow the part is. The part borrows the parent's memory and is valid only as long
    // as it is.
    RawView part = view;
    part.data =
        view.data ? view.data + rect.y * view.strideBytes + uint64_t{rect.x} * BytesPerSample(view.depth) : nullptr;
    part.width = rect.width;
    part.height = rect.height;
    return part;
}

namespace {

struct Sums {
    uint64_t sum = 0;
    uint64_t squares = 0;
    // Starts at the largest value so that the first sample always replaces it.
    uint32_t min = UINT32_MAX;
    uint32_t max = 0;
};

// One row of samples into the sums. Per row the squares of 16-bit samples
// stay below 2^32 each, so the row's partial sums are plain 64-bit adds.
template <typename Load>
void AddRow(const uint8_t* row, uint32_t width, Load load, Sums& s) {
    uint64_t sum = 0, squares = 0;
    // The running extremes are carried in, so the row's results can simply overwrite them at the
    // end.
    uint32_t lo = s.min, hi = s.max;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t v = load(row, i);
        sum += v;
        squares += uint64_t{v} * v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    s.sum += sum;
    s.squares += squares;
    s.min = lo;
    s.max = hi;
}

}  // namespace

RegionStats ComputeRegionStats(const RawView& view) {
    RegionStats stats;
    // Past this point n is at least 1, which the mean's division and the starting value of the
    // minimum rely on.
    if (!view.data || view.width == 0 || view.height == 0) return stats;
    Sums s;
    for (uint32_t y = 0; y < view.height; ++y) {
        const uint8_t* row = view.data + y * view.strideBytes;
        // The sample size is chosen once per row, which keeps the test out of the loop over
        // samples.
        if (view.depth <= 8)
            AddRow(
                row, view.width, [](const uint8_t* r, uint32_t i) { return uint32_t{r[i]}; }, s);
        else
            AddRow(
                row, view.width,
                [](const uint8_t* r, uint32_t i) { return uint32_t{r[2 * i]} | uint32_t{r[2 * i + 1]} << 8; }, s);
    }
    const uint64_t n = uint64_t{view.width} * view.height;
    stats.pixels = n;
    stats.min = s.min;
    stats.max = s.max;
    stats.mean = static_cast<double>(s.sum) / static_cast<double>(n);
    // A single sample would make the divisor n - 1 zero. For samples 1, 2, 3, 4 the sum is 10 and
    // the squares 30: the numerator is 4 * 30 - 100 = 20, the denominator 4 * 3 = 12, and the
    // deviation sqrt(20 / 12), about 1.29.
    if (n > 1) {
        // n * sum of squares - sum^2 is n^2 times the population variance:
        // never negative, and exact here.
        const unsigned __int128 numerator =
            static_cast<unsigned __int128>(n) * s.squares - static_cast<unsigned __int128>(s.sum) * s.sum;
        const double denominator = static_cast<double>(n) * static_cast<double>(n - 1);
        stats.std = std::sqrt(static_cast<double>(numerator) / denominator);
    }
    return stats;
}
