// The histogram of a raw frame's sample values and the points at which a
// given share of its samples lies below: what the brightness and contrast
// window draws and what its automatic window is taken from.
//
// A frame of up to 8 bits has one count per byte value (256); a deeper
// frame one per 16-bit value (65536), so that samples with bits above the
// movie's depth (a damaged file) are counted where they lie. Colour movies
// are counted as they are stored: the samples of the mosaic.
#pragma once

#include <cstdint>
#include <vector>

class SampleHistogram {
public:
    static constexpr uint32_t kByteEntries = 256;
    static constexpr uint32_t kWordEntries = 65536;

    // Counts every sample of a raw frame: `height` rows of `width` samples,
    // one byte each when depth <= 8, else 16 bits, least significant byte
    // first. The storage is kept for the next frame: once it has grown to
    // 65536 entries, counting allocates nothing.
    void Count(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth);

    // No samples counted.
    void Clear();

    // Entry v is the number of samples of value v; Entries() of them.
    const uint32_t* Counts() const { return counts_.data(); }
    uint32_t Entries() const { return entries_; }
    uint64_t Total() const { return total_; }

    // The value of the sample at `rank` (0 the smallest) when the samples
    // are put in ascending order; false when there are not that many.
    bool ValueAtRank(uint64_t rank, uint32_t& value) const;

private:
    std::vector<uint32_t> counts_;
    uint32_t entries_ = 0;
    uint64_t total_ = 0;
};

// The 0.1 % and the 99.9 % points of a histogram: of N samples, N / 1000
// (rounded down) are left out at each end; `low` is the smallest value left
// and `high` the largest. Fewer than 1000 samples leave out none: the
// frame's smallest and largest values. False for an empty histogram.
bool PercentilePoints(const SampleHistogram& histogram, uint32_t& low, uint32_t& high);
