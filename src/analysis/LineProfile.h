// The raw samples along a straight line of a frame: one sample per pixel
// step from the start point to the end point, each the sample of the nearest
// pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/RegionStats.h"

// A line from (x0, y0) to (x1, y1) in image pixels (as PixelRect).
struct PixelLine {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    bool operator==(const PixelLine&) const = default;
};

struct ProfileSample {
    double position = 0;  // distance from the line's start, in pixels
    uint32_t x = 0;       // the pixel sampled
    uint32_t y = 0;
    uint32_t value = 0;  // its raw sample
};

// The points of the line: steps = max(|x1 - x0|, |y1 - y0|), and point i
// (0 .. steps) is the pixel nearest to start + i * (end - start) / steps,
// halves rounded up (towards +x, +y) in both directions, so a reversed
// line samples the same pixels in reverse order. Its position is
// i * the line's length / steps (0 for the one point of a line whose ends
// are the same pixel). Points outside a frame of `frameWidth` x
// `frameHeight` are left out: the rest keep the positions they have on the
// whole line, measured from the start point as given. Work is in proportion
// to the points inside the frame, whatever the line's ends. Fills
// `points` with value 0.
void LinePoints(const PixelLine& line, uint32_t frameWidth, uint32_t frameHeight, std::vector<ProfileSample>& points);

// LinePoints with each point's sample read from `frame` (a whole raw frame,
// see FrameView): the line profile.
std::vector<ProfileSample> SampleLine(const RawView& frame, const PixelLine& line);
