/*
 * Converts between image pixels and client-area pixels for a zoomed or shrunk view, and works out
 * where the image sits, how far it is scrolled and which pixel the mouse is on. Zoom and shrink
 * are folded into one signed level for stepping, while ImageToClient and ClientToImage do the
 * length arithmetic. ComputeViewGeometry lays out both axes and stores the result in the viewer.
 * The scroll, pan, cursor and edge functions read those fields, so it has to run for the same zoom
 * before them. Rows count from client y 0; only the horizontal axis keeps a start offset.
 */
#include "display/ViewGeometry.h"

#include <algorithm>
#include <string>

#include "playback/MovieViewer.h"

int32_t ZoomStep(int32_t zoom) {
    return std::clamp(zoom, int32_t{0}, kMaxZoom);
}

// The lower limit of 1 keeps the shrink usable as a divisor: 0 or a negative value counts as 1,
// not shrunk.
int32_t ShrinkStep(int32_t shrink) {
    return std::clamp(shrink, int32_t{1}, kMaxShrink);
}

int64_t ImageToClient(int64_t n, ViewZoom zoom) {
    // A shrink above 1 wins and the zoom step is then ignored: zoom 3 with shrink 2 shows at 1:2.
    if (const int32_t d = ShrinkStep(zoom.Shrink); d > 1) return n / d;
    const int32_t z = ZoomStep(zoom.Zoom);
    if (z == 0) return n;
    if (z == 1) return 3 * n / 2;
    return z * n;
}

// Undoes ImageToClient only roughly, since both divide toward zero: at step 1 (3:2) one image
// pixel gives 3 * 1 / 2 = 1 client pixel, and 2 * 1 / 3 leads back to 0. AxisPixel and AxisEdge
// round so that they do match.
int64_t ClientToImage(int64_t c, ViewZoom zoom) {
    if (const int32_t d = ShrinkStep(zoom.Shrink); d > 1) return c * d;
    const int32_t z = ZoomStep(zoom.Zoom);
    if (z == 0) return c;
    if (z == 1) return 2 * c / 3;
    return c / z;
}

int32_t ZoomLevel(ViewZoom zoom) {
    // Shrinks become negative levels (1:2 is -1, 1:3 is -2), so one scale orders shrinks, 1:1 at
    // level 0 and the zoom steps above it.
    if (const int32_t d = ShrinkStep(zoom.Shrink); d > 1) return 1 - d;
    return ZoomStep(zoom.Zoom);
}

ViewZoom ZoomAtLevel(int32_t level) {
    level = std::clamp(level, kMinZoomLevel, kMaxZoom);
    return level >= 0 ? ViewZoom{level, 1} : ViewZoom{0, 1 - level};
}

bool ZoomInLevel(ViewZoom& zoom) {
    return ZoomByLevels(zoom, 1);
}

bool ZoomOutLevel(ViewZoom& zoom) {
    // Only level 0 stops here; a view already below 1:1 goes on shrinking, down to kMinZoomLevel.
    if (ZoomLevel(zoom) == 0) return false;  // 1:1 is as far as the zoom steps go
    return ZoomByLevels(zoom, -1);
}

bool ZoomByLevels(ViewZoom& zoom, int32_t steps) {
    const int32_t level = ZoomLevel(zoom);
    // The sum is made and clamped in 64 bits, so a huge step count cannot overflow before the
    // cast. At either limit the level stays the same and `zoom` is left untouched.
    const ViewZoom next =
        ZoomAtLevel(static_cast<int32_t>(std::clamp<int64_t>(int64_t{level} + steps, kMinZoomLevel, kMaxZoom)));
    if (ZoomLevel(next) == level) return false;
    zoom = next;
    return true;
}

bool FitZoom(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth, int32_t clientHeight, ViewZoom& zoom) {
    if (imageWidth <= 0 || imageHeight <= 0) return false;
    // Tries the levels from largest to smallest and takes the first at which both sides fit. The
    // loop ends before kMinZoomLevel, which is then taken untested: true does not promise that the
    // image fits.
    for (int32_t level = kMaxZoom; level > kMinZoomLevel; --level) {
        const ViewZoom z = ZoomAtLevel(level);
        if (ImageToClient(imageWidth, z) <= clientWidth && ImageToClient(imageHeight, z) <= clientHeight) {
            zoom = z;
            return true;
        }
    }
    zoom = ZoomAtLevel(kMinZoomLevel);
    return true;
}

std::string ZoomText(ViewZoom zoom, bool fit) {
    // Level -2 reads "1:3", level 2 "2:1"; level 0 is raised to 1 to read "1:1".
    const int32_t level = ZoomLevel(zoom);
    std::string ratio;
    if (level < 0)
        ratio = "1:" + std::to_string(1 - level);
    else if (level == 1)
        ratio = "3:2";
    else
        ratio = std::to_string(std::max(level, int32_t{1})) + ":1";
    return (fit ? " Fit " : " Zoom ") + ratio;
}

AxisLayout LayOutAxis(int32_t image, int32_t client, ViewZoom zoom) {
    image = std::max(image, int32_t{0});
    client = std::max(client, int32_t{0});
    const int64_t zoomed = ImageToClient(image, zoom);
    AxisLayout axis;
    if (zoomed > client) {
        // What the client area holds is shorter than the image (the zoomed
        // image is longer than the area), so the centred start lies inside.
        axis.Scrolling = 1;
        // For 100 image pixels at 4:1 in a client length of 250, 400 exceeds 250, so 250 / 4 = 62
        // pixels show and the scroll starts at (100 - 62) / 2 = 19.
        axis.Visible = static_cast<int32_t>(ClientToImage(client, zoom));
        axis.Scroll = (image - axis.Visible) / 2;
    } else {
        axis.Visible = image;
        // 100 pixels at 2:1 in 250 leave 50 over, so the image starts at 25.
        axis.Start = static_cast<int32_t>((client - zoomed) / 2);
    }
    return axis;
}

void ComputeViewGeometry(MovieViewer& viewer, int32_t clientWidth, int32_t clientHeight, ViewZoom zoom) {
    viewer.ClientWidth = clientWidth;
    viewer.ClientHeight = clientHeight;
    // Each call puts the scroll positions back to the centre; a caller that wants to hold a spot
    // sets them afterwards, as KeepPixelAt does.
    const AxisLayout h = LayOutAxis(viewer.ImageWidth, clientWidth, zoom);
    viewer.HScrolling = h.Scrolling;
    viewer.ImageLeft = h.Start;
    viewer.ScrollX = h.Scroll;
    viewer.VisibleWidth = h.Visible;
    const AxisLayout v = LayOutAxis(viewer.ImageHeight, clientHeight, zoom);
    viewer.VScrolling = v.Scrolling;
    viewer.ScrollY = v.Scroll;
    viewer.VisibleHeight = v.Visible;
}

namespace {

ScrollBarSetting BarFor(int32_t scrolling, int32_t image, int32_t visible, int32_t scroll) {
    if (!scrolling) return {};
    return {image, visible, scroll};
}

}  // namespace

ScrollBarSetting HorizontalBar(const MovieViewer& viewer) {
    return BarFor(viewer.HScrolling, viewer.ImageWidth, viewer.VisibleWidth, viewer.ScrollX);
}

ScrollBarSetting VerticalBar(const MovieViewer& viewer) {
    return BarFor(viewer.VScrolling, viewer.ImageHeight, viewer.VisibleHeight, viewer.ScrollY);
}

int32_t ScrollTarget(int32_t code, int32_t position, int32_t scroll, int32_t visible, int32_t image) {
    int64_t target;
    switch (code) {
        case kScrollLineBack:
            target = int64_t{scroll} - 1;
            break;
        case kScrollLineOn:
            target = int64_t{scroll} + 1;
            break;
        case kScrollPageBack:
            // A page is half of what shows, so the other half stays in view: with 62 visible
            // pixels it moves 31.
            target = int64_t{scroll} - visible / 2;
            break;
        case kScrollPageOn:
            target = int64_t{scroll} + visible / 2;
            break;
        case kScrollThumbPosition:
        case kScrollThumbTrack:
            target = position;
            break;
        case kScrollToStart:
            target = 0;
            break;
        case kScrollToEnd:
            target = int64_t{image} - visible;
            break;
        default:
            target = scroll;
            break;
    }
    // Raised to 0 first, then lowered to the last start, as the bar's range
    // lets the thumb go one further.
    target = std::max<int64_t>(target, 0);
    // Expects `visible` to be no larger than `image`, or the result would be negative. ScrollView
    // keeps to this by leaving early on an axis that does not scroll.
    target = std::min<int64_t>(target, int64_t{image} - visible);
    return static_cast<int32_t>(target);
}

int64_t ScrollView(MovieViewer& viewer, ScrollAxis axis, int32_t code, int32_t position, ViewZoom zoom) {
    const bool horizontal = axis == ScrollAxis::Horizontal;
    if (!(horizontal ? viewer.HScrolling : viewer.VScrolling)) return 0;
    // A reference into the viewer: assigning `scroll` below moves the view itself.
    int32_t& scroll = horizontal ? viewer.ScrollX : viewer.ScrollY;
    const int32_t target = horizontal ? ScrollTarget(code, position, scroll, viewer.VisibleWidth, viewer.ImageWidth)
                                      : ScrollTarget(code, position, scroll, viewer.VisibleHeight, viewer.ImageHeight);
    if (target == scroll) return 0;
    const int64_t moved = int64_t{target} - scroll;
    scroll = target;
    // The picture moves against the scroll position: 31 pixels further at 4:1 gives -124 client
    // pixels.
    return -ImageToClient(moved, zoom);
}

int32_t TenthsTarget(int32_t tenths, int32_t scroll, int32_t visible, int32_t image) {
    // At least one pixel, so that a view showing fewer than 10 pixels still moves. With 62 visible
    // of 100, a tenth is 6: three tenths from 19 lead to 37, four are held at the last start, 38.
    const int64_t tenth = std::max<int64_t>(visible / 10, 1);
    int64_t target = scroll + tenths * tenth;
    target = std::max<int64_t>(target, 0);
    target = std::min<int64_t>(target, int64_t{image} - visible);
    return static_cast<int32_t>(std::max<int64_t>(target, 0));
}

namespace {

// The first pixel shown so that image pixel `pixel` lies at client length
// `at` from the image's start, within 0..image - visible.
int32_t ScrollToShow(int64_t pixel, int64_t at, int32_t visible, int32_t image, ViewZoom zoom) {
    // The limit at 0 comes last, so an image shorter than the visible part gives 0 and not a
    // negative start.
    int64_t target = pixel - ClientToImage(at, zoom);
    target = std::min<int64_t>(target, int64_t{image} - visible);
    return static_cast<int32_t>(std::max<int64_t>(target, 0));
}

}  // namespace

// Works from the scroll position at the start of the drag and the whole distance since, so
// rounding does not add up over many mouse moves. From 19 at 4:1, a drag of 40 to the right gives
// 19 - 10 = 9.
ScrollPair PanTarget(const MovieViewer& viewer, int32_t startX, int32_t startY, int32_t dx, int32_t dy, ViewZoom zoom) {
    ScrollPair to{viewer.ScrollX, viewer.ScrollY};
    // The pixel that was at client length 0 when the drag began is now at
    // dx (dy): the image moves with the mouse.
    if (viewer.HScrolling) to.X = ScrollToShow(startX, dx, viewer.VisibleWidth, viewer.ImageWidth, zoom);
    if (viewer.VScrolling) to.Y = ScrollToShow(startY, dy, viewer.VisibleHeight, viewer.ImageHeight, zoom);
    return to;
}

// Call it after ComputeViewGeometry for the new zoom: that call recentres the scroll and sets the
// visible lengths used as limits here.
void KeepPixelAt(MovieViewer& viewer, ImagePoint pixel, int32_t mx, int32_t my, ViewZoom zoom) {
    if (pixel.X < 0 || pixel.Y < 0) return;
    // A scrolling axis starts at client position 0.
    if (viewer.HScrolling) viewer.ScrollX = ScrollToShow(pixel.X, mx, viewer.VisibleWidth, viewer.ImageWidth, zoom);
    if (viewer.VScrolling) viewer.ScrollY = ScrollToShow(pixel.Y, my, viewer.VisibleHeight, viewer.ImageHeight, zoom);
}

ImagePoint PixelAt(const MovieViewer& viewer, int32_t mx, int32_t my, ViewZoom zoom) {
    if (mx < viewer.ImageLeft || my < 0) return {};
    if (ShrinkStep(zoom.Shrink) > 1) {
        // The visible part is stretched over its painted length; scrolled,
        // that is exactly d image pixels per client pixel.
        const int64_t paintedWidth = ImageToClient(viewer.VisibleWidth, zoom);
        const int64_t paintedHeight = ImageToClient(viewer.VisibleHeight, zoom);
        const int64_t cx = int64_t{mx} - viewer.ImageLeft;
        // Also guards the divisions below: an image 3 pixels wide at 1:4 has a painted width of 0,
        // and any `cx` from 0 up returns here.
        if (cx >= paintedWidth || my >= paintedHeight) return {};
        return {static_cast<int32_t>(viewer.ScrollX + cx * viewer.VisibleWidth / paintedWidth),
                static_cast<int32_t>(viewer.ScrollY + int64_t{my} * viewer.VisibleHeight / paintedHeight)};
    }
    // Only what is painted counts: a client area that is no whole number of
    // zoomed pixels long leaves a strip of background after the last one.
    const int64_t x = viewer.ScrollX + ClientToImage(int64_t{mx} - viewer.ImageLeft, zoom);
    const int64_t y = viewer.ScrollY + ClientToImage(my, zoom);
    // At 4:1 a client width of 250 shows 62 pixels in 248; client x 248 gives 248 / 4 = 62, one
    // past the last, and counts as outside.
    if (x >= int64_t{viewer.ScrollX} + viewer.VisibleWidth || y >= int64_t{viewer.ScrollY} + viewer.VisibleHeight)
        return {};
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

bool MoveCursor(MovieViewer& viewer, ImagePoint point) {
    if (point == ImagePoint{viewer.CursorX, viewer.CursorY}) return false;
    viewer.CursorX = point.X;
    viewer.CursorY = point.Y;
    return true;
}

int32_t RawSample(const uint8_t* raw, uint32_t width, uint16_t depth, uint32_t x, uint32_t y) {
    // Rows follow each other without padding, `width` samples apart. Nothing is checked against
    // the buffer, so the caller must pass a position inside the image.
    const uint64_t index = uint64_t{y} * width + x;
    if (BytesPerSample(depth) == 1) return raw[index];
    const uint8_t* sample = raw + 2 * index;
    // The low byte comes first: 0x34, 0x12 reads as 0x1234.
    return sample[0] | sample[1] << 8;
}

int32_t PixelValueUnderCursor(const MovieViewer& viewer, bool loaded, uint16_t depth) {
    if (!viewer.MouseTracked || !loaded || !viewer.HasFrame()) return -1;
    const int32_t x = viewer.CursorX, y = viewer.CursorY;
    // MoveCursor stores positions unchecked, so the range RawSample relies on is tested here.
    // Samples are never negative, which leaves -1 free to mean none.
    if (x < 0 || y < 0 || x >= viewer.ImageWidth || y >= viewer.ImageHeight) return -1;
    const uint8_t* raw = viewer.Raw[viewer.Shown];
    if (!raw) return -1;
    return RawSample(raw, static_cast<uint32_t>(viewer.ImageWidth), depth, static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y));
}

namespace {

// Division in C++ rounds toward zero, which would put client lengths -3 to 3 all on pixel 0 at
// 4:1. Rounding down sends -1 to pixel -1, before the start.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// The image position along one axis under client length `c` from the
// image's painted start, where `scroll` is shown first and `visible` pixels
// show: PixelAt's arithmetic, rounding down on both sides of the start.
int64_t AxisPixel(int64_t c, int32_t scroll, int32_t visible, ViewZoom zoom) {
    if (const int32_t d = ShrinkStep(zoom.Shrink); d > 1) {
        const int64_t painted = ImageToClient(visible, zoom);
        // With nothing painted there is no ratio to divide by, so the plain shrink factor stands
        // in.
        if (painted <= 0 || visible <= 0) return int64_t{scroll} + c * d;
        // Uses the true ratio, not `d`: 1003 pixels at 1:4 are painted in 250, and client length
        // 249 falls on 249 * 1003 / 250 = 998, where 249 * 4 would give 996.
        return scroll + FloorDiv(c * visible, painted);
    }
    const int32_t z = ZoomStep(zoom.Zoom);
    if (z == 0) return scroll + c;
    if (z == 1) return scroll + FloorDiv(2 * c, 3);
    return scroll + FloorDiv(c, z);
}

// The first client length from the painted start that AxisPixel takes to
// image position `pixel` or beyond.
int64_t AxisEdge(int64_t pixel, int32_t scroll, int32_t visible, ViewZoom zoom) {
    const int64_t k = pixel - scroll;
    if (const int32_t d = ShrinkStep(zoom.Shrink); d > 1) {
        const int64_t painted = ImageToClient(visible, zoom);
        if (painted <= 0 || visible <= 0) return CeilDiv(k, d);
        // Rounding up inverts AxisPixel's rounding down: with 1003 pixels painted in 250, pixel
        // 998 begins at 998 * 250 / 1003, raised to 249.
        return CeilDiv(k * painted, visible);
    }
    const int32_t z = ZoomStep(zoom.Zoom);
    if (z == 0) return k;
    // Pixel 1 begins at 2, as AxisPixel takes length 1 to 2 / 3 = 0 and length 2 to 4 / 3 = 1.
    if (z == 1) return CeilDiv(3 * k, 2);
    return z * k;
}

}  // namespace

ImagePoint NearestPixelAt(const MovieViewer& viewer, int32_t mx, int32_t my, ViewZoom zoom) {
    // An empty image would also give the clamps below an upper limit under 0, which std::clamp
    // does not allow.
    if (viewer.ImageWidth <= 0 || viewer.ImageHeight <= 0) return {};
    const int64_t x = AxisPixel(int64_t{mx} - viewer.ImageLeft, viewer.ScrollX, viewer.VisibleWidth, zoom);
    const int64_t y = AxisPixel(my, viewer.ScrollY, viewer.VisibleHeight, zoom);
    // Held to the whole image and not to the visible part, so a point outside the client area can
    // give a pixel that is scrolled out of view.
    return {static_cast<int32_t>(std::clamp<int64_t>(x, 0, viewer.ImageWidth - 1)),
            static_cast<int32_t>(std::clamp<int64_t>(y, 0, viewer.ImageHeight - 1))};
}

// The result is not limited to the client area: a column scrolled off to the left gives a position
// before ImageLeft.
int64_t ClientXOfColumn(const MovieViewer& viewer, int64_t x, ViewZoom zoom) {
    return viewer.ImageLeft + AxisEdge(x, viewer.ScrollX, viewer.VisibleWidth, zoom);
}

int64_t ClientYOfRow(const MovieViewer& viewer, int64_t y, ViewZoom zoom) {
    return AxisEdge(y, viewer.ScrollY, viewer.VisibleHeight, zoom);
}
