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
// Every length is computed 64-bit: an image of 65535 pixels at step 15 is
// about 2^20 client pixels, and client sizes reach the int32 limit when a
// caller passes anything it likes. What is stored back in the viewer's
// int32 fields is never longer than the client area or the image.
#pragma once

#include <cstdint>

class MovieViewer;

inline constexpr int32_t kMaxZoom = 15;

// The zoom step actually used for `zoom`: clamped to 0..15.
int32_t ZoomStep(int32_t zoom);

// Image length n in client pixels, and client length c in image pixels, at
// zoom step `zoom`. Negative lengths (scroll amounts) round toward zero as
// well, so ImageToClient(-d) == -ImageToClient(d).
int64_t ImageToClient(int64_t n, int32_t zoom);
int64_t ClientToImage(int64_t c, int32_t zoom);

// The zoom commands: one step in or out from ZoomStep(zoom), within
// 0..15. True when `zoom` changed.
bool ZoomInStep(int32_t& zoom);
bool ZoomOutStep(int32_t& zoom);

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
AxisLayout LayOutAxis(int32_t image, int32_t client, int32_t zoom);

// Lays the view out for a client area of `clientWidth` x `clientHeight` at
// `zoom`: sets ClientWidth, ClientHeight, HScrolling, VScrolling, ImageLeft,
// ScrollX, ScrollY, VisibleWidth and VisibleHeight. The image is centred
// horizontally when it is narrower than the client area and always starts
// at the top. A scrolled image is centred again, whatever was scrolled to.
void LayOutView(MovieViewer& viewer, int32_t clientWidth, int32_t clientHeight, int32_t zoom);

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
int64_t ScrollView(MovieViewer& viewer, ScrollAxis axis, int32_t code, int32_t position, int32_t zoom);

// A pixel of the image: column and row (0 the top row); (-1, -1) for none.
struct ImagePoint {
    int32_t X = -1;
    int32_t Y = -1;
    bool operator==(const ImagePoint&) const = default;
};

// The image pixel under client point (mx, my) for the current layout, or
// (-1, -1) where none is painted: left of the image, right of its last
// column shown, below its last row shown.
ImagePoint PixelAt(const MovieViewer& viewer, int32_t mx, int32_t my, int32_t zoom);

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
