#include "display/StatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace {

// Room for the longest text: a finite double with four decimals has at most
// 309 integer digits, a sign, the point and the decimals.
constexpr int kTextBytes = 400;

// The magnitude of a negative 32-bit number, INT32_MIN included.
uint32_t Magnitude(int32_t n) {
    return 0u - static_cast<uint32_t>(n);
}

// A time the read-outs can show as a number: finite and below 1000 s.
// Anything else in a time table (1000 s or more, not a number, infinite)
// is shown as "???".
bool ShowableTime(double t) {
    return std::isfinite(t) && t < 1000;
}

}  // namespace

std::array<int32_t, kStatusParts> StatusPartEdges(int32_t width, int32_t unit) {
    // 64 bits: no product or difference of two 32-bit inputs overflows.
    const int64_t w = width;
    const int64_t c = unit < 1 ? 1 : unit;
    int64_t e[kStatusParts];
    if (w > 24 * c) {
        e[0] = 6 * c, e[1] = w - 19 * c, e[2] = w - 15 * c, e[3] = w - 11 * c, e[4] = w - 5 * c;
    } else if (w > 20 * c) {
        e[0] = 6 * c, e[1] = w - 15 * c, e[2] = w - 15 * c, e[3] = w - 11 * c, e[4] = w - 5 * c;
    } else if (w > 15 * c) {
        e[0] = w - 15 * c, e[1] = w - 15 * c, e[2] = w - 15 * c, e[3] = w - 11 * c, e[4] = w - 5 * c;
    } else if (w > 8 * c) {
        e[0] = 0, e[1] = 0, e[2] = 0, e[3] = 4 * c, e[4] = 8 * c;
    } else {
        e[0] = 0, e[1] = 0, e[2] = 0, e[3] = -1, e[4] = -1;
    }
    e[5] = -1;
    // Every edge lies between 0 and the width (or is -1), so it fits.
    std::array<int32_t, kStatusParts> edges;
    for (int i = 0; i < kStatusParts; ++i) edges[i] = static_cast<int32_t>(e[i]);
    return edges;
}

StatusLayout StatusPartLayout(int32_t width, int32_t unit, int32_t regionWidth) {
    const int64_t w = width;
    const int64_t c = unit < 1 ? 1 : unit;
    const int64_t slack = w - 25 * c;  // part 1's width in the wide layout
    const int64_t region = std::min<int64_t>(std::max<int64_t>(regionWidth, 0), std::max<int64_t>(slack, 0));
    StatusLayout layout;
    layout.edges.fill(-1);
    if (region == 0) {
        const std::array<int32_t, kStatusParts> six = StatusPartEdges(width, unit);
        std::copy(six.begin(), six.end(), layout.edges.begin());
        layout.parts = kStatusParts;
        return layout;
    }
    // What is left of the width is at least 25 units: the wide layout.
    const auto rest = static_cast<int32_t>(w - region);
    const std::array<int32_t, kStatusParts> six = StatusPartEdges(rest, unit);
    std::copy(six.begin(), six.end() - 1, layout.edges.begin());
    layout.edges[kStatusParts - 1] = rest;
    layout.parts = kStatusParts + 1;
    return layout;
}

std::optional<double> FrameTimeOf(const QmvMovie& movie, int32_t frame) {
    if (frame < 0) return std::nullopt;
    const auto index = static_cast<uint32_t>(frame);
    if (index >= movie.FrameCount()) return std::nullopt;
    return movie.Time(index);
}

std::string StatusShotText(int32_t shot) {
    char text[kTextBytes];
    if (shot < 0)
        std::snprintf(text, sizeof text, " Shot z%u", static_cast<unsigned>(Magnitude(shot)));
    else
        std::snprintf(text, sizeof text, " Shot %d", static_cast<int>(shot));
    return text;
}

std::string StatusFrameText(int32_t frame) {
    if (frame < 0) return " ";
    char text[kTextBytes];
    std::snprintf(text, sizeof text, " %04d", static_cast<int>(frame));
    return text;
}

std::string StatusTimeText(std::optional<double> time) {
    if (!time) return " ";
    if (!ShowableTime(*time)) return " ???";
    char text[kTextBytes];
    std::snprintf(text, sizeof text, " %.4f", *time);
    return text;
}

std::string StatusCursorText(int32_t column, int32_t row) {
    if (column < 0) return " ";
    char text[kTextBytes];
    std::snprintf(text, sizeof text, "  %d, %d", static_cast<int>(column), static_cast<int>(row));
    return text;
}

std::string StatusValueText(int32_t value) {
    if (value < 0) return " ";
    char text[kTextBytes];
    std::snprintf(text, sizeof text, "  %d", static_cast<int>(value));
    return text;
}

std::string ShotReadoutText(int32_t shot) {
    char text[kTextBytes];
    if (shot < 0)
        std::snprintf(text, sizeof text, "z%u", static_cast<unsigned>(Magnitude(shot)));
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(shot));
    return text;
}

std::string TimeReadoutText(std::optional<double> time) {
    if (!time) return " ";
    if (!ShowableTime(*time)) return "???";
    char text[kTextBytes];
    std::snprintf(text, sizeof text, "%.2f", *time);
    return text;
}

PlayButtonStates PlayButtonsFor(int32_t play) {
    return {play != 0 ? kStopImage : kPlayImage, play == 1};
}
