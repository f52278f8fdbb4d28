// What the measurement tests compare against, worked out the plain way:
// statistics in two passes in long double, and movies of random samples
// that keep the samples they were made of.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "movie/FrameRect.h"
#include "qmvwriter/QmvWriter.h"

namespace testsupport {

struct PlainStats {
    uint64_t pixels = 0;
    long double mean = 0, std = 0;
    uint32_t min = UINT32_MAX, max = 0;
};

// The statistics of rectangle `r` of a frame `width` samples wide: the
// mean, then the sample deviation from it.
template <typename Sample>
PlainStats TwoPass(const std::vector<Sample>& samples, uint32_t width, const FrameRect& r) {
    std::vector<uint32_t> picked;
    for (uint32_t y = r.y; y < r.y + r.height; ++y)
        for (uint32_t x = r.x; x < r.x + r.width; ++x) picked.push_back(samples[size_t{y} * width + x]);
    PlainStats e;
    e.pixels = picked.size();
    for (uint32_t v : picked) {
        e.mean += v;
        e.min = std::min(e.min, v);
        e.max = std::max(e.max, v);
    }
    e.mean /= picked.size();
    long double squares = 0;
    for (uint32_t v : picked) squares += (v - e.mean) * (v - e.mean);
    e.std = picked.size() > 1 ? std::sqrt(squares / (picked.size() - 1)) : 0;
    return e;
}

// Expects `s` (a RegionStats) to be `e`: counts exact, the mean to the
// double, the deviation to 1e-12 relative.
template <typename Stats>
void ExpectStats(const Stats& s, const PlainStats& e) {
    EXPECT_EQ(s.pixels, e.pixels);
    EXPECT_DOUBLE_EQ(s.mean, static_cast<double>(e.mean));
    EXPECT_NEAR(s.std, static_cast<double>(e.std), 1e-12 * (1 + static_cast<double>(e.std)));
    EXPECT_EQ(s.min, e.min);
    EXPECT_EQ(s.max, e.max);
}

// A movie of `count` frames of random samples, raw or JPEG-2000 (codec
// "JP2" or "JPC"), frame i taken at time i / 1000 - 0.002 s.
struct RandomMovie {
    qmvwriter::Bytes bytes;
    std::vector<std::vector<uint16_t>> samples;  // per frame, raster order

    RandomMovie(uint16_t width, uint16_t height, uint16_t depth, const char* codec, int count, uint16_t colour = 0) {
        std::mt19937 random(width * 131 + height * 7 + depth);
        std::vector<qmvwriter::Frame> frames;
        for (int i = 0; i < count; ++i) {
            std::vector<uint16_t> s(size_t{width} * height);
            for (uint16_t& v : s) v = static_cast<uint16_t>(random() & ((1u << depth) - 1));
            samples.push_back(s);
            frames.push_back({i / 1000.0 - 0.002, codec[0] ? qmvwriter::EncodeJpeg2000(s, width, height, depth,
                                                                                       {.jp2File = codec[2] == '2'})
                                                           : qmvwriter::RawPayload(s, depth)});
        }
        QmvHeader h = qmvwriter::MakeHeader(width, height, depth, codec);
        h.Colour = colour;
        bytes = qmvwriter::BuildMovie(h, frames);
    }
};

}  // namespace testsupport
