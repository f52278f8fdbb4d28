// The brightness and contrast window's rules: the automatic window from a
// frame's histogram, the full range, limits typed or dragged, the mapping
// between plot columns and raw values, the bar heights of the drawn
// histogram, and counting the frame on screen from the viewer's shown slot.
// The window itself (BrightnessWindow_win.cpp) only feeds it and draws.
//
// Every window it makes keeps the rules the colour bar and the brightness
// commands keep: ImageMin >= 0, ImageMax - ImageMin >= 7, ImageMax not
// above PixelMax where the range allows (a movie of fewer than 3 bits has
// ImageMax 7 above its PixelMax).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Histogram.h"
#include "imaging/IntensityWindow.h"

class MovieViewer;

// The window from the 0.1 % point to the 99.9 % point of the histogram
// (PercentilePoints): ImageMin the low point, ImageMax the high point, so
// that the low point shows black and the high point white. Points above
// PixelMax are lowered to it. A window narrower than 7 (a frame of one or
// a few values) is widened around its middle, so that the values it holds
// show as distinct greys, then moved inside 0..PixelMax. An empty
// histogram gives `current` unchanged.
WindowLimits AutoWindow(const SampleHistogram& histogram, int32_t pixelMax, WindowLimits current);

// 0 to PixelMax (to 7 when PixelMax is smaller).
WindowLimits FullRangeWindow(int32_t pixelMax);

// The two typed numbers: a field that still holds the current limit leaves
// it alone and the other is set as its line would be dragged. When both
// changed, ImageMin is raised to 0 and ImageMax lowered to PixelMax; a pair
// narrower than 7 keeps ImageMin and raises ImageMax, and where that would
// pass PixelMax the window ends at PixelMax instead.
WindowLimits TypedWindow(WindowLimits current, int32_t pixelMax, int64_t typedMin, int64_t typedMax);

// A number typed into a field: optional blanks, an optional sign, decimal
// digits, optional blanks; values beyond 32 bits are held at the nearest
// 32-bit value. False for anything else (empty, letters, a lone sign).
bool ParseLimitText(const char* text, int64_t& value);

// The histogram plot: `width` columns from value 0 at the left to PixelMax
// at the right, each column the same share of the PixelMax + 1 values.
struct PlotScale {
    int32_t Width = 0;
    int32_t PixelMax = 255;
};

// The column that holds `value`: value * Width / (PixelMax + 1), held
// inside the plot (values past PixelMax in the last column, negative ones in
// the first).
int32_t PlotColumn(const PlotScale& scale, int64_t value);

// The value a column stands for: the smallest value that lies in it or,
// for a column between two values of a plot wider than the range, the next
// value to its right (PixelMax for the columns right of PixelMax's).
int32_t PlotValue(const PlotScale& scale, int32_t column);

// Bar height of each column for a plot `height` rows tall: the column's
// count (the sum of its values' counts) in proportion to the largest
// column, which fills the height; with `logCount` log(1 + count) in
// proportion instead. A column with any samples is at least one row tall;
// an empty histogram gives no bars. `heights` gets Width entries; its
// storage is reused.
void PlotHeights(const SampleHistogram& histogram, const PlotScale& scale, int32_t height, bool logCount,
                 std::vector<int32_t>& heights, std::vector<uint64_t>& columnCounts);

// Which limit line a mouse column picks up: the nearer one within 3 columns,
// on a tie the upper line when the mouse is at or right of it, else the
// lower one.
enum class PlotLine { None, Lower, Upper };
inline constexpr int32_t kPlotGrabColumns = 3;
PlotLine LineNear(int32_t x, int32_t lowerColumn, int32_t upperColumn);

// Which frame a histogram was counted from: the movie (its file and
// geometry) and the frame and slot on screen.
struct ShownFrameKey {
    bool Loaded = false;
    std::string File;
    uint32_t Width = 0, Height = 0;
    uint16_t Depth = 0, Colour = 0;
    int32_t Frame = -1, Slot = -1;
    bool SameMovie(const ShownFrameKey& o) const {
        return Loaded == o.Loaded && File == o.File && Width == o.Width && Height == o.Height && Depth == o.Depth &&
               Colour == o.Colour;
    }
    bool operator==(const ShownFrameKey&) const = default;
};

// The key of what is on screen now (Loaded false and no frame when no movie
// is loaded or no frame shown yet).
ShownFrameKey CurrentFrameKey(const MovieViewer& viewer);

// Counts the samples of the viewer's shown slot into `histogram` and sets
// `key` to what was counted. The playback thread may put up the next frame
// meanwhile; a count during which the frame on screen changed is made
// again (a few times at most). Without a frame on screen the histogram is
// cleared. Runs on the user-interface thread.
void CountShownFrame(const MovieViewer& viewer, SampleHistogram& histogram, ShownFrameKey& key);
