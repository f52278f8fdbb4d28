// The colour bar's arithmetic and mouse rules: where the two limit lines
// lie, what value a row stands for, which palette entry paints a row, and
// what each mouse event does to the bar and to the intensity window. The
// window procedure (ColourBar_win.cpp) feeds it the events and carries out
// the reactions it returns.
//
// The bar is a vertical scale from 0 at the bottom row (BarHeight) to
// PixelMax at the top row (0). A black line marks ImageMax, a white line
// ImageMin; the palette runs between them, white above, black below. Either
// line can be dragged with the mouse to set its limit.
//
// Rounding: nearest(x) is x + 0.5 truncated toward zero; trunc(x) is x
// truncated toward zero. Rows and values are computed in double and in 64
// bits and saturated before they are stored, so that any 32-bit limits
// (a hand-edited registry) place the lines far off the bar instead of
// overflowing. A bar without a scale (no height, or PixelMax not positive)
// paints its lines at the bottom and cannot be dragged.
#pragma once

#include <cstdint>

// The intensity window as the bar reads and writes it.
struct BarLimits {
    int32_t PixelMax = 255;
    int32_t ImageMax = 255;
    int32_t ImageMin = 0;
};

// Mouse states of the bar.
enum BarDragState : int32_t {
    kBarUnarmed = -1,    // no leave notification armed: at the start, and after leaving the bar
    kBarIdle = 0,        // the mouse is not near a line
    kBarHoverUpper = 1,  // within 3 rows of the upper line: mouse captured, sizing cursor
    kBarHoverLower = 2,
    kBarDragUpper = 3,  // dragging the upper (ImageMax) line
    kBarDragLower = 4,
};

// Rows within this distance of a line pick the line up.
inline constexpr int32_t kBarGrabRows = 3;

// The one bar's state. UpperLineY < LowerLineY always.
struct ColourBarState {
    int32_t BarHeight = 0;   // client height
    int32_t BarWidth = 0;    // client width
    double BarScale = 0;     // client rows per raw unit; 0 when the bar has no scale
    int32_t UpperLineY = 0;  // row of the ImageMax line
    int32_t LowerLineY = 0;  // row of the ImageMin line
    int32_t DragState = kBarUnarmed;
    int32_t GhostY = -1;  // row of the inverted drag line now drawn; -1 when none
};

// Sets BarScale = BarHeight / PixelMax and places both lines at
// BarHeight - nearest(limit * BarScale). When the lower line would not lie
// below the upper one it goes one row below it.
void PlaceLimitLines(ColourBarState& bar, const BarLimits& limits);

// The raw value row `y` stands for, (BarHeight - y) / BarScale, rounded to
// nearest and saturated to 32 bits; 0 for a bar without a scale.
int32_t NearestValueAtRow(const ColourBarState& bar, int32_t y);

// The tip's text for a line at a value: "Upper limit V of P" or
// "Lower limit V of P". `text` holds 256 bytes.
void FormatLimitTip(char* text, bool upper, int32_t value, int32_t pixelMax);

// The rows of the bar to paint, all within 0..BarHeight - 1; an empty range
// has First > Last.
struct BarRows {
    int32_t First = 0;
    int32_t Last = -1;
};

// Rows between the two lines, on the bar: the palette gradient.
BarRows GradientRows(const ColourBarState& bar);
// Rows from the lower line down: black.
BarRows BlackRows(const ColourBarState& bar);
// True when a line's row lies on the bar and is drawn.
bool RowOnBar(const ColourBarState& bar, int32_t y);

// Palette entry of gradient row `y`: nearest((LowerLineY - y) * 255 / g),
// g the rows between the lines; 0 just above the lower line, 255 just
// below the upper one, clamped to 0..255.
int PaletteIndexAtRow(const ColourBarState& bar, int32_t y);

// The row of the inverted drag line the bar shows during a drag, or -1
// when none shows. A repaint during the drag draws it again.
int32_t DrawnGhostRow(const ColourBarState& bar);

// The mouse row of an event: the high word of lParam taken as signed 16
// bits, raised to 0, and lowered to BarHeight (moves and button releases)
// or BarHeight - 1 (button presses).
enum class BarMouse { Move, ButtonDown, ButtonUp };
int32_t BarMouseRow(uint16_t highWord, int32_t barHeight, BarMouse event);

// What the window does after an event, in this order.
struct BarReaction {
    bool ArmLeave = false;       // ask for a mouse-leave notification
    bool TakeMouse = false;      // capture the mouse, show the sizing cursor (keeping the one it replaces)
    bool GiveBackMouse = false;  // release the capture, set the kept cursor back, hide the tip
    // Rows to invert across the whole bar: the drag line drawn, moved or
    // removed.
    int32_t InvertRows[2] = {};
    int InvertCount = 0;
    bool ShowTip = false;  // show the tip at TipRow for the upper line (TipUpper) or the lower one
    bool TipUpper = false;
    int32_t TipRow = 0;
    bool LimitsChanged = false;  // a limit was set: repaint the bar and map the frame again
};

// A mouse move to row y (from BarMouseRow).
BarReaction BarMouseMove(ColourBarState& bar, int32_t y);
// The left button pressed at row y: in a hover, starts the drag.
BarReaction BarButtonDown(ColourBarState& bar, int32_t y);
// The left button released at row y: ends a drag and sets the dragged
// limit from y, keeping ImageMax - ImageMin >= 7, ImageMax <= PixelMax
// where it can and ImageMin >= 0.
BarReaction BarButtonUp(ColourBarState& bar, BarLimits& limits, int32_t y);
// The mouse left the bar, or another window took the mouse, during a
// hover or a drag: ends it without changing the limits.
BarReaction BarMouseLeave(ColourBarState& bar);
