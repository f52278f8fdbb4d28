#include "display/ImageView_win.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "display/Gdi_win.h"
#include "display/ViewGeometry.h"
#include "display/ViewerHost_win.h"
#include "movie/MovieLoader.h"
#include "playback/FrameProfile.h"
#include "playback/MovieViewer.h"
#include "shell/Bars_win.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

static_assert(kScrollLineBack == SB_LINELEFT && kScrollLineBack == SB_LINEUP);
static_assert(kScrollLineOn == SB_LINERIGHT && kScrollLineOn == SB_LINEDOWN);
static_assert(kScrollPageBack == SB_PAGELEFT && kScrollPageOn == SB_PAGERIGHT);
static_assert(kScrollThumbPosition == SB_THUMBPOSITION && kScrollThumbTrack == SB_THUMBTRACK);
static_assert(kScrollToStart == SB_LEFT && kScrollToEnd == SB_RIGHT);

HWND ImageView = nullptr;
CursorReadouts ViewReadouts = {UpdateStatusCursor, UpdateStatusValue};

namespace {

// The viewer and its host, made together when the view is created and
// destroyed with it; the host outlives the viewer, whose destructor still
// calls it.
struct ViewParts {
    explicit ViewParts(HWND view) : host(view), viewer(host) { host.Attach(viewer); }
    WinViewerHost host;
    MovieViewer viewer;
    POINT mouse = {};  // client point of the last mouse move; valid while MouseTracked
};

std::unique_ptr<ViewParts> g_parts;  // the one view's; null while none exists

int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The client rectangle the visible part of the image is painted into.
RECT PaintedRect(const MovieViewer& viewer, int32_t zoom) {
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
    if (!host.HasImage(slot) || viewer.VisibleWidth <= 0 || viewer.VisibleHeight <= 0) return;
    frameprofile::NotePainted(viewer.CurFrame);
    const RECT to = PaintedRect(viewer, ViewerSettings.Zoom);
    host.DrawImage(slot, dc, to, viewer.ScrollX, viewer.ScrollY, viewer.VisibleWidth, viewer.VisibleHeight);
}

// Moves the painted image after a scroll request and paints what it
// uncovered at once. Only the painted rectangle moves, so the background
// beside it stays where it is. At step 1 a column is one and a half client
// pixels: no whole-pixel move matches a fresh painting there, so the
// visible part is painted afresh instead.
void Scroll(MovieViewer& viewer, ScrollAxis axis, int code, int position) {
    const int32_t zoom = ViewerSettings.Zoom;
    const int moved = ClampToInt(ScrollView(viewer, axis, code, position, zoom));
    if (moved == 0) return;
    const bool horizontal = axis == ScrollAxis::Horizontal;
    SetScrollPos(ImageView, horizontal ? SB_HORZ : SB_VERT, horizontal ? viewer.ScrollX : viewer.ScrollY, TRUE);
    const RECT painted = PaintedRect(viewer, zoom);
    if (ZoomStep(zoom) == 1)
        InvalidateRect(ImageView, &painted, FALSE);
    else
        ScrollWindowEx(ImageView, horizontal ? moved : 0, horizontal ? 0 : moved, &painted, &painted, nullptr, nullptr,
                       SW_INVALIDATE);
    UpdateWindow(ImageView);
}

// The image pixel under client point (mx, my) now, or none.
ImagePoint CursorPixel(const MovieViewer& viewer, int mx, int my) {
    return FileLoaded ? PixelAt(viewer, mx, my, ViewerSettings.Zoom) : ImagePoint{};
}

void TrackCursor(MovieViewer& viewer, int mx, int my) {
    if (!viewer.MouseTracked) {
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, ImageView, HOVER_DEFAULT};
        TrackMouseEvent(&leave);
        viewer.MouseTracked = 1;
    }
    g_parts->mouse = {mx, my};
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
            LayoutView(viewer, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_PAINT: {
            PaintScope paint(window);
            PaintView(viewer, g_parts->host, paint.get());
            return 0;
        }
        case WM_HSCROLL:
            Scroll(viewer, ScrollAxis::Horizontal, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_VSCROLL:
            Scroll(viewer, ScrollAxis::Vertical, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MOUSEMOVE:
            TrackCursor(viewer, LOWORD(lParam), HIWORD(lParam));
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
            g_parts->host.ShowFrameReadouts(static_cast<int>(wParam));
            handling.Stop();
            ReplyMessage(0);
            HoldStatusBarDrawing(false);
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

void LayoutView(MovieViewer& viewer, int clientWidth, int clientHeight) {
    LayOutView(viewer, clientWidth, clientHeight, ViewerSettings.Zoom);
    // Showing or hiding a bar resizes the client area, and the WM_SIZE that
    // follows lays the view out again before SetScrollInfo returns: each bar
    // is set from the fields as they are then, the newest layout.
    SetBar(SB_HORZ, HorizontalBar(viewer));
    SetBar(SB_VERT, VerticalBar(viewer));
    InvalidateRect(ImageView, nullptr, TRUE);
    RefreshCursorReadout(viewer);
}

void RefreshCursorReadout(MovieViewer& viewer) {
    const ImagePoint point =
        g_parts && viewer.MouseTracked ? CursorPixel(viewer, g_parts->mouse.x, g_parts->mouse.y) : ImagePoint{};
    MoveCursor(viewer, point);
    // Written whether or not the cursor fields changed: they may have been
    // set without the read-outs (a clear sets them to none).
    ViewReadouts.Position(point.X, point.Y);
    ShowPixelValue(viewer);
}

void ShowPixelValue(MovieViewer& viewer) {
    ViewReadouts.Value(PixelValueUnderCursor(viewer, FileLoaded != 0, MovieHeader.Depth));
}

void ZoomIn() {
    if (TheViewer && FileLoaded && ZoomInStep(ViewerSettings.Zoom))
        LayoutView(*TheViewer, TheViewer->ClientWidth, TheViewer->ClientHeight);
}

void ZoomOut() {
    if (TheViewer && FileLoaded && ZoomOutStep(ViewerSettings.Zoom))
        LayoutView(*TheViewer, TheViewer->ClientWidth, TheViewer->ClientHeight);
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
