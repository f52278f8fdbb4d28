/*
 * Turns histograms, typed numbers and mouse columns into intensity limits and plot geometry, and
 * counts the frame on screen. CountShownFrame fills a histogram and its key; AutoWindow derives
 * limits from such a histogram and PlotHeights its bars. A drag picks its line with LineNear and
 * turns the mouse column into a limit with PlotValue, while PlotColumn places the line again for
 * drawing. Nothing is kept here between calls: results go back by value or into the caller's
 * objects.
 */
#include "dialogs/BrightnessWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/Session.h"
#include "base/Settings.h"
#include "playback/MovieViewer.h"

namespace {

int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The highest ImageMax a window may have: PixelMax, but never below 7.
int64_t TopOfRange(int32_t pixelMax) {
    return std::max<int64_t>(pixelMax, kNarrowestWindow);
}

// One more than PixelMax: the number of values the plot spans.
int64_t ValuesOnPlot(const PlotScale& scale) {
    // Widened before the 1 is added, since PixelMax may be INT32_MAX. The result is at least 1, so
    // the plot functions can divide by it.
    return std::max<int64_t>(scale.PixelMax, 0) + 1;
}

}  // namespace

WindowLimits AutoWindow(const SampleHistogram& histogram, int32_t pixelMax, WindowLimits current) {
    uint32_t low = 0, high = 0;
    if (!PercentilePoints(histogram, low, high)) return current;
    int64_t hi = std::min<int64_t>(high, std::max(pixelMax, 0));
    int64_t lo = std::min<int64_t>(low, hi);
    // A frame holding only the value 100 gives 97 to 104: 7 / 2 rounds down to 3 below, and the
    // rest goes above.
    if (hi - lo < kNarrowestWindow) {
        lo -= (kNarrowestWindow - (hi - lo)) / 2;
        hi = lo + kNarrowestWindow;
    }
    // Shifts both ends so the width survives: -2 to 5 becomes 0 to 7.
    if (lo < 0) {
        hi -= lo;
        lo = 0;
    }
    const int64_t top = TopOfRange(pixelMax);
    // Only a widened window can get here, so it is exactly 7 wide and, as top is at least 7, lo
    // stays at 0 or above. With PixelMax 255, 251 to 258 becomes 248 to 255.
    if (hi > top) {
        lo -= hi - top;
        hi = top;
    }
    return {Saturate32(lo), Saturate32(hi)};
}

WindowLimits FullRangeWindow(int32_t pixelMax) {
    return {0, Saturate32(TopOfRange(pixelMax))};
}

WindowLimits TypedWindow(WindowLimits current, int32_t pixelMax, int64_t typedMin, int64_t typedMax) {
    const bool minChanged = typedMin != current.ImageMin, maxChanged = typedMax != current.ImageMax;
    if (!minChanged && !maxChanged) return current;
    if (!minChanged) return WithUpperLimit(current, pixelMax, typedMax);
    if (!maxChanged) return WithLowerLimit(current, typedMin);
    int64_t lo = std::max<int64_t>(typedMin, 0);
    int64_t hi = std::min<int64_t>(typedMax, pixelMax);
    // Also catches a pair typed the wrong way round: 200 and 100 give 200 to 207.
    if (hi - lo < kNarrowestWindow) hi = lo + kNarrowestWindow;
    const int64_t top = TopOfRange(pixelMax);
    if (hi > top) {
        hi = top;
        lo = std::max<int64_t>(hi - kNarrowestWindow, 0);
    }
    return {Saturate32(lo), Saturate32(hi)};
}

bool ParseLimitText(const char* text, int64_t& value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    // Capping at each digit keeps a long number from overflowing. The cap is one past INT32_MAX so
    // that, negated, it still reaches INT32_MIN.
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t{INT32_MAX} + 1);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') return false;
    value = Saturate32(negative ? -v : v);
    return true;
}

int32_t PlotColumn(const PlotScale& scale, int64_t value) {
    if (scale.Width <= 0 || value <= 0) return 0;
    const int64_t values = ValuesOnPlot(scale);
    if (value >= values) return scale.Width - 1;
    return static_cast<int32_t>(std::min<int64_t>(value * scale.Width / values, scale.Width - 1));
}

int32_t PlotValue(const PlotScale& scale, int32_t column) {
    if (scale.Width <= 0) return 0;
    const int64_t values = ValuesOnPlot(scale);
    const int64_t c = std::clamp<int64_t>(column, 0, scale.Width - 1);
    // Division rounded up, the inverse of PlotColumn's rounding down: with 100 columns for 256
    // values, column 1 gives 355 / 100 = 3, and PlotColumn puts 3 in column 1 but 2 in column 0.
    return static_cast<int32_t>(std::min<int64_t>((c * values + scale.Width - 1) / scale.Width, values - 1));
}

void PlotHeights(const SampleHistogram& histogram, const PlotScale& scale, int32_t height, bool logCount,
                 std::vector<int32_t>& heights, std::vector<uint64_t>& columnCounts) {
    const int32_t width = std::max(scale.Width, 0);
    heights.assign(width, 0);
    columnCounts.assign(width, 0);
    if (width == 0 || height <= 0 || histogram.Total() == 0) return;
    const uint32_t* counts = histogram.Counts();
    for (uint32_t v = 0; v < histogram.Entries(); ++v)
        if (counts[v]) columnCounts[PlotColumn(scale, v)] += counts[v];
    const uint64_t largest = *std::max_element(columnCounts.begin(), columnCounts.end());
    const double logLargest = std::log1p(static_cast<double>(largest));
    for (int32_t c = 0; c < width; ++c) {
        const uint64_t n = columnCounts[c];
        // Past this check largest is at least 1, so neither division below has a zero divisor.
        if (n == 0) continue;
        // With counts 9 and 99 on 100 rows, the smaller bar is 50 rows tall by logarithm and 9 by
        // count.
        int64_t h = logCount ? static_cast<int64_t>(std::log1p(static_cast<double>(n)) / logLargest * height + 0.5)
                             : static_cast<int64_t>(static_cast<double>(n) * height / static_cast<double>(largest));
        heights[c] = static_cast<int32_t>(std::clamp<int64_t>(h, 1, height));
    }
}

PlotLine LineNear(int32_t x, int32_t lowerColumn, int32_t upperColumn) {
    const int64_t toUpper = std::llabs(int64_t{x} - upperColumn), toLower = std::llabs(int64_t{x} - lowerColumn);
    if (toUpper > kPlotGrabColumns && toLower > kPlotGrabColumns) return PlotLine::None;
    // When both lines share a column the distances always tie, and the side the mouse is on
    // decides, so either line can still be picked up.
    if (toUpper != toLower) return toUpper < toLower ? PlotLine::Upper : PlotLine::Lower;
    return x >= upperColumn ? PlotLine::Upper : PlotLine::Lower;
}

ShownFrameKey CurrentFrameKey(const MovieViewer& viewer) {
    ShownFrameKey key;
    const int32_t frame = viewer.CurFrame;
    if (!FileLoaded || !viewer.Block || frame < 0 || viewer.FrameUnreadable) return key;
    key.Loaded = true;
    const QmvMovie& movie = viewer.Movie();
    key.File = movie.Path;
    key.Width = movie.MovieHeader.Width;
    key.Height = movie.MovieHeader.Height;
    key.Depth = movie.MovieHeader.Depth;
    key.Colour = movie.MovieHeader.Colour;
    key.Frame = frame;
    key.Slot = viewer.Shown;
    return key;
}

void CountShownFrame(const MovieViewer& viewer, SampleHistogram& histogram, ShownFrameKey& key) {
    constexpr int kAttempts = 4;
    // The limit keeps fast playback from holding up the caller. If every attempt was overtaken,
    // the last count and its key remain.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        key = CurrentFrameKey(viewer);
        if (!key.Loaded) {
            histogram.Clear();
            return;
        }
        histogram.Count(viewer.Raw[key.Slot], key.Width, key.Height, key.Depth);
        // The playback thread writes CurFrame before Shown and fills the slot
        // that is not shown: a count that began and ended on the same frame
        // and slot read that frame alone.
        if (viewer.CurFrame == key.Frame && viewer.Shown == key.Slot) return;
    }
}
