#include "display/ImageView_win.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstring>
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
// calls it. Each view (one per pane) holds its own, as its window data.
struct ViewParts {
    explicit ViewParts(HWND view) : window(view), host(view), viewer(host) { host.Attach(viewer); }
    HWND window;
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

ViewParts* PartsOf(HWND view) {
    return view ? reinterpret_cast<ViewParts*>(GetWindowLongPtrA(view, GWLP_USERDATA)) : nullptr;
}

// The parts of the view a viewer belongs to.
ViewParts* PartsOf(const MovieViewer& viewer) {
    return PartsOf(ViewOfViewer(viewer));
}

// The scale a viewer's view shows at: the zoom step, or below 1:1 the
// shrink step, of the settings it shows its movie with.
ViewZoom ZoomOf(const MovieViewer& viewer) {
    return {viewer.Settings->Zoom, viewer.Settings->Shrink};
}

void SetZoom(MovieViewer& viewer, ViewZoom zoom) {
    viewer.Settings->Zoom = zoom.Zoom;
    viewer.Settings->Shrink = zoom.Shrink;
}

// A movie is loaded in the viewer: FileLoaded for the one on screen, the
// viewer's own state for one beside it.
bool Loaded(const MovieViewer& viewer) {
    return &viewer == TheViewer ? FileLoaded != 0 : viewer.MovieLoaded();
}

int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The client rectangle the visible part of the image is painted into.
RECT PaintedRect(const MovieViewer& viewer, ViewZoom zoom) {
    return {viewer.ImageLeft, 0, ClampToInt(viewer.ImageLeft + ImageToClient(viewer.VisibleWidth, zoom)),
            ClampToInt(ImageToClient(viewer.VisibleHeight, zoom))};
}

void SetBar(HWND view, int bar, const ScrollBarSetting& setting) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = setting.Max;
    info.nPage = static_cast<UINT>(setting.Page);
    info.nPos = setting.Position;
    info.nTrackPos = setting.Position;
    SetScrollInfo(view, bar, &info, TRUE);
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
    const ViewZoom zoom = ZoomOf(viewer);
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
void Scroll(ViewParts& parts, ScrollAxis axis, int code, int position) {
    MovieViewer& viewer = parts.viewer;
    const HWND view = parts.window;
    const ViewZoom zoom = ZoomOf(viewer);
    const bool horizontal = axis == ScrollAxis::Horizontal;
    const int32_t before = horizontal ? viewer.ScrollX : viewer.ScrollY;
    const int moved = ClampToInt(ScrollView(viewer, axis, code, position, zoom));
    if ((horizontal ? viewer.ScrollX : viewer.ScrollY) == before) return;
    SetScrollPos(view, horizontal ? SB_HORZ : SB_VERT, horizontal ? viewer.ScrollX : viewer.ScrollY, TRUE);
    const RECT painted = PaintedRect(viewer, zoom);
    if (moved == 0 || ShrinkStep(zoom.Shrink) > 1 || ZoomStep(zoom.Zoom) == 1)
        InvalidateRect(view, &painted, FALSE);
    else
        ScrollWindowEx(view, horizontal ? moved : 0, horizontal ? 0 : moved, &painted, &painted, nullptr, nullptr,
                       SW_INVALIDATE);
    UpdateWindow(view);
    if (ViewScrolledHook) ViewScrolledHook(viewer);
}

// The image pixel under client point (mx, my) now, or none.
ImagePoint CursorPixel(const MovieViewer& viewer, int mx, int my) {
    return Loaded(viewer) ? PixelAt(viewer, mx, my, ZoomOf(viewer)) : ImagePoint{};
}

void TrackCursor(ViewParts& parts, int mx, int my) {
    MovieViewer& viewer = parts.viewer;
    if (!viewer.MouseTracked) {
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, parts.window, HOVER_DEFAULT};
        TrackMouseEvent(&leave);
        viewer.MouseTracked = 1;
    }
    POINT screen = {mx, my};
    ClientToScreen(parts.window, &screen);
    parts.mouse = screen;
    const ImagePoint point = CursorPixel(viewer, mx, my);
    if (!MoveCursor(viewer, point)) return;
    // The bars show the pixel under the mouse in the view on screen only.
    if (&viewer != TheViewer) return;
    ViewReadouts.Position(point.X, point.Y);
    ShowPixelValue(viewer);
}

void ForgetCursor(MovieViewer& viewer) {
    viewer.MouseTracked = 0;
    MoveCursor(viewer, {});
    if (&viewer != TheViewer) return;
    ViewReadouts.Position(-1, 0);
    ViewReadouts.Value(-1);
}

// Scrolls one axis to show `target` first (clamped to the image).
void ScrollTo(ViewParts& parts, ScrollAxis axis, int32_t target) {
    Scroll(parts, axis, kScrollThumbPosition, target);
}

// `tenths` tenths of the visible part on (positive) or back along one axis.
void ScrollTenths(ViewParts& parts, ScrollAxis axis, int32_t tenths) {
    const MovieViewer& viewer = parts.viewer;
    const bool horizontal = axis == ScrollAxis::Horizontal;
    if (!(horizontal ? viewer.HScrolling : viewer.VScrolling)) return;
    ScrollTo(parts, axis,
             horizontal ? TenthsTarget(tenths, viewer.ScrollX, viewer.VisibleWidth, viewer.ImageWidth)
                        : TenthsTarget(tenths, viewer.ScrollY, viewer.VisibleHeight, viewer.ImageHeight));
}

// Lays the view out at `zoom` so that the image pixel under client point
// (mx, my) stays there as far as the image reaches; about the middle when
// no pixel is there. The scale no longer follows the window's size.
void ZoomAbout(ViewParts& parts, ViewZoom zoom, int mx, int my) {
    MovieViewer& viewer = parts.viewer;
    parts.anchorPixel = CursorPixel(viewer, mx, my);
    parts.anchorAt = {mx, my};
    parts.anchored = true;
    SetZoom(viewer, zoom);
    viewer.Settings->FitWindow = 0;
    RelayoutImageView(viewer, viewer.ClientWidth, viewer.ClientHeight);
    parts.anchored = false;
    if (ViewScrolledHook) ViewScrolledHook(viewer);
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
void OnWheel(ViewParts& parts, UINT message, WPARAM wParam, LPARAM lParam) {
    const int keys = GET_KEYSTATE_WPARAM(wParam);
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (message == WM_MOUSEHWHEEL) {
        if (const int n = Notches(parts.hwheel, delta)) ScrollTenths(parts, ScrollAxis::Horizontal, n);
        return;
    }
    const int n = Notches(parts.wheel, delta);
    if (n == 0) return;
    if (keys & MK_CONTROL) {
        ViewZoom zoom = ZoomOf(parts.viewer);
        if (!Loaded(parts.viewer) || !ZoomByLevels(zoom, n)) return;
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
        ScreenToClient(parts.window, &at);
        ZoomAbout(parts, zoom, at.x, at.y);
    } else {
        ScrollTenths(parts, keys & MK_SHIFT ? ScrollAxis::Horizontal : ScrollAxis::Vertical, -n);
    }
}

// The left button drags a scrolled image along with the mouse.
void StartDrag(ViewParts& parts, LPARAM at) {
    const MovieViewer& viewer = parts.viewer;
    if (!Loaded(viewer) || !(viewer.HScrolling || viewer.VScrolling)) return;
    parts.dragging = true;
    parts.dragFrom = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    parts.dragScrollX = viewer.ScrollX;
    parts.dragScrollY = viewer.ScrollY;
    SetCapture(parts.window);
    SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
}

void Drag(ViewParts& parts, LPARAM at) {
    const MovieViewer& viewer = parts.viewer;
    const ScrollPair to = PanTarget(viewer, parts.dragScrollX, parts.dragScrollY, GET_X_LPARAM(at) - parts.dragFrom.x,
                                    GET_Y_LPARAM(at) - parts.dragFrom.y, ZoomOf(viewer));
    if (viewer.HScrolling) ScrollTo(parts, ScrollAxis::Horizontal, to.X);
    if (viewer.VScrolling) ScrollTo(parts, ScrollAxis::Vertical, to.Y);
}

void EndOverlayDrag(ViewParts& parts) {
    if (!parts.overlayDragging) return;
    parts.overlayDragging = false;
    if (ViewOverlayHooks.EndDrag) ViewOverlayHooks.EndDrag();
}

// The main window shows its context menu for a right click in the view as
// for one on its own frame.
void HandOverRightClick(HWND window, LPARAM at) {
    POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ClientToScreen(window, &point);
    PostMessageA(GetParent(window), WM_NCRBUTTONDOWN, HTCLIENT, MAKELPARAM(point.x, point.y));
}

// The first view made is the one on screen (ImageView, TheViewer) until
// another is put there.
LRESULT OnCreate(HWND window) {
    auto* parts = new (std::nothrow) ViewParts(window);
    if (!parts) return -1;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(parts));
    if (!ImageView) {
        ImageView = window;
        TheViewer = &parts->viewer;
    }
    ShowScrollBar(window, SB_HORZ, FALSE);
    ShowScrollBar(window, SB_VERT, FALSE);
    return 0;
}

void OnDestroy(HWND window, ViewParts* parts) {
    // The playback thread ends before the viewer goes, as the messages it
    // sends meanwhile may still reach the viewer through it.
    parts->viewer.StopAndWait();
    if (ImageView == window) {
        TheViewer = nullptr;
        ImageView = nullptr;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete parts;
}

}  // namespace

void (*ViewPressedHook)(HWND view) = nullptr;
void (*ViewScrolledHook)(MovieViewer& viewer) = nullptr;

HWND ViewOfViewer(const MovieViewer& viewer) {
    const auto* host = dynamic_cast<const WinViewerHost*>(&const_cast<MovieViewer&>(viewer).Host());
    return host ? host->View() : nullptr;
}

MovieViewer* ViewerOfView(HWND view) {
    char name[32] = {};
    if (!view || !GetClassNameA(view, name, sizeof name) || std::strcmp(name, kImageViewClass) != 0) return nullptr;
    ViewParts* parts = PartsOf(view);
    return parts ? &parts->viewer : nullptr;
}

void PutOnScreen(HWND view) {
    ViewParts* parts = PartsOf(view);
    if (!parts) return;
    ImageView = view;
    TheViewer = &parts->viewer;
}

LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window);
    ViewParts* parts = PartsOf(window);
    if (!parts) return DefWindowProcA(window, message, wParam, lParam);
    MovieViewer& viewer = parts->viewer;
    switch (message) {
        case WM_DESTROY:
            OnDestroy(window, parts);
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
            PaintView(viewer, parts->host, paint.get());
            if (ViewOverlayHooks.Paint && paint.get()) ViewOverlayHooks.Paint(viewer, paint.get());
            return 0;
        }
        case WM_HSCROLL:
            Scroll(*parts, ScrollAxis::Horizontal, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_VSCROLL:
            Scroll(*parts, ScrollAxis::Vertical, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MOUSEMOVE:
            if (parts->overlayDragging && ViewOverlayHooks.Drag)
                ViewOverlayHooks.Drag(viewer, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            else if (parts->dragging)
                Drag(*parts, lParam);
            TrackCursor(*parts, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            // A press in a view beside the one on screen puts it there first.
            if (window != ImageView && ViewPressedHook) ViewPressedHook(window);
            if (window == ImageView && ViewOverlayHooks.Press &&
                ViewOverlayHooks.Press(viewer, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam)) {
                parts->overlayDragging = true;
                SetCapture(window);
            } else {
                StartDrag(*parts, lParam);
            }
            return 0;
        case WM_LBUTTONUP:
            if (parts->overlayDragging && ViewOverlayHooks.Drag)
                ViewOverlayHooks.Drag(viewer, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (parts->dragging || parts->overlayDragging) ReleaseCapture();
            parts->dragging = false;
            EndOverlayDrag(*parts);
            return 0;
        case WM_CAPTURECHANGED:
            parts->dragging = false;
            EndOverlayDrag(*parts);
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // Never passed on: the main window hands the wheel to the view.
            OnWheel(*parts, message, wParam, lParam);
            return 0;
        case WM_MOUSELEAVE:
            ForgetCursor(viewer);
            return 0;
        case WM_RBUTTONDOWN:
            if (window != ImageView && ViewPressedHook) ViewPressedHook(window);
            HandOverRightClick(window, lParam);
            return 0;
        case kFrameReadoutsMessage: {
            // The playback thread waits until the read-outs are set, not
            // until they are painted.
            PhaseTimer handling(FramePhase::ReadoutsUi);
            HoldStatusBarDrawing(true);
            static const std::string kNoFault;
            const auto* fault = reinterpret_cast<const std::string*>(lParam);
            parts->host.ShowFrameReadouts(static_cast<int>(wParam), fault ? *fault : kNoFault);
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
    ViewParts* parts = PartsOf(viewer);
    // Fitting, the scale follows the client area: every layout picks it.
    ViewZoom zoom = ZoomOf(viewer);
    if (viewer.Settings->FitWindow && Loaded(viewer) &&
        FitZoom(viewer.ImageWidth, viewer.ImageHeight, clientWidth, clientHeight, zoom))
        SetZoom(viewer, zoom);
    ComputeViewGeometry(viewer, clientWidth, clientHeight, zoom);
    if (parts && parts->anchored)
        KeepPixelAt(viewer, parts->anchorPixel, parts->anchorAt.x, parts->anchorAt.y, zoom);
    if (!parts) return;
    // Showing or hiding a bar resizes the client area, and the WM_SIZE that
    // follows lays the view out again before SetScrollInfo returns: each bar
    // is set from the fields as they are then, the newest layout.
    SetBar(parts->window, SB_HORZ, HorizontalBar(viewer));
    SetBar(parts->window, SB_VERT, VerticalBar(viewer));
    InvalidateRect(parts->window, nullptr, TRUE);
    RefreshCursorReadout(viewer);
    if (&viewer == TheViewer && ViewReadouts.Zoom)
        ViewReadouts.Zoom(ZoomText(ZoomOf(viewer), viewer.Settings->FitWindow != 0).c_str());
}

void RefreshCursorReadout(MovieViewer& viewer) {
    ViewParts* parts = PartsOf(viewer);
    POINT client = parts ? parts->mouse : POINT{};
    if (parts) ScreenToClient(parts->window, &client);
    const ImagePoint point = parts && viewer.MouseTracked ? CursorPixel(viewer, client.x, client.y) : ImagePoint{};
    MoveCursor(viewer, point);
    if (&viewer != TheViewer) return;
    // Written whether or not the cursor fields changed: they may have been
    // set without the read-outs (a clear sets them to none).
    ViewReadouts.Position(point.X, point.Y);
    ShowPixelValue(viewer);
}

void ShowPixelValue(MovieViewer& viewer) {
    ViewReadouts.Value(PixelValueUnderCursor(viewer, FileLoaded != 0, viewer.Movie().MovieHeader.Depth));
}

namespace {

ViewParts* OnScreenParts() {
    return TheViewer ? PartsOf(ImageView) : nullptr;
}

// A zoom command: the new scale, shown from the middle of the image.
void ZoomTo(ViewZoom zoom) {
    SetZoom(*TheViewer, zoom);
    ViewerSettings.FitWindow = 0;
    RelayoutImageView(*TheViewer, TheViewer->ClientWidth, TheViewer->ClientHeight);
    if (ViewScrolledHook) ViewScrolledHook(*TheViewer);
}

}  // namespace

ViewZoom CurrentViewZoom() {
    return TheViewer ? ZoomOf(*TheViewer) : ViewZoom{ViewerSettings.Zoom, ViewerSettings.Shrink};
}

ViewZoom ViewZoomOf(const MovieViewer& viewer) {
    return ZoomOf(viewer);
}

void SetViewScale(MovieViewer& viewer, ViewZoom zoom, bool fit, int32_t scrollX, int32_t scrollY) {
    ViewParts* parts = PartsOf(viewer);
    if (!parts) return;
    SetZoom(viewer, zoom);
    viewer.Settings->FitWindow = fit ? 1 : 0;
    RelayoutImageView(viewer, viewer.ClientWidth, viewer.ClientHeight);
    if (viewer.HScrolling) Scroll(*parts, ScrollAxis::Horizontal, kScrollThumbPosition, scrollX);
    if (viewer.VScrolling) Scroll(*parts, ScrollAxis::Vertical, kScrollThumbPosition, scrollY);
}

void ZoomIn() {
    if (!TheViewer) return;
    ViewZoom zoom = CurrentViewZoom();
    if (FileLoaded && ZoomInLevel(zoom)) ZoomTo(zoom);
}

void ZoomOut() {
    if (!TheViewer) return;
    ViewZoom zoom = CurrentViewZoom();
    if (FileLoaded && ZoomOutLevel(zoom)) ZoomTo(zoom);
}

void FitToWindow() {
    if (!TheViewer || !FileLoaded) return;
    ViewerSettings.FitWindow = 1;
    RelayoutImageView(*TheViewer, TheViewer->ClientWidth, TheViewer->ClientHeight);
    if (ViewScrolledHook) ViewScrolledHook(*TheViewer);
}

void ActualSize() {
    if (TheViewer && FileLoaded) ZoomTo({});
}

void ScrollRight() {
    if (ViewParts* parts = OnScreenParts()) Scroll(*parts, ScrollAxis::Horizontal, SB_LINERIGHT, 0);
}

void ScrollDown() {
    if (ViewParts* parts = OnScreenParts()) Scroll(*parts, ScrollAxis::Vertical, SB_LINEDOWN, 0);
}

void ScrollLeft() {
    if (ViewParts* parts = OnScreenParts()) Scroll(*parts, ScrollAxis::Horizontal, SB_LINELEFT, 0);
}

void ScrollUp() {
    if (ViewParts* parts = OnScreenParts()) Scroll(*parts, ScrollAxis::Vertical, SB_LINEUP, 0);
}

void ScrollPageRight() {
    if (ViewParts* parts = OnScreenParts()) ScrollTenths(*parts, ScrollAxis::Horizontal, 1);
}

void ScrollPageDown() {
    if (ViewParts* parts = OnScreenParts()) ScrollTenths(*parts, ScrollAxis::Vertical, 1);
}

void ScrollPageLeft() {
    if (ViewParts* parts = OnScreenParts()) ScrollTenths(*parts, ScrollAxis::Horizontal, -1);
}

void ScrollPageUp() {
    if (ViewParts* parts = OnScreenParts()) ScrollTenths(*parts, ScrollAxis::Vertical, -1);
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
    // The class's brush paints every view.
    for (HWND view = FindWindowExA(GetParent(ImageView), nullptr, kImageViewClass, nullptr); view;
         view = FindWindowExA(GetParent(ImageView), view, kImageViewClass, nullptr))
        InvalidateRect(view, nullptr, TRUE);
}
