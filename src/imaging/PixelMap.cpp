#include "imaging/PixelMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/GrowBuffer.h"
#include "movie/MovieFormat.h"

static_assert(std::endian::native == std::endian::little, "16-bit samples are read in place");

namespace {

// Fills entries 0..n-1 of `table` for the window (lo, hi). Entries at or
// below both limits are 0 and entries above hi are 255, each as one run;
// only the entries strictly inside the window are scaled. Those follow
// floor((510 (v - lo) + d) / 2d) with d = hi - lo, which is the rounded
// quotient with halves up; it is stepped from one entry to the next with a
// running remainder, so the whole run costs one division.
void FillTable(uint8_t* table, uint32_t n, int32_t lo, int32_t hi) {
    const int64_t count = n;
    // End of the run of zeros and start of the run of 255s, both within 0..n.
    const int64_t zeroEnd = std::clamp<int64_t>(int64_t{std::min(lo, hi)} + 1, 0, count);
    const int64_t fullStart = std::clamp<int64_t>(int64_t{hi} + 1, 0, count);
    std::memset(table, 0, static_cast<size_t>(zeroEnd));
    if (zeroEnd < fullStart) {
        // Here lo < zeroEnd <= v <= hi, so d >= 1 and every value is 0..255.
        const uint64_t d = static_cast<uint64_t>(int64_t{hi} - lo);
        const uint64_t den = 2 * d;
        const uint64_t num = 510 * static_cast<uint64_t>(zeroEnd - lo) + d;
        uint64_t q = num / den;
        uint64_t r = num % den;
        for (int64_t v = zeroEnd; v < fullStart; ++v) {
            table[v] = static_cast<uint8_t>(q);
            r += 510;
            while (r >= den) {
                r -= den;
                ++q;
            }
        }
    }
    std::memset(table + fullStart, 255, static_cast<size_t>(count - fullStart));
}

inline uint32_t EntriesFor(uint16_t depth) {
    return BytesPerSample(depth) == 1 ? IntensityTable::kByteEntries : IntensityTable::kWordEntries;
}

// Sample i of the samples starting at p: bytes, or 16-bit words least
// significant byte first, read in place on the little-endian host.
template <bool Word>
inline uint32_t SampleAt(const uint8_t* p, uint32_t i) {
    if constexpr (Word) {
        uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    } else {
        return p[i];
    }
}

// One row of samples through the table, eight at a time where the row
// allows: eight table reads gathered into one 8-byte store. The table reads
// are the whole cost; this form keeps it to two loads per sample, with
// constant offsets from one moving pointer.
template <bool Word>
void MapRow(const uint8_t* src, uint32_t width, const uint8_t* table, uint8_t* dst) {
    constexpr uint32_t kBytes = Word ? 2 : 1;
    uint8_t* const end = dst + width;
    for (; end - dst >= 8; dst += 8, src += 8 * kBytes) {
        const uint64_t out =
            uint64_t{table[SampleAt<Word>(src, 0)]} | uint64_t{table[SampleAt<Word>(src, 1)]} << 8 |
            uint64_t{table[SampleAt<Word>(src, 2)]} << 16 | uint64_t{table[SampleAt<Word>(src, 3)]} << 24 |
            uint64_t{table[SampleAt<Word>(src, 4)]} << 32 | uint64_t{table[SampleAt<Word>(src, 5)]} << 40 |
            uint64_t{table[SampleAt<Word>(src, 6)]} << 48 | uint64_t{table[SampleAt<Word>(src, 7)]} << 56;
        std::memcpy(dst, &out, 8);
    }
    for (; dst < end; ++dst, src += kBytes) *dst = table[SampleAt<Word>(src, 0)];
}

}  // namespace

uint8_t DisplayValue(uint32_t v, int32_t lo, int32_t hi) {
    const int64_t wide = v;
    if (wide > hi) return 255;
    if (wide <= lo) return 0;
    const int64_t d = int64_t{hi} - lo;  // >= 1 here, since lo < v <= hi
    return static_cast<uint8_t>(((wide - lo) * 510 + d) / (2 * d));
}

bool IntensityTable::Prepare(int32_t lo, int32_t hi, uint16_t depth) {
    const uint32_t entries = EntriesFor(depth);
    if (built_ >= entries && lo == lo_ && hi == hi_) return true;
    if (capacity_ < entries) {
        built_ = 0;
        if (!GrowBuffer(values_, capacity_, entries)) return false;
    }
    FillTable(values_.get(), entries, lo, hi);
    built_ = entries;
    lo_ = lo;
    hi_ = hi;
    ++builds_;
    return true;
}

bool MapIntensity(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth, int32_t lo, int32_t hi,
                  uint8_t* mapped, uint32_t mappedStride, IntensityTable& table) {
    if (!table.Prepare(lo, hi, depth)) return false;
    const uint8_t* values = table.Values();
    const size_t rawStride = size_t{width} * BytesPerSample(depth);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = raw + y * rawStride;
        uint8_t* dst = mapped + size_t{height - 1 - y} * mappedStride;
        if (BytesPerSample(depth) == 1)
            MapRow<false>(src, width, values, dst);
        else
            MapRow<true>(src, width, values, dst);
    }
    return true;
}
