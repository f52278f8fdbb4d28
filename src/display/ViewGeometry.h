// Geometry of the image view: the sixteen zoom steps, where a frame lies in
// the view's client area and which part of it shows, the scroll steps, the
// image pixel under a client point and the raw sample of that pixel. Plain
// arithmetic on the viewer's geometry fields; the image view window applies
// the results to its scroll bars and its painting.
//
// Zoom step z has the factor 1 (z = 0), 1.5 (z = 1) or z (2..15). An image
// length n takes n, 3n/2 or zn client pixels; c client pixels hold c, 2c/3
// or c/z image pixels. Divisions round toward zero. Steps below 0 count as
// 0, above 15 as 15.
//
// Below 1:1 the view shrinks the image to 1:2, 1:3 ... 1:64 (ViewZoom's
// Shrink): a length n takes n/d client pixels and c client pixels hold c*d
// image pixels. The shrink steps live beside the zoom step, which then is 0,
// so that the sixteen steps keep their numbers.
//
// Every length is computed 64-bit: an image of 65535 pixels at step 15 is
// about 2^20 client pixels, and client sizes reach the int32 limit when a
// caller passes anything it likes. What is stored back in the viewer's
// int32 fields is never longer than the client area or the image.
#pragma once

#include <cstdint>
#include <string>

#include "base/Settings.h"

class MovieViewer;

// The view's scale: zoom step Zoom (0..15), or 1:Shrink when Shrink is 2 or
// more (Zoom then plays no part). Made from a bare step for the sixteen
// steps alone.
struct ViewZoom {
    int32_t Zoom = 0;
    int32_t Shrink = 1;
    ViewZoom() = default;
    ViewZoom(int32_t zoom) : Zoom(zoom) {}  // NOLINT: a step is a scale
    ViewZoom(int32_t zoom, int32_t shrink) : Zoom(zoom), Shrink(shrink) {}
    bool operator==(const ViewZoom&) const = default;
};

// The divisor actually used for `shrink`: 1 (no shrinking) below 2, at most
// kMaxShrink.
int32_t ShrinkStep(int32_t shrink);

// The zoom step actually used for `zoom`: clamped to 0..15.
int32_t ZoomStep(int32_t zoom);

// Image length n in client pixels, and client length c in image pixels, at
// zoom `zoom`. Negative lengths (scroll amounts) round toward zero as
// well, so ImageToClient(-d) == -ImageToClient(d).
int64_t ImageToClient(int64_t n, ViewZoom zoom);
int64_t ClientToImage(int64_t c, ViewZoom zoom);

// All scales in one row, from the smallest up: level -(kMaxShrink - 1) is
// 1:kMaxShrink, -1 is 1:2, 0 is 1:1 and 1..15 are the zoom steps.
inline constexpr int32_t kMinZoomLevel = 1 - kMaxShrink;
int32_t ZoomLevel(ViewZoom zoom);
ViewZoom ZoomAtLevel(int32_t level);  // clamped to kMinZoomLevel..kMaxZoom

// The zoom commands on the whole row: one level in, or one level out. Out
// from 1:1 does nothing, as for the sixteen steps; from a shrunk scale it
// goes on down to 1:kMaxShrink. True when `zoom` changed.
bool ZoomInLevel(ViewZoom& zoom);
bool ZoomOutLevel(ViewZoom& zoom);

// `steps` levels in (positive) or out (negative) from `zoom`, through 1:1
// in both directions, within the row (the mouse wheel). True when it changed.
bool ZoomByLevels(ViewZoom& zoom, int32_t steps);

// The largest scale at which an image of `imageWidth` x `imageHeight` shows
// whole in a client area of `clientWidth` x `clientHeight`; 1:kMaxShrink
// when even that does not fit. False (and `zoom` unchanged) for an empty
// image: there is nothing to fit.
bool FitZoom(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth, int32_t clientHeight, ViewZoom& zoom);

// The scale as the status bar shows it: " Zoom 1:3", " Zoom 3:2",
// " Zoom 4:1"; " Fit 1:3" while it follows the window's size.
std::string ZoomText(ViewZoom zoom, bool fit);

// One axis of the layout, for an image of `image` pixels in a client area of
// `client` pixels.
struct AxisLayout {
    int32_t Scrolling = 0;  // 1 when the zoomed image is longer than the client area
    int32_t Start = 0;      // client position of the image when it fits, centred; 0 when scrolling
    int32_t Scroll = 0;     // first image pixel shown
    int32_t Visible = 0;    // image pixels shown
};

// Scrolling: Visible is what the client area holds, Scroll centres it in
// the image. Fitting: the whole image shows, centred in the client area.
// Negative lengths count as 0.
AxisLayout LayOutAxis(int32_t image, int32_t client, ViewZoom zoom);

// Lays the view out for a client area of `clientWidth` x `clientHeight` at
// `zoom`: sets ClientWidth, ClientHeight, HScrolling, VScrolling, ImageLeft,
// ScrollX, ScrollY, VisibleWidth and VisibleHeight. The image is centred
// horizontally when it is narrower than the client area and always starts
// at the top. A scrolled image is centred again, whatever was scrolled to.
void ComputeViewGeometry(MovieViewer& viewer, int32_t clientWidth, int32_t clientHeight, ViewZoom zoom);

// What a scroll bar shows: range 0..Max, page, position. A bar with Max 0
// and page 0 is hidden.
struct ScrollBarSetting {
    int32_t Max = 0;
    int32_t Page = 0;
    int32_t Position = 0;
};

// The bars for the current layout: range 0..image length, page the visible
// part, position the first pixel shown; all 0 when the axis does not
// scroll. The range goes one past the last start a page can have, so a
// dragged thumb can ask for one pixel too far; ScrollView clamps that.
ScrollBarSetting HorizontalBar(const MovieViewer& viewer);
ScrollBarSetting VerticalBar(const MovieViewer& viewer);

// Scroll-bar request codes, with the values of the window system's SB_
// codes (left and up share a value, as do right and down).
enum ScrollCode : int32_t {
    kScrollLineBack = 0,  // one pixel left / up
    kScrollLineOn = 1,
    kScrollPageBack = 2,  // half the visible part
    kScrollPageOn = 3,
    kScrollThumbPosition = 4,  // to the position passed
    kScrollThumbTrack = 5,
    kScrollToStart = 6,
    kScrollToEnd = 7,
};

// The first pixel shown after request `code` (with the thumb `position`)
// on an axis where `scroll` is shown first and `visible` of `image` pixels
// show: the target of the code, clamped to 0..image - visible. Unknown
// codes keep `scroll`.
int32_t ScrollTarget(int32_t code, int32_t position, int32_t scroll, int32_t visible, int32_t image);

enum class ScrollAxis { Horizontal, Vertical };

// Carries out a scroll request on one axis of the viewer: nothing when the
// axis does not scroll or the target is where it is; otherwise ScrollX or
// ScrollY moves to the target. Returns the client pixels the painted image
// moves by along that axis: -(target - old) in client pixels; 0 when nothing
// moved.
// At a shrunk scale a move of fewer than d image pixels moves the painting by
// less than a client pixel (0 is returned): compare ScrollX or ScrollY to
// see whether it moved.
int64_t ScrollView(MovieViewer& viewer, ScrollAxis axis, int32_t code, int32_t position, ViewZoom zoom);

// The first pixel shown after moving `tenths` tenths of the visible part
// (at least one pixel each) on (positive) or back (negative), clamped to
// 0..image - visible: Shift+arrow keys and the mouse wheel.
int32_t TenthsTarget(int32_t tenths, int32_t scroll, int32_t visible, int32_t image);

// The first pixels shown when the image is dragged by (dx, dy) client
// pixels from where it showed (startX, startY) first: it follows the mouse,
// clamped to the image.
struct ScrollPair {
    int32_t X = 0;
    int32_t Y = 0;
};
ScrollPair PanTarget(const MovieViewer& viewer, int32_t startX, int32_t startY, int32_t dx, int32_t dy, ViewZoom zoom);

// A pixel of the image: column and row (0 the top row); (-1, -1) for none.
struct ImagePoint {
    int32_t X = -1;
    int32_t Y = -1;
    bool operator==(const ImagePoint&) const = default;
};

// The image pixel under client point (mx, my) for the current layout, or
// (-1, -1) where none is painted: left of the image, right of its last
// column shown, below its last row shown. Shrunk, the painting stretches
// the visible part over its painted length, and the pixel is where that
// stretch takes it from.
ImagePoint PixelAt(const MovieViewer& viewer, int32_t mx, int32_t my, ViewZoom zoom);

// The image pixel nearest client point (mx, my) for the current layout:
// PixelAt's rule carried on past the painted part and then clamped to the
// frame, so that a drag that leaves the image still ends on its border.
// (-1, -1) while the frame has no pixels.
ImagePoint NearestPixelAt(const MovieViewer& viewer, int32_t mx, int32_t my, ViewZoom zoom);

// Client x of the left edge of image column `x`, and client y of the top
// edge of image row `y`, for the current layout: the first client pixel
// that PixelAt gives that column (row) for; columns (rows) outside the
// visible part continue the same arithmetic.
int64_t ClientXOfColumn(const MovieViewer& viewer, int64_t x, ViewZoom zoom);
int64_t ClientYOfRow(const MovieViewer& viewer, int64_t y, ViewZoom zoom);

// Moves a scrolled axis so that image pixel `pixel` lies under client point
// (mx, my) again after a layout at `zoom` (the mouse wheel zooms about the
// cursor); an axis that does not scroll stays as laid out. The first pixel
// shown is clamped to the image.
void KeepPixelAt(MovieViewer& viewer, ImagePoint pixel, int32_t mx, int32_t my, ViewZoom zoom);

// Stores `point` as CursorX, CursorY; false when it was there already.
bool MoveCursor(MovieViewer& viewer, ImagePoint point);

// The sample at column x, row y (0 the top row) of a raw frame `width`
// samples wide, top row first: one byte per sample when depth <= 8, else an
// unsigned 16-bit value, least significant byte first. The caller keeps x
// and y inside the frame.
int32_t RawSample(const uint8_t* raw, uint32_t width, uint16_t depth, uint32_t x, uint32_t y);

// The raw value for the pixel read-out: the sample under the cursor in the
// shown frame, or -1 when the mouse is not tracked, the cursor is off the
// image, no movie is loaded (`loaded` false) or no frame is shown. Also
// called on the playback thread after a frame change; it reads Shown once,
// and a frame change meanwhile may give the old frame's value, which the
// next change's read-out replaces.
int32_t PixelValueUnderCursor(const MovieViewer& viewer, bool loaded, uint16_t depth);
