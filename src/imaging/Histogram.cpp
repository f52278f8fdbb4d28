/*
 * Tallies a frame's samples by value, then finds the value at a rank by summing those tallies
 * upwards; the percentile points are two such lookups.
 */
#include "imaging/Histogram.h"
#include "movie/MovieFormat.h"

#include <algorithm>
#include <cstring>

void SampleHistogram::Count(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth) {
    entries_ = BytesPerSample(depth) == 1 ? kByteEntries : kWordEntries;
    counts_.assign(entries_, 0);
    const uint64_t samples = uint64_t{width} * height;
    // A null frame leaves zeroed counts and a total of 0, so every rank lookup fails.
    total_ = raw ? samples : 0;
    if (!raw) return;
    uint32_t* counts = counts_.data();
    if (BytesPerSample(depth) == 1) {
        for (uint64_t i = 0; i < samples; ++i) ++counts[raw[i]];
    } else {
        for (uint64_t i = 0; i < samples; ++i) ++counts[raw[2 * i] | uint32_t{raw[2 * i + 1]} << 8];
    }
}

void SampleHistogram::Clear() {
    std::fill(counts_.begin(), counts_.end(), 0);
    entries_ = 0;
    total_ = 0;
}

bool SampleHistogram::ValueAtRank(uint64_t rank, uint32_t& value) const {
    if (rank >= total_) return false;
    uint64_t below = 0;
    for (uint32_t v = 0; v < entries_; ++v) {
        below += counts_[v];
        // Strictly greater, because ranks start at 0: with counts 2, 0, 3, rank 1 gives value 0
        // and rank 2 gives value 2.
        if (below > rank) {
            value = v;
            return true;
        }
    }
    return false;
}

bool PercentilePoints(const SampleHistogram& histogram, uint32_t& low, uint32_t& high) {
    const uint64_t total = histogram.Total();
    if (total == 0) return false;
    const uint64_t leftOut = total / 1000;
    // For 5000 samples, leftOut is 5 and the ranks are 5 and 4994.
    return histogram.ValueAtRank(leftOut, low) && histogram.ValueAtRank(total - 1 - leftOut, high);
}
