#include "display/ColourBar.h"

#include "imaging/IntensityWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Rows are kept within this distance of the bar's top, far enough for any
// real bar (at most 65535 rows tall) and near enough that differences and
// a step of one row stay inside 32 bits.
constexpr double kFarRow = 1 << 29;

double Nearest(double x) {
    return std::trunc(x + 0.5);
}

int32_t SaturateRow(double row) {
    return static_cast<int32_t>(std::clamp(row, -kFarRow, kFarRow));
}

int32_t Saturate32(double v) {
    return static_cast<int32_t>(std::clamp<double>(v, INT32_MIN, INT32_MAX));
}

int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool Scaled(const ColourBarState& bar) {
    return bar.BarScale > 0;
}

// The row of a line at `value`: BarHeight - nearest(value * BarScale).
int32_t LineRow(const ColourBarState& bar, int64_t value) {
    const double product = Scaled(bar) ? static_cast<double>(value) * bar.BarScale : 0.0;
    return SaturateRow(bar.BarHeight - Nearest(product));
}

// (BarHeight - y) / BarScale for a bar with a scale.
double ValueAtRow(const ColourBarState& bar, int32_t y) {
    return static_cast<double>(int64_t{bar.BarHeight} - y) / bar.BarScale;
}

bool Near(int32_t y, int32_t line) {
    return std::abs(int64_t{y} - line) <= kBarGrabRows;
}

bool DraggingUpper(const ColourBarState& bar) {
    return bar.DragState == kBarHoverUpper || bar.DragState == kBarDragUpper;
}

// The line the hover or drag in progress is about.
int32_t ActiveLine(const ColourBarState& bar) {
    return DraggingUpper(bar) ? bar.UpperLineY : bar.LowerLineY;
}

// Where the dragged line may go for a mouse row: the upper line stays
// above the lower one, the lower line below the upper one.
int32_t DragRow(const ColourBarState& bar, bool upper, int32_t y) {
    if (upper) return y < bar.LowerLineY ? y : bar.LowerLineY - 1;
    return y > bar.UpperLineY ? y : bar.UpperLineY + 1;
}

void Invert(BarReaction& r, int32_t row) {
    if (row >= 0) r.InvertRows[r.InvertCount++] = row;
}

// The inverted line drawn for a drag in progress, or -1 when none shows:
// none was drawn yet, or it lies on the dragged line itself.
int32_t GhostOffTheLine(const ColourBarState& bar) {
    return bar.GhostY >= 0 && bar.GhostY != ActiveLine(bar) ? bar.GhostY : -1;
}

void ShowTip(BarReaction& r, bool upper, int32_t row) {
    r.ShowTip = true;
    r.TipUpper = upper;
    r.TipRow = row;
}

void MoveGhost(ColourBarState& bar, BarReaction& r, int32_t y) {
    const bool upper = bar.DragState == kBarDragUpper;
    const int32_t row = DragRow(bar, upper, y);
    if (row == bar.GhostY) return;
    Invert(r, GhostOffTheLine(bar));
    if (row != ActiveLine(bar)) Invert(r, row);
    bar.GhostY = row;
    ShowTip(r, upper, row);
}

// The new ImageMax for a release of the upper line at row y: not above
// PixelMax, at least ImageMin + 7.
int64_t UpperValue(const ColourBarState& bar, const BarLimits& limits, int32_t y) {
    const double raw = ValueAtRow(bar, y);
    const int64_t v = raw > limits.PixelMax ? limits.PixelMax : static_cast<int64_t>(std::max<double>(raw, INT32_MIN));
    return WithUpperLimit({limits.ImageMin, limits.ImageMax}, limits.PixelMax, v).ImageMax;
}

// The new ImageMin for a release of the lower line at row y: at most
// ImageMax - 7, not below 0.
int64_t LowerValue(const ColourBarState& bar, const BarLimits& limits, int32_t y) {
    return WithLowerLimit({limits.ImageMin, limits.ImageMax}, Saturate32(ValueAtRow(bar, y))).ImageMin;
}

// Sets the dragged limit from the release row; false when it stays.
bool SetDraggedLimit(ColourBarState& bar, BarLimits& limits, bool upper, int32_t y) {
    if (upper) {
        const int64_t v = UpperValue(bar, limits, y);
        if (v == limits.ImageMax) return false;
        limits.ImageMax = static_cast<int32_t>(v);
        bar.UpperLineY = std::min(LineRow(bar, v), bar.LowerLineY - 1);
    } else {
        const int64_t v = LowerValue(bar, limits, y);
        if (v == limits.ImageMin) return false;
        limits.ImageMin = static_cast<int32_t>(v);
        bar.LowerLineY = std::max(LineRow(bar, v), bar.UpperLineY + 1);
    }
    return true;
}

}  // namespace

void PlaceLimitLines(ColourBarState& bar, const BarLimits& limits) {
    bar.BarScale = bar.BarHeight > 0 && limits.PixelMax > 0 ? static_cast<double>(bar.BarHeight) / limits.PixelMax : 0;
    bar.UpperLineY = LineRow(bar, limits.ImageMax);
    bar.LowerLineY = LineRow(bar, limits.ImageMin);
    if (bar.LowerLineY <= bar.UpperLineY) bar.LowerLineY = bar.UpperLineY + 1;
}

int32_t NearestValueAtRow(const ColourBarState& bar, int32_t y) {
    return Scaled(bar) ? Saturate32(Nearest(ValueAtRow(bar, y))) : 0;
}

void FormatLimitTip(char* text, bool upper, int32_t value, int32_t pixelMax) {
    std::snprintf(text, 256, upper ? "Upper limit %d of %d" : "Lower limit %d of %d", static_cast<int>(value),
                  static_cast<int>(pixelMax));
}

BarRows GradientRows(const ColourBarState& bar) {
    return {std::max(bar.UpperLineY + 1, 0), std::min(bar.LowerLineY - 1, bar.BarHeight - 1)};
}

BarRows BlackRows(const ColourBarState& bar) {
    return {std::max(bar.LowerLineY, 0), bar.BarHeight - 1};
}

bool RowOnBar(const ColourBarState& bar, int32_t y) {
    return y >= 0 && y < bar.BarHeight;
}

int PaletteIndexAtRow(const ColourBarState& bar, int32_t y) {
    const double gap = static_cast<double>(int64_t{bar.LowerLineY} - bar.UpperLineY);
    const double e = Nearest(static_cast<double>(int64_t{bar.LowerLineY} - y) * (255.0 / gap));
    return static_cast<int>(std::clamp(e, 0.0, 255.0));
}

int32_t DrawnGhostRow(const ColourBarState& bar) {
    if (bar.DragState != kBarDragUpper && bar.DragState != kBarDragLower) return -1;
    return GhostOffTheLine(bar);
}

int32_t BarMouseRow(uint16_t highWord, int32_t barHeight, BarMouse event) {
    int64_t y = std::max<int64_t>(static_cast<int16_t>(highWord), 0);
    const int64_t lowest = event == BarMouse::ButtonDown ? int64_t{barHeight} - 1 : barHeight;
    return Saturate32(std::min(y, lowest));
}

BarReaction BarMouseMove(ColourBarState& bar, int32_t y) {
    BarReaction r;
    switch (bar.DragState) {
        case kBarUnarmed:
            r.ArmLeave = true;
            bar.DragState = kBarIdle;
            [[fallthrough]];
        case kBarIdle:
            if (!Scaled(bar)) break;  // nothing to drag on a bar without a scale
            if (Near(y, bar.UpperLineY)) {
                bar.DragState = kBarHoverUpper;
            } else if (Near(y, bar.LowerLineY)) {
                bar.DragState = kBarHoverLower;
            } else {
                break;
            }
            r.TakeMouse = true;
            ShowTip(r, bar.DragState == kBarHoverUpper, y);
            break;
        case kBarHoverUpper:
        case kBarHoverLower:
            if (!Near(y, ActiveLine(bar))) {
                bar.DragState = kBarIdle;
                r.GiveBackMouse = true;
            }
            break;
        case kBarDragUpper:
        case kBarDragLower:
            MoveGhost(bar, r, y);
            break;
        default:
            break;
    }
    return r;
}

BarReaction BarButtonDown(ColourBarState& bar, int32_t y) {
    BarReaction r;
    if (bar.DragState != kBarHoverUpper && bar.DragState != kBarHoverLower) return r;
    const bool upper = bar.DragState == kBarHoverUpper;
    bar.GhostY = DragRow(bar, upper, y);
    if (bar.GhostY != ActiveLine(bar)) Invert(r, bar.GhostY);
    bar.DragState = upper ? kBarDragUpper : kBarDragLower;
    return r;
}

BarReaction BarButtonUp(ColourBarState& bar, BarLimits& limits, int32_t y) {
    BarReaction r;
    if (bar.DragState != kBarDragUpper && bar.DragState != kBarDragLower) return r;
    const bool upper = bar.DragState == kBarDragUpper;
    r.GiveBackMouse = true;
    // A scale lost during the drag (the bar shrank to nothing) sets nothing.
    if (y != ActiveLine(bar) && Scaled(bar) && SetDraggedLimit(bar, limits, upper, y))
        r.LimitsChanged = true;  // the repaint removes the inverted line
    else
        Invert(r, GhostOffTheLine(bar));
    bar.GhostY = -1;
    bar.DragState = kBarIdle;
    return r;
}

BarReaction BarMouseLeave(ColourBarState& bar) {
    BarReaction r;
    if (bar.DragState < kBarHoverUpper || bar.DragState > kBarDragLower) return r;
    r.GiveBackMouse = true;
    Invert(r, GhostOffTheLine(bar));
    bar.GhostY = -1;
    bar.DragState = kBarUnarmed;
    return r;
}
