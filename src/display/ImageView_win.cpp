#include "display/ImageView_win.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>

#include "base/FrameProfile.h"
#include "base/Handles_win.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "display/Bars_win.h"
#include "display/ViewerHost_win.h"
#include "display/ViewGeometry.h"
#include "playback/MovieViewer.h"

static_assert(kScrollLineBack == SB_LINELEFT && kScrollLineBack == SB_LINEUP);
static_assert(kScrollLineOn == SB_LINERIGHT && kScrollLineOn == SB_LINEDOWN);
static_assert(kScrollPageBack == SB_PAGELEFT && kScrollPageOn == SB_PAGERIGHT);
static_assert(kScrollThumbPosition == SB_THUMBPOSITION && kScrollThumbTrack == SB_THUMBTRACK);
static_assert(kScrollToStart == SB_LEFT && kScrollToEnd == SB_RIGHT);

HWND ImageView = nullptr;
CursorReadouts ViewReadouts = {UpdateStatusCursor, UpdateStatusValue, UpdateStatusZoom};
ViewOverlay ViewOverlayHooks = {};

namespace {

// The viewer and its host, made together when the view is created and
// destroyed with it; the host outlives the viewer, whose destructor still
// calls it.
struct ViewParts {
    explicit ViewParts(HWND view) : host(view), viewer(host) { host.Attach(viewer); }
    WinViewerHost host;
    MovieViewer viewer;
    // Screen point of the last mouse move; valid while MouseTracked. Kept on
    // the screen: when a bar is shown or hidden the view moves under a mouse
    // that stands still.
    POINT mouse = {};
    // A drag with the left button: where it began and what showed first then.
    bool dragging = false;
    bool overlayDragging = false;  // the overlay's drag (a region or a line), not a pan
    POINT dragFrom = {};
    int32_t dragScrollX = 0, dragScrollY = 0;
    // Wheel turns not yet a whole notch (high-resolution wheels send less).
    int wheel = 0, hwheel = 0;
    // While a zoom about the cursor lays the view out (and the scroll bars
    // that come or go lay it out again), this pixel stays under this point.
    bool anchored = false;
    ImagePoint anchorPixel;
    POINT anchorAt = {};
};

std::unique_ptr<ViewParts> g_parts;  // the one view's; null while none exists

// The scale the view shows at: the zoom step, or below 1:1 the shrink step.
ViewZoom CurrentZoom() {
    return {ViewerSettings.Zoom, ViewerSettings.Shrink};
}

void SetZoom(ViewZoom zoom) {
    ViewerSettings.Zoom = zoom.Zoom;
    ViewerSettings.Shrink = zoom.Shrink;
}

int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The client rectangle the visible part of the image is painted into.
RECT PaintedRect(const MovieViewer& viewer, ViewZoom zoom) {
    return {viewer.ImageLeft, 0, ClampToInt(viewer.ImageLeft + ImageToClient(viewer.VisibleWidth, zoom)),
            ClampToInt(ImageToClient(viewer.VisibleHeight, zoom))};
}

void SetBar(int bar, const ScrollBarSetting& setting) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = setting.Max;
    info.nPage = static_cast<UINT>(setting.Page);
    info.nPos = setting.Position;
    info.nTrackPos = setting.Position;
    SetScrollInfo(ImageView, bar, &info, TRUE);
}

// The visible part of the shown slot's display image, drawn in one stretch
// straight from the image; nothing while no frame is mapped, and the
// background shows.
void PaintView(MovieViewer& viewer, const WinViewerHost& host, HDC dc) {
    PhaseTimer painting(FramePhase::Paint);
    const int slot = viewer.Shown;
    // A frame that cannot be shown leaves the background the view was
    // erased with.
    if (viewer.FrameUnreadable || !host.HasImage(slot) || viewer.VisibleWidth <= 0 || viewer.VisibleHeight <= 0)
        return;
    frameprofile::NotePainted(viewer.CurFrame);
    const ViewZoom zoom = CurrentZoom();
    const RECT to = PaintedRect(viewer, zoom);
    // Shrunk, each client pixel averages the image pixels it stands for
    // instead of keeping one of them.
    if (ShrinkStep(zoom.Shrink) > 1) {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
    }
    host.DrawImage(slot, dc, to, viewer.ScrollX, viewer.ScrollY, viewer.VisibleWidth, viewer.VisibleHeight);
}

// Moves the painted image after a scroll request and paints what it
// uncovered at once. Only the painted rectangle moves, so the background
// beside it stays where it is. At step 1 a column is one and a half client
// pixels: no whole-pixel move matches a fresh painting there, so the
// visible part is painted afresh instead; likewise shrunk, where a column
// is a part of a client pixel.
void Scroll(MovieViewer& viewer, ScrollAxis axis, int code, int position) {
    const ViewZoom zoom = CurrentZoom();
    const bool horizontal = axis == ScrollAxis::Horizontal;
    const int32_t before = horizontal ? viewer.ScrollX : viewer.ScrollY;
    const int moved = ClampToInt(ScrollView(viewer, axis, code, position, zoom));
    if ((horizontal ? viewer.ScrollX : viewer.ScrollY) == before) return;
    SetScrollPos(ImageView, horizontal ? SB_HORZ : SB_VERT, horizontal ? viewer.ScrollX : viewer.ScrollY, TRUE);
    const RECT painted = PaintedRect(viewer, zoom);
    if (moved == 0 || ShrinkStep(zoom.Shrink) > 1 || ZoomStep(zoom.Zoom) == 1)
        InvalidateRect(ImageView, &painted, FALSE);
    else
        ScrollWindowEx(ImageView, horizontal ? moved : 0, horizontal ? 0 : moved, &painted, &painted, nullptr, nullptr,
                       SW_INVALIDATE);
    UpdateWindow(ImageView);
}

// The image pixel under client point (mx, my) now, or none.
ImagePoint CursorPixel(const MovieViewer& viewer, int mx, int my) {
    return FileLoaded ? PixelAt(viewer, mx, my, CurrentZoom()) : ImagePoint{};
}

void TrackCursor(MovieViewer& viewer, int mx, int my) {
    if (!viewer.MouseTracked) {
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, ImageView, HOVER_DEFAULT};
        TrackMouseEvent(&leave);
        viewer.MouseTracked = 1;
    }
    POINT screen = {mx, my};
    ClientToScreen(ImageView, &screen);
    g_parts->mouse = screen;
    const ImagePoint point = CursorPixel(viewer, mx, my);
    if (!MoveCursor(viewer, point)) return;
    ViewReadouts.Position(point.X, point.Y);
    ShowPixelValue(viewer);
}

void ForgetCursor(MovieViewer& viewer) {
    viewer.MouseTracked = 0;
    MoveCursor(viewer, {});
    ViewReadouts.Position(-1, 0);
    ViewReadouts.Value(-1);
}

// Scrolls one axis to show `target` first (clamped to the image).
void ScrollTo(MovieViewer& viewer, ScrollAxis axis, int32_t target) {
    Scroll(viewer, axis, kScrollThumbPosition, target);
}

// `tenths` tenths of the visible part on (positive) or back along one axis.
void ScrollTenths(MovieViewer& viewer, ScrollAxis axis, int32_t tenths) {
    const bool horizontal = axis == ScrollAxis::Horizontal;
    if (!(horizontal ? viewer.HScrolling : viewer.VScrolling)) return;
    ScrollTo(viewer, axis,
             horizontal ? TenthsTarget(tenths, viewer.ScrollX, viewer.VisibleWidth, viewer.ImageWidth)
                        : TenthsTarget(tenths, viewer.ScrollY, viewer.VisibleHeight, viewer.ImageHeight));
}

// Lays the view out at `zoom` so that the image pixel under client point
// (mx, my) stays there as far as the image reaches; about the middle when
// no pixel is there. The scale no longer follows the window's size.
void ZoomAbout(MovieViewer& viewer, ViewZoom zoom, int mx, int my) {
    g_parts->anchorPixel = CursorPixel(viewer, mx, my);
    g_parts->anchorAt = {mx, my};
    g_parts->anchored = true;
    SetZoom(zoom);
    ViewerSettings.FitWindow = 0;
    RelayoutImageView(viewer, viewer.ClientWidth, viewer.ClientHeight);
    g_parts->anchored = false;
}

// Whole notches of a wheel turn, keeping the rest for the next turn; a turn
// the other way starts afresh.
int Notches(int& kept, int delta) {
    if ((kept < 0 && delta > 0) || (kept > 0 && delta < 0)) kept = 0;
    kept += delta;
    const int notches = kept / WHEEL_DELTA;
    kept -= notches * WHEEL_DELTA;
    return notches;
}

// The wheel scrolls up and down, with Shift sideways, and with Ctrl zooms
// about the cursor; turning it away from the user scrolls up (left) and
// zooms in. The tilt of a wheel scrolls sideways.
void OnWheel(HWND window, MovieViewer& viewer, UINT message, WPARAM wParam, LPARAM lParam) {
    const int keys = GET_KEYSTATE_WPARAM(wParam);
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (message == WM_MOUSEHWHEEL) {
        if (const int n = Notches(g_parts->hwheel, delta)) ScrollTenths(viewer, ScrollAxis::Horizontal, n);
        return;
    }
    const int n = Notches(g_parts->wheel, delta);
    if (n == 0) return;
    if (keys & MK_CONTROL) {
        ViewZoom zoom = CurrentZoom();
        if (!FileLoaded || !ZoomByLevels(zoom, n)) return;
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
        ScreenToClient(window, &at);
        ZoomAbout(viewer, zoom, at.x, at.y);
    } else {
        ScrollTenths(viewer, keys & MK_SHIFT ? ScrollAxis::Horizontal : ScrollAxis::Vertical, -n);
    }
}

// The left button drags a scrolled image along with the mouse.
void StartDrag(HWND window, MovieViewer& viewer, LPARAM at) {
    if (!FileLoaded || !(viewer.HScrolling || viewer.VScrolling)) return;
    g_parts->dragging = true;
    g_parts->dragFrom = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    g_parts->dragScrollX = viewer.ScrollX;
    g_parts->dragScrollY = viewer.ScrollY;
    SetCapture(window);
    SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
}

void Drag(MovieViewer& viewer, LPARAM at) {
    const ScrollPair to =
        PanTarget(viewer, g_parts->dragScrollX, g_parts->dragScrollY, GET_X_LPARAM(at) - g_parts->dragFrom.x,
                  GET_Y_LPARAM(at) - g_parts->dragFrom.y, CurrentZoom());
    if (viewer.HScrolling) ScrollTo(viewer, ScrollAxis::Horizontal, to.X);
    if (viewer.VScrolling) ScrollTo(viewer, ScrollAxis::Vertical, to.Y);
}

void EndOverlayDrag() {
    if (!g_parts->overlayDragging) return;
    g_parts->overlayDragging = false;
    if (ViewOverlayHooks.EndDrag) ViewOverlayHooks.EndDrag();
}

// The main window shows its context menu for a right click in the view as
// for one on its own frame.
void HandOverRightClick(HWND window, LPARAM at) {
    POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ClientToScreen(window, &point);
    PostMessageA(GetParent(window), WM_NCRBUTTONDOWN, HTCLIENT, MAKELPARAM(point.x, point.y));
}

LRESULT OnCreate(HWND window) {
    if (g_parts) return -1;  // one view, one viewer
    ImageView = window;
    g_parts.reset(new (std::nothrow) ViewParts(window));
    if (!g_parts) {
        ImageView = nullptr;
        return -1;
    }
    TheViewer = &g_parts->viewer;
    ShowScrollBar(window, SB_HORZ, FALSE);
    ShowScrollBar(window, SB_VERT, FALSE);
    return 0;
}

void OnDestroy() {
    // The playback thread ends before TheViewer goes, as the messages it
    // sends meanwhile may still reach the viewer through it.
    g_parts->viewer.StopAndWait();
    TheViewer = nullptr;
    g_parts.reset();
    ImageView = nullptr;
}

}  // namespace

LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window);
    if (!g_parts || window != ImageView) return DefWindowProcA(window, message, wParam, lParam);
    MovieViewer& viewer = g_parts->viewer;
    switch (message) {
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_SIZE:
            RelayoutImageView(viewer, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOVE:
            // Moved without a new size: the mouse now stands over another
            // point of the view.
            RefreshCursorReadout(viewer);
            return 0;
        case WM_PAINT: {
            PaintScope paint(window);
            PaintView(viewer, g_parts->host, paint.get());
            if (ViewOverlayHooks.Paint && paint.get()) ViewOverlayHooks.Paint(viewer, paint.get());
            return 0;
        }
        case WM_HSCROLL:
            Scroll(viewer, ScrollAxis::Horizontal, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_VSCROLL:
            Scroll(viewer, ScrollAxis::Vertical, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MOUSEMOVE:
            if (g_parts->overlayDragging && ViewOverlayHooks.Drag)
                ViewOverlayHooks.Drag(viewer, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            else if (g_parts->dragging)
                Drag(viewer, lParam);
            TrackCursor(viewer, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            if (ViewOverlayHooks.Press && ViewOverlayHooks.Press(viewer, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam)) {
                g_parts->overlayDragging = true;
                SetCapture(window);
            } else {
                StartDrag(window, viewer, lParam);
            }
            return 0;
        case WM_LBUTTONUP:
            if (g_parts->overlayDragging && ViewOverlayHooks.Drag)
                ViewOverlayHooks.Drag(viewer, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (g_parts->dragging || g_parts->overlayDragging) ReleaseCapture();
            g_parts->dragging = false;
            EndOverlayDrag();
            return 0;
        case WM_CAPTURECHANGED:
            g_parts->dragging = false;
            EndOverlayDrag();
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // Never passed on: the main window hands the wheel to the view.
            OnWheel(window, viewer, message, wParam, lParam);
            return 0;
        case WM_MOUSELEAVE:
            ForgetCursor(viewer);
            return 0;
        case WM_RBUTTONDOWN:
            HandOverRightClick(window, lParam);
            return 0;
        case kFrameReadoutsMessage: {
            // The playback thread waits until the read-outs are set, not
            // until they are painted.
            PhaseTimer handling(FramePhase::ReadoutsUi);
            HoldStatusBarDrawing(true);
            static const std::string kNoFault;
            const auto* fault = reinterpret_cast<const std::string*>(lParam);
            g_parts->host.ShowFrameReadouts(static_cast<int>(wParam), fault ? *fault : kNoFault);
            handling.Stop();
            ReplyMessage(0);
            HoldStatusBarDrawing(false);
            // The new frame is painted now, while this thread runs anyway:
            // left to the queue, the paint may come only after the next
            // frame when decoding keeps the processors busy, and a frame
            // would never reach the screen.
            UpdateWindow(window);
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

HBRUSH CreateBackgroundBrush() {
    return CreateSolidBrush(static_cast<COLORREF>(ViewerSettings.Background) & 0xFFFFFF);
}

bool RegisterImageViewClass(HINSTANCE instance) {
    GdiBrush background(CreateBackgroundBrush());
    WNDCLASSA view = {};
    view.style = CS_HREDRAW | CS_VREDRAW;
    view.lpfnWndProc = ImageViewProc;
    view.hInstance = instance;
    view.hCursor = LoadCursor(nullptr, IDC_CROSS);
    view.hbrBackground = background.get();
    view.lpszClassName = kImageViewClass;
    if (!RegisterClassA(&view)) return false;
    background.release();  // the class's from now on
    return true;
}

void RelayoutImageView(MovieViewer& viewer, int clientWidth, int clientHeight) {
    // Fitting, the scale follows the client area: every layout picks it.
    ViewZoom zoom = CurrentZoom();
    if (ViewerSettings.FitWindow && FileLoaded &&
        FitZoom(viewer.ImageWidth, viewer.ImageHeight, clientWidth, clientHeight, zoom))
        SetZoom(zoom);
    ComputeViewGeometry(viewer, clientWidth, clientHeight, zoom);
    if (g_parts && g_parts->anchored)
        KeepPixelAt(viewer, g_parts->anchorPixel, g_parts->anchorAt.x, g_parts->anchorAt.y, zoom);
    // Showing or hiding a bar resizes the client area, and the WM_SIZE that
    // follows lays the view out again before SetScrollInfo returns: each bar
    // is set from the fields as they are then, the newest layout.
    SetBar(SB_HORZ, HorizontalBar(viewer));
    SetBar(SB_VERT, VerticalBar(viewer));
    InvalidateRect(ImageView, nullptr, TRUE);
    RefreshCursorReadout(viewer);
    if (ViewReadouts.Zoom) ViewReadouts.Zoom(ZoomText(CurrentZoom(), ViewerSettings.FitWindow != 0).c_str());
}

void RefreshCursorReadout(MovieViewer& viewer) {
    POINT client = g_parts ? g_parts->mouse : POINT{};
    ScreenToClient(ImageView, &client);
    const ImagePoint point = g_parts && viewer.MouseTracked ? CursorPixel(viewer, client.x, client.y) : ImagePoint{};
    MoveCursor(viewer, point);
    // Written whether or not the cursor fields changed: they may have been
    // set without the read-outs (a clear sets them to none).
    ViewReadouts.Position(point.X, point.Y);
    ShowPixelValue(viewer);
}

void ShowPixelValue(MovieViewer& viewer) {
    ViewReadouts.Value(PixelValueUnderCursor(viewer, FileLoaded != 0, viewer.Movie().MovieHeader.Depth));
}

namespace {

// A zoom command: the new scale, shown from the middle of the image.
void ZoomTo(ViewZoom zoom) {
    SetZoom(zoom);
    ViewerSettings.FitWindow = 0;
    RelayoutImageView(*TheViewer, TheViewer->ClientWidth, TheViewer->ClientHeight);
}

}  // namespace

ViewZoom CurrentViewZoom() {
    return CurrentZoom();
}

void ZoomIn() {
    ViewZoom zoom = CurrentZoom();
    if (TheViewer && FileLoaded && ZoomInLevel(zoom)) ZoomTo(zoom);
}

void ZoomOut() {
    ViewZoom zoom = CurrentZoom();
    if (TheViewer && FileLoaded && ZoomOutLevel(zoom)) ZoomTo(zoom);
}

void FitToWindow() {
    if (!TheViewer || !FileLoaded) return;
    ViewerSettings.FitWindow = 1;
    RelayoutImageView(*TheViewer, TheViewer->ClientWidth, TheViewer->ClientHeight);
}

void ActualSize() {
    if (TheViewer && FileLoaded) ZoomTo({});
}

void ScrollRight() {
    if (TheViewer) Scroll(*TheViewer, ScrollAxis::Horizontal, SB_LINERIGHT, 0);
}

void ScrollDown() {
    if (TheViewer) Scroll(*TheViewer, ScrollAxis::Vertical, SB_LINEDOWN, 0);
}

void ScrollLeft() {
    if (TheViewer) Scroll(*TheViewer, ScrollAxis::Horizontal, SB_LINELEFT, 0);
}

void ScrollUp() {
    if (TheViewer) Scroll(*TheViewer, ScrollAxis::Vertical, SB_LINEUP, 0);
}

void ScrollPageRight() {
    if (TheViewer) ScrollTenths(*TheViewer, ScrollAxis::Horizontal, 1);
}

void ScrollPageDown() {
    if (TheViewer) ScrollTenths(*TheViewer, ScrollAxis::Vertical, 1);
}

void ScrollPageLeft() {
    if (TheViewer) ScrollTenths(*TheViewer, ScrollAxis::Horizontal, -1);
}

void ScrollPageUp() {
    if (TheViewer) ScrollTenths(*TheViewer, ScrollAxis::Vertical, -1);
}

void ApplyBackground() {
    if (!ImageView) return;
    GdiBrush brush(CreateBackgroundBrush());
    if (!brush) return;
    SetLastError(ERROR_SUCCESS);
    const LONG_PTR previous = SetClassLongPtrA(ImageView, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush.get()));
    if (previous == 0 && GetLastError() != ERROR_SUCCESS) return;  // still the old one; the new brush goes
    brush.release();                                               // the class's from now on
    GdiBrush replaced(reinterpret_cast<HBRUSH>(previous));
    InvalidateRect(ImageView, nullptr, TRUE);
}
