// A rectangle of pixels that lies inside a frame.
#pragma once

#include <cstdint>

// Columns x .. x + width - 1 and rows y .. y + height - 1 of a frame, x to
// the right and y down from its top-left pixel; width and height at least 1
// when not Empty().
struct FrameRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool Empty() const { return width == 0 || height == 0; }
    uint64_t Pixels() const { return uint64_t{width} * height; }
};
