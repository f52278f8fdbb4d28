// Intensity mapping: raw samples through the intensity window (lo, hi) into
// 8-bit display values, and the turn from top-down raw rows to the
// bottom-up rows of the display image.
//
// The display value of a sample v (unsigned) for the signed limits lo, hi:
//   255 when v > hi;
//   else 0 when v <= lo;
//   else (v - lo) * 255 / (hi - lo), rounded to nearest with halves up.
// The tests are taken in that order, so limits with lo >= hi (which the
// window commands and the settings rules never make) give a plain
// threshold: 0 up to hi, 255 above. Every pair of int32 limits is valid;
// the arithmetic is 64-bit and never divides by zero.
#pragma once

#include <cstdint>
#include <memory>

// The display value of one sample, computed on its own. The mapping uses
// it to fill its look-up table; the colour bar and read-outs can use it for
// single values.
uint8_t DisplayValue(uint32_t v, int32_t lo, int32_t hi);

// Look-up table from raw sample to display value for one intensity window:
// 256 entries for frames of up to 8 bits (one byte per sample), 65536 for
// deeper frames, so that samples with bits above the movie's depth (a
// damaged file) still index inside the table.
//
// One table belongs to whoever maps frames (the viewer keeps one for its
// mappings) and is used by one thread at a time. It is rebuilt only when
// the limits or the sample width change; its storage is allocated on first
// use and grows once to 65536 entries when a deeper movie comes, never
// per frame.
class IntensityTable {
public:
    static constexpr uint32_t kByteEntries = 256;
    static constexpr uint32_t kWordEntries = 65536;

    // Makes the table hold the display values for (lo, hi) and samples of
    // `depth` bits. Returns false when its storage could not be allocated;
    // the table is then empty (Values() is null).
    bool Prepare(int32_t lo, int32_t hi, uint16_t depth);

    // Entry v is the display value of sample v; valid after a successful
    // Prepare for as many entries as that depth needs.
    const uint8_t* Values() const { return values_.get(); }

    // Number of times the entries were computed: a check that unchanged
    // limits reuse them.
    uint64_t Builds() const { return builds_; }

private:
    std::unique_ptr<uint8_t[]> values_;  // owned here; kWordEntries or kByteEntries bytes
    uint32_t capacity_ = 0;              // entries allocated
    uint32_t built_ = 0;                 // entries valid for lo_, hi_; 0 when none
    int32_t lo_ = 0;
    int32_t hi_ = 0;
    uint64_t builds_ = 0;
};

// Maps a raw frame (`height` rows of `width` samples, top row first; one
// byte per sample when depth <= 8, else 16 bits, least significant byte
// first) through the window (lo, hi) into `mapped`, whose row r holds raw
// row height - 1 - r and is `mappedStride` bytes apart from the next.
// Only the first `width` bytes of each mapped row are written; padding is
// left as it is. The caller reads the limits once per frame and passes
// them in; `table` is the caller's cache (see IntensityTable). Returns
// false, writing nothing, when the table could not be allocated.
bool MapIntensity(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth, int32_t lo, int32_t hi,
                  uint8_t* mapped, uint32_t mappedStride, IntensityTable& table);
