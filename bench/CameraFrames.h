// Frames for the benchmarks that look like a camera's: a smooth structure
// that drifts from frame to frame, with noise.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

// The samples of frame `frame`, `side` x `side`, 12-bit values.
inline std::vector<uint16_t> CameraFrame(uint32_t side, int frame) {
    std::vector<uint16_t> samples(size_t{side} * side);
    uint32_t noise = 12345u + static_cast<uint32_t>(frame);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 1500 + 1200 * std::sin(x * 0.01 + frame * 0.2) * std::cos(y * 0.013) + (noise >> 28);
            samples[size_t{y} * side + x] = static_cast<uint16_t>(v);
        }
    return samples;
}

}  // namespace bench
