#include "analysis/TraceWindow_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

std::unique_ptr<BackgroundTrace> g_trace;
// Counts the traces started or forgotten. A trace's messages carry the
// count of its start: those of a trace since forgotten (still queued when
// it was stopped) are dropped, so they cannot bring its frames back.
WPARAM g_generation = 0;
std::vector<TracePoint> g_points;
std::vector<TraceFailure> g_failures;
SharedMovie g_movie;  // the movie loaded when the axis was set: its frame times are the axis's
TraceAxis g_axis;
double g_low = INFINITY, g_high = -INFINITY;  // of the points' min and max
BackgroundTrace::Status g_status;
bool g_started = false;  // a trace was started for the movie loaded
int g_marker = -1;
bool g_seeking = false;  // the left button is down on the plot

void SetText(int id, const std::string& text) {
    SetDlgItemTextA(TraceWindow, id, text.c_str());
}

void EnableControls() {
    const bool running = g_status.running;
    EnableWindow(GetDlgItem(TraceWindow, IDC_TRACE_CANCEL), running);
    EnableWindow(GetDlgItem(TraceWindow, IDC_TRACE_COMPUTE), !running);
    const bool done = g_started && !running && (!g_points.empty() || !g_failures.empty());
    EnableWindow(GetDlgItem(TraceWindow, IDC_TRACE_SAVE), done);
    EnableWindow(GetDlgItem(TraceWindow, IDC_TRACE_COPY), done);
}

RECT PlotBounds() {
    RECT client;
    GetClientRect(TraceWindow, &client);
    client.top = std::min(client.bottom, client.top + kBarHeight);
    return client;
}

void RepaintPlot() {
    if (!TraceWindow) return;
    const RECT bounds = PlotBounds();
    InvalidateRect(TraceWindow, &bounds, FALSE);
}

// The frames of `movie` that have times.
uint32_t LoadedFrames(const QmvMovie& movie) {
    return static_cast<uint32_t>(std::min<uint64_t>(movie.FrameCount(), movie.FrameIndex.Times.size()));
}

// The time axis over frames `first` to `last` of the movie loaded (none:
// an empty axis).
void SetAxis(uint32_t first, uint32_t last) {
    g_movie = FileLoaded ? TheViewer->SharedMovieShown() : nullptr;
    const uint32_t count = g_movie ? LoadedFrames(*g_movie) : 0;
    if (count == 0 || first > last || last >= count) {
        g_movie = nullptr;
        g_axis = TraceAxis{};
        return;
    }
    g_axis.SetFrames(g_movie->FrameIndex.Times.data(), static_cast<int32_t>(first), static_cast<int32_t>(last));
}

// The fields and the time axis show the whole movie.
void ShowWholeMovie() {
    const QmvMovie& movie = ShownMovie();
    const uint32_t frames = FileLoaded ? movie.FrameCount() : 0;
    SetDlgItemInt(TraceWindow, IDC_TRACE_FROM, 0, FALSE);
    SetDlgItemInt(TraceWindow, IDC_TRACE_TO, frames > 0 ? frames - 1 : 0, FALSE);
    const uint32_t indexed = FileLoaded ? LoadedFrames(movie) : 0;
    SetAxis(0, indexed > 0 ? indexed - 1 : 0);
}

void Forget() {
    if (g_trace) g_trace->Stop();
    ++g_generation;
    g_points.clear();
    g_failures.clear();
    g_low = INFINITY;
    g_high = -INFINITY;
    g_status = {};
    g_started = false;
}

// New frames from the trace (or its end): the plot fills in.
void TakeNewPoints() {
    if (!g_trace || !TraceWindow) return;
    const size_t before = g_points.size();
    g_trace->CopyPoints(before, g_points);
    g_trace->CopyFailures(g_failures.size(), g_failures);
    for (size_t i = before; i < g_points.size(); ++i) {
        g_low = std::min(g_low, double(g_points[i].stats.min));
        g_high = std::max(g_high, double(g_points[i].stats.max));
    }
    g_status = g_trace->GetStatus();
    SendDlgItemMessageA(TraceWindow, IDC_TRACE_PROGRESS, PBM_SETRANGE32, 0, std::max<uint32_t>(g_status.total, 1));
    SendDlgItemMessageA(TraceWindow, IDC_TRACE_PROGRESS, PBM_SETPOS, g_status.done, 0);
    std::string progress = TraceProgressText(g_status.done, g_status.total, g_status.finished && g_status.outcome.cancelled);
    if (g_status.finished && !g_status.outcome.ran) progress = "Not traced: " + g_status.outcome.problem;
    SetText(IDC_TRACE_STATUS, progress);
    SetText(IDC_TRACE_UNREADABLE, UnreadableFramesText(g_failures));
    EnableControls();
    RepaintPlot();
}

void PaintPlot(HDC dc) {
    const RECT bounds = PlotBounds();
    DrawBuffered(dc, bounds, [&](HDC target) {
        const PlotLayout layout = LayOutPlot(bounds);
        const AxisRange x = g_axis.Shown();
        const AxisRange y = PaddedRange(g_low, g_high);
        DrawAxes(target, bounds, layout, x, g_axis.UnitSeconds(), g_axis.Caption(), y, "");
        SavedDC saved(target);
        IntersectClipRect(target, layout.area.left, layout.area.top, layout.area.right, layout.area.bottom);
        std::vector<POINT> band, mean;
        band.reserve(2 * g_points.size());
        mean.reserve(g_points.size());
        for (const TracePoint& p : g_points) {
            double value;
            if (!g_axis.ValueOf(static_cast<int32_t>(p.frame), value)) continue;
            const int px = PlotX(layout, x, value);
            band.push_back({px, PlotY(layout, y, p.stats.max)});
            mean.push_back({px, PlotY(layout, y, p.stats.mean)});
        }
        for (size_t i = g_points.size(); i-- > 0;) {
            double value;
            if (!g_axis.ValueOf(static_cast<int32_t>(g_points[i].frame), value)) continue;
            band.push_back({PlotX(layout, x, value), PlotY(layout, y, g_points[i].stats.min)});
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
        if (g_started && g_axis.ValueOf(g_marker, markerAt)) {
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
void GoToFrameAt(int x) {
    if (!g_started || !TheViewer || !FileLoaded) return;
    const PlotLayout layout = LayOutPlot(PlotBounds());
    const int32_t frame = g_axis.FrameAt(x - layout.area.left, layout.Width());
    if (frame < 0 || frame >= static_cast<int32_t>(TheViewer->Movie().FrameCount()) || frame == TheViewer->CurFrame) return;
    TheViewer->StopPlay();
    TheViewer->GoToFrame(frame);
}

bool InPlot(int x, int y) {
    const PlotLayout layout = LayOutPlot(PlotBounds());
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

LRESULT CALLBACK TraceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            TraceWindow = window;
            g_trace = std::make_unique<BackgroundTrace>();
            g_marker = TheViewer ? static_cast<int>(TheViewer->CurFrame) : -1;
            CreateControls(window);
            ShowWholeMovie();
            EnableControls();
            return 0;
        case kTraceChangedMessage:
            if (wParam == g_generation) TakeNewPoints();
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_TRACE_COMPUTE:
                    StartTrace();
                    return 0;
                case IDC_TRACE_CANCEL:
                    if (g_trace) g_trace->Cancel();
                    return 0;
                case IDC_TRACE_SAVE:
                    if (std::string path;
                        (!g_points.empty() || !g_failures.empty()) && ChooseCsvPath(window, "trace.csv", path))
                        SaveTraceCsv(path.c_str());
                    return 0;
                case IDC_TRACE_COPY:
                    if (!g_points.empty() || !g_failures.empty())
                        CopyTextToClipboard(window, TraceCsv(g_points, g_failures));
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
            PaintWindow(window, PaintPlot);
            return 0;
        case WM_LBUTTONDOWN:
            if (InPlot(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
                g_seeking = true;
                SetCapture(window);
                GoToFrameAt(GET_X_LPARAM(lParam));
            }
            return 0;
        case WM_MOUSEMOVE:
            if (g_seeking) GoToFrameAt(GET_X_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (g_seeking) ReleaseCapture();
            g_seeking = false;
            return 0;
        case WM_CAPTURECHANGED:
            g_seeking = false;
            return 0;
        case WM_LBUTTONDBLCLK:
            g_axis.ShowAll();
            RepaintPlot();
            return 0;
        case WM_MOUSEWHEEL: {
            POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &at);
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            const PlotLayout layout = LayOutPlot(PlotBounds());
            if (notches != 0 && g_axis.Zoom(notches, at.x - layout.area.left, layout.Width())) RepaintPlot();
            return 0;
        }
        case WM_DESTROY:
            // The trace ends here, before the window goes: no thread of it
            // outlives the window.
            Forget();
            g_trace.reset();
            TraceWindow = nullptr;
            return 0;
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
    if (!TraceWindow) return;
    Forget();
    const std::optional<PixelRect>& region = DrawnShapes().Region;
    const SharedMovie& movie = TheViewer->SharedMovieShown();
    if (!FileLoaded || !movie || movie->FrameCount() == 0 || !region) {
        SetText(IDC_TRACE_STATUS, "Draw a region on the image (Shift+drag), then Compute.");
        SetText(IDC_TRACE_UNREADABLE, "");
        EnableControls();
        RepaintPlot();
        return;
    }
    const uint32_t count = LoadedFrames(*movie);
    BOOL ok = FALSE;
    uint32_t first = GetDlgItemInt(TraceWindow, IDC_TRACE_FROM, &ok, FALSE);
    if (!ok) first = 0;
    uint32_t last = GetDlgItemInt(TraceWindow, IDC_TRACE_TO, &ok, FALSE);
    if (!ok || last >= count) last = count - 1;
    if (first > last) std::swap(first, last);
    SetDlgItemInt(TraceWindow, IDC_TRACE_FROM, first, FALSE);
    SetDlgItemInt(TraceWindow, IDC_TRACE_TO, last, FALSE);

    SetAxis(first, last);
    TraceRequest request;
    request.region = *region;
    request.first = first;
    request.last = last;
    HWND window = TraceWindow;
    const WPARAM generation = g_generation;
    g_started = g_trace->Start(movie, request,
                               [window, generation] { PostMessageA(window, kTraceChangedMessage, generation, 0); });
    g_status = g_trace->GetStatus();
    const std::string what = std::to_string(region->width) + " x " + std::to_string(region->height) + " at " +
                             std::to_string(region->x) + ", " + std::to_string(region->y);
    SetWindowTextA(TraceWindow, ("Time trace of " + what).c_str());
    SetText(IDC_TRACE_STATUS, g_started ? "Reading..." : "Not traced: no thread could be started.");
    SetText(IDC_TRACE_UNREADABLE, "");
    EnableControls();
    RepaintPlot();
}

void TraceFrameShown(int frame) {
    if (g_marker == frame) return;
    g_marker = frame;
    if (TraceWindow && g_started) RepaintPlot();
}

void TraceMovieChanged() {
    g_marker = -1;
    if (!TraceWindow) return;
    const bool had = g_started;
    Forget();
    ShowWholeMovie();
    // Nothing of the movie before stays: an empty plot over this movie's
    // frames (ShowWholeMovie), under the plain title.
    SetWindowTextA(TraceWindow, kTraceTitle);
    SetText(IDC_TRACE_STATUS, had ? "Another movie: Compute traces the region in it." : "");
    SetText(IDC_TRACE_UNREADABLE, "");
    SendDlgItemMessageA(TraceWindow, IDC_TRACE_PROGRESS, PBM_SETPOS, 0, 0);
    EnableControls();
    RepaintPlot();
}

bool SaveTraceCsv(const char* path) {
    return TraceWindow && g_started && !g_status.running && (!g_points.empty() || !g_failures.empty()) &&
           WriteCsvFile(TraceWindow, path, TraceCsv(g_points, g_failures));
}

const std::vector<TracePoint>& TracePoints() {
    return g_points;
}

const std::vector<TraceFailure>& TraceFailures() {
    return g_failures;
}

const TraceAxis& TraceTimeAxis() {
    return g_axis;
}

bool TraceRunning() {
    return g_trace && g_trace->GetStatus().running;
}

uint32_t TraceUnreadable() {
    return static_cast<uint32_t>(g_failures.size());
}

RECT TracePlotArea() {
    if (!TraceWindow) return {};
    return LayOutPlot(PlotBounds()).area;
}

int TraceMarkerFrame() {
    return g_marker;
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
