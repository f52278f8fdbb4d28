#include "display/ViewGeometry.h"

#include <algorithm>

#include "playback/MovieViewer.h"

int32_t ZoomStep(int32_t zoom) {
    return std::clamp(zoom, int32_t{0}, kMaxZoom);
}

int64_t ImageToClient(int64_t n, int32_t zoom) {
    const int32_t z = ZoomStep(zoom);
    if (z == 0) return n;
    if (z == 1) return 3 * n / 2;
    return z * n;
}

int64_t ClientToImage(int64_t c, int32_t zoom) {
    const int32_t z = ZoomStep(zoom);
    if (z == 0) return c;
    if (z == 1) return 2 * c / 3;
    return c / z;
}

bool ZoomInStep(int32_t& zoom) {
    const int32_t step = ZoomStep(zoom);
    if (step >= kMaxZoom) return false;
    zoom = step + 1;
    return true;
}

bool ZoomOutStep(int32_t& zoom) {
    const int32_t step = ZoomStep(zoom);
    if (step <= 0) return false;
    zoom = step - 1;
    return true;
}

AxisLayout LayOutAxis(int32_t image, int32_t client, int32_t zoom) {
    image = std::max(image, int32_t{0});
    client = std::max(client, int32_t{0});
    const int64_t zoomed = ImageToClient(image, zoom);
    AxisLayout axis;
    if (zoomed > client) {
        // What the client area holds is shorter than the image (the zoomed
        // image is longer than the area), so the centred start lies inside.
        axis.Scrolling = 1;
        axis.Visible = static_cast<int32_t>(ClientToImage(client, zoom));
        axis.Scroll = (image - axis.Visible) / 2;
    } else {
        axis.Visible = image;
        axis.Start = static_cast<int32_t>((client - zoomed) / 2);
    }
    return axis;
}

void LayOutView(MovieViewer& viewer, int32_t clientWidth, int32_t clientHeight, int32_t zoom) {
    viewer.ClientWidth = clientWidth;
    viewer.ClientHeight = clientHeight;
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
    target = std::min<int64_t>(target, int64_t{image} - visible);
    return static_cast<int32_t>(target);
}

int64_t ScrollView(MovieViewer& viewer, ScrollAxis axis, int32_t code, int32_t position, int32_t zoom) {
    const bool horizontal = axis == ScrollAxis::Horizontal;
    if (!(horizontal ? viewer.HScrolling : viewer.VScrolling)) return 0;
    int32_t& scroll = horizontal ? viewer.ScrollX : viewer.ScrollY;
    const int32_t target = horizontal ? ScrollTarget(code, position, scroll, viewer.VisibleWidth, viewer.ImageWidth)
                                      : ScrollTarget(code, position, scroll, viewer.VisibleHeight, viewer.ImageHeight);
    if (target == scroll) return 0;
    const int64_t moved = int64_t{target} - scroll;
    scroll = target;
    return -ImageToClient(moved, zoom);
}

ImagePoint PixelAt(const MovieViewer& viewer, int32_t mx, int32_t my, int32_t zoom) {
    if (mx < viewer.ImageLeft || my < 0) return {};
    // Only what is painted counts: a client area that is no whole number of
    // zoomed pixels long leaves a strip of background after the last one.
    const int64_t x = viewer.ScrollX + ClientToImage(int64_t{mx} - viewer.ImageLeft, zoom);
    const int64_t y = viewer.ScrollY + ClientToImage(my, zoom);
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
    const uint64_t index = uint64_t{y} * width + x;
    if (depth <= 8) return raw[index];
    const uint8_t* sample = raw + 2 * index;
    return sample[0] | sample[1] << 8;
}

int32_t PixelValueUnderCursor(const MovieViewer& viewer, bool loaded, uint16_t depth) {
    if (!viewer.MouseTracked || !loaded || !viewer.HasFrame()) return -1;
    const int32_t x = viewer.CursorX, y = viewer.CursorY;
    if (x < 0 || y < 0 || x >= viewer.ImageWidth || y >= viewer.ImageHeight) return -1;
    const uint8_t* raw = viewer.Raw[viewer.Shown];
    if (!raw) return -1;
    return RawSample(raw, static_cast<uint32_t>(viewer.ImageWidth), depth, static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y));
}
