#include "analysis/LineProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The coordinate of point i on the axis from `from` by `delta` in `steps`
// steps: from + floor((2 i delta + steps) / (2 steps)), that is i * delta /
// steps rounded to the nearest integer, halves up, exactly (in 128 bits:
// i and delta may each come near 2^32).
int64_t Coordinate(int64_t from, int64_t delta, int64_t steps, int64_t i) {
    if (steps == 0) return from;
    const __int128 a = static_cast<__int128>(2 * i) * delta + steps, b = 2 * static_cast<__int128>(steps);
    __int128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return from + static_cast<int64_t>(q);
}

// Narrows [lo, hi] to the points whose coordinate lies in [0, limit - 1];
// false when none does. The coordinate is monotonic in i (rising when
// `increasing`, else falling), so those points form one run, found by
// bisection.
template <typename Coord>
bool AxisRange(Coord coord, int64_t limit, bool increasing, int64_t& lo, int64_t& hi) {
    auto ok = [&](int64_t i) { return coord(i) >= 0 && coord(i) < limit; };
    auto before = [&](int64_t i) { return increasing ? coord(i) < 0 : coord(i) >= limit; };
    // The first i not before the frame on this axis.
    int64_t a = lo, b = hi + 1;
    while (a < b) {
        const int64_t mid = a + (b - a) / 2;
        if (before(mid))
            a = mid + 1;
        else
            b = mid;
    }
    if (a > hi || !ok(a)) return false;
    // The last i that is still inside.
    int64_t c = a, d = hi;
    while (c < d) {
        const int64_t mid = c + (d - c + 1) / 2;
        if (ok(mid))
            c = mid;
        else
            d = mid - 1;
    }
    lo = a;
    hi = c;
    return true;
}

}  // namespace

void LinePoints(const PixelLine& line, uint32_t frameWidth, uint32_t frameHeight, std::vector<ProfileSample>& points) {
    points.clear();
    const int64_t dx = int64_t{line.x1} - line.x0;
    const int64_t dy = int64_t{line.y1} - line.y0;
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    auto xAt = [&](int64_t i) { return Coordinate(line.x0, dx, steps, i); };
    auto yAt = [&](int64_t i) { return Coordinate(line.y0, dy, steps, i); };
    int64_t lo = 0, hi = steps;
    if (!AxisRange(xAt, frameWidth, dx >= 0, lo, hi) || !AxisRange(yAt, frameHeight, dy >= 0, lo, hi)) return;
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    points.reserve(static_cast<size_t>(hi - lo + 1));
    for (int64_t i = lo; i <= hi; ++i) {
        ProfileSample p;
        p.position = steps == 0 ? 0.0 : static_cast<double>(i) * length / static_cast<double>(steps);
        p.x = static_cast<uint32_t>(xAt(i));
        p.y = static_cast<uint32_t>(yAt(i));
        points.push_back(p);
    }
}

std::vector<ProfileSample> SampleLine(const RawView& frame, const PixelLine& line) {
    std::vector<ProfileSample> points;
    if (!frame.data) return points;
    LinePoints(line, frame.width, frame.height, points);
    for (ProfileSample& p : points) p.value = SampleAt(frame, p.x, p.y);
    return points;
}
