#include "analysis/TraceWindow_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "analysis/AnalysisTools_win.h"
#include "analysis/PlotDraw_win.h"
#include "analysis/RegionReadout.h"
#include "analysis/Trace.h"
#include "playback/MovieViewer.h"
#include "display/AppWindows_win.h"
#include "base/Handles_win.h"
#include "base/Session.h"

HWND TraceWindow = nullptr;

namespace {

constexpr int kBarHeight = 82;  // the three rows of controls and texts above the plot
constexpr int kRowGap = 6;      // from a text's right end to the window's edge
constexpr COLORREF kBandColour = RGB(200, 216, 240);
constexpr COLORREF kMeanColour = RGB(0, 64, 192);
constexpr COLORREF kMarkerColour = RGB(224, 0, 0);

// One trace window's own state: made on WM_CREATE, held by the window
// through GWLP_USERDATA and deleted on WM_NCDESTROY, so that nothing of a
// closed window is left for the next one.
struct TraceState {
    HWND window = nullptr;
    // Counts the traces started or forgotten. A trace's messages carry the
    // count of its start: those of a trace since forgotten (still queued when
    // it was stopped) are dropped, so they cannot bring its frames back.
    WPARAM generation = 0;
    std::vector<TracePoint> points;
    std::vector<TraceFailure> failures;
    SharedMovie movie;  // the movie loaded when the axis was set: its frame times are the axis's
    TraceAxis axis;
    double low = INFINITY, high = -INFINITY;  // of the points' min and max
    BackgroundTrace::Status status;
    bool started = false;  // a trace was started for the movie loaded
    int marker = -1;
    bool seeking = false;  // the left button is down on the plot
    // Declared last, so destroyed first: its threads have ended before
    // anything else of the state goes.
    std::unique_ptr<BackgroundTrace> trace;
};

// The state of `window`; null before WM_CREATE made it, after WM_NCDESTROY
// deleted it, and without a window.
TraceState* StateOf(HWND window) {
    return window ? reinterpret_cast<TraceState*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

void SetText(const TraceState& s, int id, const std::string& text) {
    SetDlgItemTextA(s.window, id, text.c_str());
}

void EnableControls(const TraceState& s) {
    const bool running = s.status.running;
    EnableWindow(GetDlgItem(s.window, IDC_TRACE_CANCEL), running);
    EnableWindow(GetDlgItem(s.window, IDC_TRACE_COMPUTE), !running);
    const bool done = s.started && !running && (!s.points.empty() || !s.failures.empty());
    EnableWindow(GetDlgItem(s.window, IDC_TRACE_SAVE), done);
    EnableWindow(GetDlgItem(s.window, IDC_TRACE_COPY), done);
}

RECT PlotBounds(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    client.top = std::min(client.bottom, client.top + kBarHeight);
    return client;
}

void RepaintPlot(const TraceState& s) {
    const RECT bounds = PlotBounds(s.window);
    InvalidateRect(s.window, &bounds, FALSE);
}

// The time axis over frames `first` to `last` of the movie loaded (none:
// an empty axis).
void SetAxis(TraceState& s, uint32_t first, uint32_t last) {
    s.movie = FileLoaded ? TheViewer->SharedMovieShown() : nullptr;
    const uint32_t count = s.movie ? s.movie->FrameCount() : 0;
    if (count == 0 || first > last || last >= count) {
        s.movie = nullptr;
        s.axis = TraceAxis{};
        return;
    }
    s.axis.SetFrames(s.movie->FrameIndex.Times.data(), static_cast<int32_t>(first), static_cast<int32_t>(last));
}

// The fields and the time axis show the whole movie.
void ShowWholeMovie(TraceState& s) {
    const QmvMovie& movie = ShownMovie();
    const uint32_t frames = FileLoaded ? movie.FrameCount() : 0;
    SetDlgItemInt(s.window, IDC_TRACE_FROM, 0, FALSE);
    SetDlgItemInt(s.window, IDC_TRACE_TO, frames > 0 ? frames - 1 : 0, FALSE);
    const uint32_t indexed = FileLoaded ? movie.FrameCount() : 0;
    SetAxis(s, 0, indexed > 0 ? indexed - 1 : 0);
}

void Forget(TraceState& s) {
    if (s.trace) s.trace->Stop();
    ++s.generation;
    s.points.clear();
    s.failures.clear();
    s.low = INFINITY;
    s.high = -INFINITY;
    s.status = {};
    s.started = false;
}

// New frames from the trace (or its end): the plot fills in.
void TakeNewPoints(TraceState& s) {
    if (!s.trace) return;
    const size_t before = s.points.size();
    s.trace->CopyPoints(before, s.points);
    s.trace->CopyFailures(s.failures.size(), s.failures);
    for (size_t i = before; i < s.points.size(); ++i) {
        s.low = std::min(s.low, double(s.points[i].stats.min));
        s.high = std::max(s.high, double(s.points[i].stats.max));
    }
    s.status = s.trace->GetStatus();
    SendDlgItemMessageA(s.window, IDC_TRACE_PROGRESS, PBM_SETRANGE32, 0, std::max<uint32_t>(s.status.total, 1));
    SendDlgItemMessageA(s.window, IDC_TRACE_PROGRESS, PBM_SETPOS, s.status.done, 0);
    std::string progress =
        TraceProgressText(s.status.done, s.status.total, s.status.finished && s.status.outcome.cancelled);
    if (s.status.finished && !s.status.outcome.ran) progress = "Not traced: " + TraceProblemText(s.status.outcome);
    SetText(s, IDC_TRACE_STATUS, progress);
    SetText(s, IDC_TRACE_UNREADABLE, UnreadableFramesText(s.failures));
    EnableControls(s);
    RepaintPlot(s);
}

void PaintPlot(const TraceState& s, HDC dc) {
    const RECT bounds = PlotBounds(s.window);
    DrawBuffered(dc, bounds, [&](HDC target) {
        const PlotLayout layout = LayOutPlot(bounds);
        const AxisRange x = s.axis.Shown();
        const AxisRange y = PaddedRange(s.low, s.high);
        DrawAxes(target, bounds, layout, x, s.axis.UnitSeconds(), s.axis.Caption(), y, "");
        SavedDC saved(target);
        IntersectClipRect(target, layout.area.left, layout.area.top, layout.area.right, layout.area.bottom);
        std::vector<POINT> band, mean;
        band.reserve(2 * s.points.size());
        mean.reserve(s.points.size());
        for (const TracePoint& p : s.points) {
            double value;
            if (!s.axis.ValueOf(static_cast<int32_t>(p.frame), value)) continue;
            const int px = PlotX(layout, x, value);
            band.push_back({px, PlotY(layout, y, p.stats.max)});
            mean.push_back({px, PlotY(layout, y, p.stats.mean)});
        }
        for (size_t i = s.points.size(); i-- > 0;) {
            double value;
            if (!s.axis.ValueOf(static_cast<int32_t>(s.points[i].frame), value)) continue;
            band.push_back({PlotX(layout, x, value), PlotY(layout, y, s.points[i].stats.min)});
        }
        if (band.size() >= 2) {
            GdiBrush fill(CreateSolidBrush(kBandColour));
            GdiPen edge(CreatePen(PS_SOLID, 1, kBandColour));
            Selection inside(target, fill.get());
            Selection outline(target, edge.get());
            Polygon(target, band.data(), static_cast<int>(band.size()));
        }
        DrawSeries(target, layout, mean, kMeanColour);
        double markerAt;
        if (s.started && s.axis.ValueOf(s.marker, markerAt)) {
            GdiPen marker(CreatePen(PS_SOLID, 1, kMarkerColour));
            Selection line(target, marker.get());
            const int px = PlotX(layout, x, markerAt);
            MoveToEx(target, px, layout.area.top, nullptr);
            LineTo(target, px, layout.area.bottom);
        }
    });
}

// The frame under client x of the plot is shown, as the go-to command
// shows one.
void GoToFrameAt(const TraceState& s, int x) {
    if (!s.started || !TheViewer || !FileLoaded) return;
    const PlotLayout layout = LayOutPlot(PlotBounds(s.window));
    const int32_t frame = s.axis.FrameAt(x - layout.area.left, layout.Width());
    if (frame < 0 || frame >= static_cast<int32_t>(TheViewer->Movie().FrameCount()) || frame == TheViewer->CurFrame) return;
    TheViewer->StopPlay();
    TheViewer->GoToFrame(frame);
}

bool InPlot(HWND window, int x, int y) {
    const PlotLayout layout = LayOutPlot(PlotBounds(window));
    const POINT at = {x, y};
    return PtInRect(&layout.area, at) != 0;
}

void CreateControls(HWND window) {
    AddControl(window, "STATIC", "Frames", SS_RIGHT | SS_CENTERIMAGE, 4, 5, 44, IDC_STATIC);
    AddControl(window, "EDIT", "", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 52, 5, 64, IDC_TRACE_FROM, WS_EX_CLIENTEDGE);
    AddControl(window, "STATIC", "to", SS_CENTER | SS_CENTERIMAGE, 116, 5, 22, IDC_STATIC);
    AddControl(window, "EDIT", "", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 138, 5, 64, IDC_TRACE_TO, WS_EX_CLIENTEDGE);
    AddControl(window, "BUTTON", "Compute", WS_TABSTOP | BS_DEFPUSHBUTTON, 210, 5, 70, IDC_TRACE_COMPUTE);
    AddControl(window, "BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 284, 5, 60, IDC_TRACE_CANCEL);
    AddControl(window, "BUTTON", "Save as CSV...", WS_TABSTOP | BS_PUSHBUTTON, 352, 5, 96, IDC_TRACE_SAVE);
    AddControl(window, "BUTTON", "Copy", WS_TABSTOP | BS_PUSHBUTTON, 452, 5, 56, IDC_TRACE_COPY);
    AddControl(window, PROGRESS_CLASSA, "", 0, 6, 32, 160, IDC_TRACE_PROGRESS);
    AddControl(window, "STATIC", "", SS_LEFT | SS_CENTERIMAGE, 172, 32, 220, IDC_TRACE_STATUS);
    AddControl(window, "STATIC", "", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, 6, 56, 600,
               IDC_TRACE_UNREADABLE);
}

// The frames that could not be read get the window's width.
void LayOutTexts(HWND window, int width) {
    HWND text = GetDlgItem(window, IDC_TRACE_UNREADABLE);
    RECT r;
    if (!text || !GetWindowRect(text, &r)) return;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(text, nullptr, 0, 0, std::max(0, width - kRowGap - static_cast<int>(r.left)), r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's state is made and the window filled in; -1 (the window is
// not made) when there is no memory for it.
LRESULT OnCreate(HWND window) {
    auto* s = new (std::nothrow) TraceState;
    if (!s) return -1;
    s->window = window;
    s->trace.reset(new (std::nothrow) BackgroundTrace);
    if (!s->trace) {
        delete s;
        return -1;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    TraceWindow = window;
    s->marker = TheViewer ? static_cast<int>(TheViewer->CurFrame) : -1;
    CreateControls(window);
    ShowWholeMovie(*s);
    EnableControls(*s);
    return 0;
}

LRESULT CALLBACK TraceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window);
    TraceState* state = StateOf(window);
    // Before WM_CREATE made the state and after WM_NCDESTROY deleted it the
    // window is left to the system.
    if (!state) return DefWindowProcA(window, message, wParam, lParam);
    TraceState& s = *state;
    switch (message) {
        case kTraceChangedMessage:
            if (wParam == s.generation) TakeNewPoints(s);
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_TRACE_COMPUTE:
                    StartTrace();
                    return 0;
                case IDC_TRACE_CANCEL:
                    if (s.trace) s.trace->Cancel();
                    return 0;
                case IDC_TRACE_SAVE:
                    if (std::string path;
                        (!s.points.empty() || !s.failures.empty()) && ChooseCsvPath(window, "trace.csv", path))
                        SaveTraceCsv(path.c_str());
                    return 0;
                case IDC_TRACE_COPY:
                    if (!s.points.empty() || !s.failures.empty())
                        CopyTextToClipboard(window, TraceCsv(s.points, s.failures));
                    return 0;
                case IDOK:
                    StartTrace();
                    return 0;
                case IDCANCEL:
                    DestroyWindow(window);
                    return 0;
                default:
                    return 0;
            }
        case WM_SIZE:
            LayOutTexts(window, LOWORD(lParam));
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_PAINT:
            PaintWindow(window, [&s](HDC dc) { PaintPlot(s, dc); });
            return 0;
        case WM_LBUTTONDOWN:
            if (InPlot(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
                s.seeking = true;
                SetCapture(window);
                GoToFrameAt(s, GET_X_LPARAM(lParam));
            }
            return 0;
        case WM_MOUSEMOVE:
            if (s.seeking) GoToFrameAt(s, GET_X_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (s.seeking) ReleaseCapture();
            s.seeking = false;
            return 0;
        case WM_CAPTURECHANGED:
            s.seeking = false;
            return 0;
        case WM_LBUTTONDBLCLK:
            s.axis.ShowAll();
            RepaintPlot(s);
            return 0;
        case WM_MOUSEWHEEL: {
            POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &at);
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            const PlotLayout layout = LayOutPlot(PlotBounds(window));
            if (notches != 0 && s.axis.Zoom(notches, at.x - layout.area.left, layout.Width())) RepaintPlot(s);
            return 0;
        }
        case WM_DESTROY:
            // The trace ends here, before the window goes: no thread of it
            // outlives the window, and none writes to the state after it.
            Forget(s);
            s.trace.reset();
            if (TraceWindow == window) TraceWindow = nullptr;
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete state;
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void ShowTraceWindow() {
    const bool open = TraceWindow != nullptr;
    if (OpenToolWindow(TraceWindow, kTraceWindowClass, TraceProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, kTraceTitle,
                       660, 400) &&
        !open)
        StartTrace();
}

void StartTrace() {
    TraceState* state = StateOf(TraceWindow);
    if (!state) return;
    TraceState& s = *state;
    Forget(s);
    const std::optional<PixelRect>& region = DrawnShapes().Region;
    const SharedMovie& movie = TheViewer->SharedMovieShown();
    if (!FileLoaded || !movie || movie->FrameCount() == 0 || !region) {
        SetText(s, IDC_TRACE_STATUS, "Draw a region on the image (Shift+drag), then Compute.");
        SetText(s, IDC_TRACE_UNREADABLE, "");
        EnableControls(s);
        RepaintPlot(s);
        return;
    }
    const uint32_t count = movie->FrameCount();
    BOOL ok = FALSE;
    uint32_t first = GetDlgItemInt(s.window, IDC_TRACE_FROM, &ok, FALSE);
    if (!ok) first = 0;
    uint32_t last = GetDlgItemInt(s.window, IDC_TRACE_TO, &ok, FALSE);
    if (!ok || last >= count) last = count - 1;
    if (first > last) std::swap(first, last);
    SetDlgItemInt(s.window, IDC_TRACE_FROM, first, FALSE);
    SetDlgItemInt(s.window, IDC_TRACE_TO, last, FALSE);

    SetAxis(s, first, last);
    TraceRequest request;
    request.region = *region;
    request.first = first;
    request.last = last;
    HWND window = s.window;
    const WPARAM generation = s.generation;
    s.started = s.trace->Start(movie, request,
                               [window, generation] { PostMessageA(window, kTraceChangedMessage, generation, 0); });
    s.status = s.trace->GetStatus();
    const std::string what = std::to_string(region->width) + " x " + std::to_string(region->height) + " at " +
                             std::to_string(region->x) + ", " + std::to_string(region->y);
    SetWindowTextA(s.window, ("Time trace of " + what).c_str());
    SetText(s, IDC_TRACE_STATUS, s.started ? "Reading..." : "Not traced: no thread could be started.");
    SetText(s, IDC_TRACE_UNREADABLE, "");
    EnableControls(s);
    RepaintPlot(s);
}

void TraceFrameShown(int frame) {
    TraceState* s = StateOf(TraceWindow);
    if (!s || s->marker == frame) return;
    s->marker = frame;
    if (s->started) RepaintPlot(*s);
}

void TraceMovieChanged() {
    TraceState* state = StateOf(TraceWindow);
    if (!state) return;
    TraceState& s = *state;
    s.marker = -1;
    const bool had = s.started;
    Forget(s);
    ShowWholeMovie(s);
    // Nothing of the movie before stays: an empty plot over this movie's
    // frames (ShowWholeMovie), under the plain title.
    SetWindowTextA(s.window, kTraceTitle);
    SetText(s, IDC_TRACE_STATUS, had ? "Another movie: Compute traces the region in it." : "");
    SetText(s, IDC_TRACE_UNREADABLE, "");
    SendDlgItemMessageA(s.window, IDC_TRACE_PROGRESS, PBM_SETPOS, 0, 0);
    EnableControls(s);
    RepaintPlot(s);
}

bool SaveTraceCsv(const char* path) {
    const TraceState* s = StateOf(TraceWindow);
    return s && s->started && !s->status.running && (!s->points.empty() || !s->failures.empty()) &&
           WriteCsvFile(s->window, path, TraceCsv(s->points, s->failures));
}

const std::vector<TracePoint>& TracePoints() {
    static const std::vector<TracePoint> none;
    const TraceState* s = StateOf(TraceWindow);
    return s ? s->points : none;
}

const std::vector<TraceFailure>& TraceFailures() {
    static const std::vector<TraceFailure> none;
    const TraceState* s = StateOf(TraceWindow);
    return s ? s->failures : none;
}

const TraceAxis& TraceTimeAxis() {
    static const TraceAxis none;
    const TraceState* s = StateOf(TraceWindow);
    return s ? s->axis : none;
}

bool TraceRunning() {
    const TraceState* s = StateOf(TraceWindow);
    return s && s->trace && s->trace->GetStatus().running;
}

uint32_t TraceUnreadable() {
    return static_cast<uint32_t>(TraceFailures().size());
}

RECT TracePlotArea() {
    if (!TraceWindow) return {};
    return LayOutPlot(PlotBounds(TraceWindow)).area;
}

int TraceMarkerFrame() {
    const TraceState* s = StateOf(TraceWindow);
    return s ? s->marker : -1;
}

bool TraceWindowMessage(MSG* message) {
    if (!TraceWindow || (message->hwnd != TraceWindow && !IsChild(TraceWindow, message->hwnd))) return false;
    // The wheel over the window zooms its plot, wherever the focus is.
    if (message->message == WM_MOUSEWHEEL) {
        SendMessageA(TraceWindow, WM_MOUSEWHEEL, message->wParam, message->lParam);
        return true;
    }
    return ToolWindowKeys(TraceWindow, message);
}
