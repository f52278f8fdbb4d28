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
std::vector<TraceSource> (*TraceSourcesHook)() = nullptr;

namespace {

constexpr int kBarHeight = 82;  // the three rows of controls and texts above the plot
constexpr int kRowGap = 6;      // from a text's right end to the window's edge
constexpr COLORREF kMarkerColour = RGB(224, 0, 0);
// Each curve's mean and, lighter, its band from min to max, the first in
// blue; more curves than colours take them again from the first.
struct CurveColours {
    COLORREF mean, band;
};
constexpr CurveColours kCurveColours[] = {
    {RGB(0, 64, 192), RGB(200, 216, 240)},
    {RGB(208, 96, 0), RGB(248, 220, 196)},
    {RGB(0, 140, 60), RGB(200, 236, 210)},
    {RGB(150, 40, 170), RGB(232, 208, 238)},
};
constexpr size_t kColourCount = sizeof kCurveColours / sizeof kCurveColours[0];
// The legend: its distance from the plot area's corner, its inner margin,
// a row's height and the swatch of a curve's colour.
constexpr int kLegendInset = 8;
constexpr int kLegendMargin = 5;
constexpr int kLegendRow = 16;
constexpr int kSwatchWidth = 18, kSwatchHeight = 4, kSwatchGap = 6;

// One trace window's own state: made on WM_CREATE, held by the window
// through GWLP_USERDATA and deleted on WM_NCDESTROY, so that nothing of a
// closed window is left for the next one.
struct TraceState {
    HWND window = nullptr;
    // Counts the traces started or forgotten. A trace's messages carry the
    // count of its start: those of a trace since forgotten (still queued when
    // it was stopped) are dropped, so they cannot bring its frames back.
    WPARAM generation = 0;
    // One per source traced, at least one: the first (the active pane's,
    // or the one movie's) is what TracePoints gives. Its offset counts on
    // the axis only beside others.
    std::vector<TraceSeries> curves = std::vector<TraceSeries>(1);
    std::vector<std::string> labels;  // the legend's, one per curve, while there are several
    SharedMovie movie;  // the first source's movie when the axis was set: its frame times are the axis's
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

// Some curve holds a frame, read or not.
bool HasFrames(const TraceState& s) {
    return std::any_of(s.curves.begin(), s.curves.end(),
                       [](const TraceSeries& c) { return !c.points.empty() || !c.failures.empty(); });
}

void EnableControls(const TraceState& s) {
    const bool running = s.status.running;
    EnableWindow(GetDlgItem(s.window, IDC_TRACE_CANCEL), running);
    EnableWindow(GetDlgItem(s.window, IDC_TRACE_COMPUTE), !running);
    const bool done = s.started && !running && HasFrames(s);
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

// The time axis over frames `first` to `last` of `movie` (none: an empty
// axis), their times plus `offset`.
void SetAxis(TraceState& s, SharedMovie movie, uint32_t first, uint32_t last, double offset = 0) {
    s.movie = std::move(movie);
    const uint32_t count = s.movie ? s.movie->FrameCount() : 0;
    if (count == 0 || first > last || last >= count) {
        s.movie = nullptr;
        s.axis = TraceAxis{};
        return;
    }
    s.axis.SetFrames(s.movie->FrameIndex.Times.data(), static_cast<int32_t>(first), static_cast<int32_t>(last),
                     offset);
}

// The fields and the time axis show the whole movie.
void ShowWholeMovie(TraceState& s) {
    const QmvMovie& movie = ShownMovie();
    const uint32_t frames = FileLoaded ? movie.FrameCount() : 0;
    SetDlgItemInt(s.window, IDC_TRACE_FROM, 0, FALSE);
    SetDlgItemInt(s.window, IDC_TRACE_TO, frames > 0 ? frames - 1 : 0, FALSE);
    const uint32_t indexed = FileLoaded ? movie.FrameCount() : 0;
    SetAxis(s, FileLoaded ? TheViewer->SharedMovieShown() : nullptr, 0, indexed > 0 ? indexed - 1 : 0);
}

void Forget(TraceState& s) {
    if (s.trace) s.trace->Stop();
    ++s.generation;
    s.curves.assign(1, TraceSeries{});
    s.labels.clear();
    s.low = INFINITY;
    s.high = -INFINITY;
    s.status = {};
    s.started = false;
}

// The note under the plot: the frames that could not be read, of each
// source by its label when there are several, and the sources not traced.
std::string NoteText(const TraceState& s) {
    if (s.curves.size() == 1) return UnreadableFramesText(s.curves[0].failures);
    std::vector<std::string> why(s.curves.size());
    std::vector<TracedSource> sources;
    for (size_t k = 0; k < s.curves.size(); ++k) {
        // The first's problem is said in the status line.
        if (k > 0 && k < s.status.outcomes.size() && !s.status.outcomes[k].ran)
            why[k] = TraceProblemText(s.status.outcomes[k]);
        sources.push_back({k < s.labels.size() ? std::string_view(s.labels[k]) : std::string_view(),
                           s.curves[k].failures, why[k]});
    }
    return SourcesNoteText(sources);
}

// New frames from the trace (or its end): the plot fills in.
void TakeNewPoints(TraceState& s) {
    if (!s.trace) return;
    for (size_t k = 0; k < s.curves.size(); ++k) {
        std::vector<TracePoint>& points = s.curves[k].points;
        const size_t before = points.size();
        s.trace->CopyPoints(k, before, points);
        s.trace->CopyFailures(k, s.curves[k].failures.size(), s.curves[k].failures);
        for (size_t i = before; i < points.size(); ++i) {
            s.low = std::min(s.low, double(points[i].stats.min));
            s.high = std::max(s.high, double(points[i].stats.max));
        }
    }
    s.status = s.trace->GetStatus();
    SendDlgItemMessageA(s.window, IDC_TRACE_PROGRESS, PBM_SETRANGE32, 0, std::max<uint32_t>(s.status.total, 1));
    SendDlgItemMessageA(s.window, IDC_TRACE_PROGRESS, PBM_SETPOS, s.status.done, 0);
    const bool cancelled = std::any_of(s.status.outcomes.begin(), s.status.outcomes.end(),
                                       [](const TraceOutcome& o) { return o.cancelled; });
    std::string progress = TraceProgressText(s.status.done, s.status.total, s.status.finished && cancelled);
    if (s.status.finished && !s.status.outcome.ran) progress = "Not traced: " + TraceProblemText(s.status.outcome);
    SetText(s, IDC_TRACE_STATUS, progress);
    SetText(s, IDC_TRACE_UNREADABLE, NoteText(s));
    EnableControls(s);
    RepaintPlot(s);
}

const CurveColours& ColoursOf(size_t curve) {
    return kCurveColours[curve % kColourCount];
}

// The axis value of a point of curve `curve`: the first's through the axis
// (its frames' times, or their numbers), the others' their time plus their
// offset while the axis is by time. False when it has none.
bool AxisValue(const TraceState& s, size_t curve, const TracePoint& p, double& value) {
    if (curve == 0) return s.axis.ValueOf(static_cast<int32_t>(p.frame), value);
    value = p.time + s.curves[curve].offsetSeconds;
    return s.axis.ByTime() && std::isfinite(value);
}

// The legend's rectangle in the top right corner of the plot area, for the
// labels' widths in `dc`'s font; empty for fewer than two curves.
RECT LegendRect(const TraceState& s, HDC dc, const PlotLayout& layout) {
    if (s.labels.size() < 2) return {};
    int widest = 0;
    for (const std::string& label : s.labels) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    const int width = 2 * kLegendMargin + kSwatchWidth + kSwatchGap + widest;
    const int height = 2 * kLegendMargin + kLegendRow * static_cast<int>(s.labels.size());
    const RECT& a = layout.area;
    return {a.right - kLegendInset - width, a.top + kLegendInset, a.right - kLegendInset, a.top + kLegendInset + height};
}

void DrawLegend(const TraceState& s, HDC dc, const PlotLayout& layout) {
    Selection font(dc, GetStockObject(DEFAULT_GUI_FONT));
    const RECT box = LegendRect(s, dc, layout);
    if (IsRectEmpty(&box)) return;
    GdiPen frame(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    Selection pen(dc, frame.get());
    Selection white(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (size_t k = 0; k < s.labels.size(); ++k) {
        const int top = box.top + kLegendMargin + kLegendRow * static_cast<int>(k);
        const int middle = top + kLegendRow / 2;
        const RECT swatch = {box.left + kLegendMargin, middle - kSwatchHeight / 2, box.left + kLegendMargin + kSwatchWidth,
                             middle - kSwatchHeight / 2 + kSwatchHeight};
        GdiBrush colour(CreateSolidBrush(ColoursOf(k).mean));
        FillRect(dc, &swatch, colour.get());
        RECT text = {swatch.right + kSwatchGap, top, box.right - kLegendMargin, top + kLegendRow};
        DrawTextA(dc, s.labels[k].c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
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
        // The bands of all curves first, then their means over them.
        std::vector<std::vector<POINT>> means(s.curves.size());
        for (size_t k = 0; k < s.curves.size(); ++k) {
            const std::vector<TracePoint>& points = s.curves[k].points;
            std::vector<POINT> band;
            band.reserve(2 * points.size());
            means[k].reserve(points.size());
            for (const TracePoint& p : points) {
                double value;
                if (!AxisValue(s, k, p, value)) continue;
                const int px = PlotX(layout, x, value);
                band.push_back({px, PlotY(layout, y, p.stats.max)});
                means[k].push_back({px, PlotY(layout, y, p.stats.mean)});
            }
            for (size_t i = points.size(); i-- > 0;) {
                double value;
                if (!AxisValue(s, k, points[i], value)) continue;
                band.push_back({PlotX(layout, x, value), PlotY(layout, y, points[i].stats.min)});
            }
            if (band.size() >= 2) {
                GdiBrush fill(CreateSolidBrush(ColoursOf(k).band));
                GdiPen edge(CreatePen(PS_SOLID, 1, ColoursOf(k).band));
                Selection inside(target, fill.get());
                Selection outline(target, edge.get());
                Polygon(target, band.data(), static_cast<int>(band.size()));
            }
        }
        for (size_t k = 0; k < s.curves.size(); ++k) DrawSeries(target, layout, means[k], ColoursOf(k).mean);
        double markerAt;
        if (s.started && s.axis.ValueOf(s.marker, markerAt)) {
            GdiPen marker(CreatePen(PS_SOLID, 1, kMarkerColour));
            Selection line(target, marker.get());
            const int px = PlotX(layout, x, markerAt);
            MoveToEx(target, px, layout.area.top, nullptr);
            LineTo(target, px, layout.area.bottom);
        }
        DrawLegend(s, target, layout);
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
                    if (std::string path; HasFrames(s) && ChooseCsvPath(window, "trace.csv", path))
                        SaveTraceCsv(path.c_str());
                    return 0;
                case IDC_TRACE_COPY:
                    if (HasFrames(s)) CopyTextToClipboard(window, MergedTraceCsv(s.curves));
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

namespace {

// What a trace started now traces: the shell's sources, or the movie
// shown and the region drawn.
std::vector<TraceSource> SourcesNow() {
    if (TraceSourcesHook) return TraceSourcesHook();
    std::vector<TraceSource> sources;
    const std::optional<PixelRect>& region = DrawnShapes().Region;
    if (FileLoaded && TheViewer && region) sources.push_back({TheViewer->SharedMovieShown(), *region, "", 0});
    return sources;
}

// The values on the common axis of the frames `request` asks of `movie`,
// each its time plus `offset`.
std::vector<double> AxisValuesOf(const QmvMovie& movie, const TraceRequest& request, double offset) {
    std::vector<double> values;
    const uint32_t count = movie.FrameCount();
    if (!request.frames.empty()) {
        for (const uint32_t frame : request.frames)
            if (frame < count) values.push_back(movie.Time(frame) + offset);
    } else if (count > 0) {
        for (uint32_t frame = request.first; frame <= std::min(request.last, count - 1); ++frame)
            values.push_back(movie.Time(frame) + offset);
    }
    return values;
}

}  // namespace

void StartTrace() {
    TraceState* state = StateOf(TraceWindow);
    if (!state) return;
    TraceState& s = *state;
    Forget(s);
    const std::vector<TraceSource> sources = SourcesNow();
    const SharedMovie movie = sources.empty() ? nullptr : sources[0].movie;
    if (!FileLoaded || !movie || movie->FrameCount() == 0) {
        SetText(s, IDC_TRACE_STATUS, "Draw a region on the image (Shift+drag), then Compute.");
        SetText(s, IDC_TRACE_UNREADABLE, "");
        EnableControls(s);
        RepaintPlot(s);
        return;
    }
    const PixelRect& region = sources[0].region;
    const uint32_t count = movie->FrameCount();
    BOOL ok = FALSE;
    uint32_t first = GetDlgItemInt(s.window, IDC_TRACE_FROM, &ok, FALSE);
    if (!ok) first = 0;
    uint32_t last = GetDlgItemInt(s.window, IDC_TRACE_TO, &ok, FALSE);
    if (!ok || last >= count) last = count - 1;
    if (first > last) std::swap(first, last);
    SetDlgItemInt(s.window, IDC_TRACE_FROM, first, FALSE);
    SetDlgItemInt(s.window, IDC_TRACE_TO, last, FALSE);

    const std::vector<TraceRequest> requests = SourceRequests(sources, first, last);
    std::vector<TraceJob> jobs;
    const bool several = sources.size() > 1;
    // Alone, the movie's own times make the axis, as they do without panes.
    SetAxis(s, movie, first, last, several ? sources[0].offsetSeconds : 0);
    s.curves.assign(sources.size(), TraceSeries{});
    std::vector<double> others;
    for (size_t k = 0; k < sources.size(); ++k) {
        if (several) {
            s.curves[k].offsetSeconds = sources[k].offsetSeconds;
            s.labels.push_back(sources[k].label);
        }
        if (k > 0 && sources[k].movie) {
            const std::vector<double> values =
                AxisValuesOf(*sources[k].movie, requests[k], sources[k].offsetSeconds);
            others.insert(others.end(), values.begin(), values.end());
        }
        jobs.push_back({sources[k].movie, requests[k]});
    }
    if (several) s.axis.Include(std::move(others));
    HWND window = s.window;
    const WPARAM generation = s.generation;
    s.started = s.trace->Start(std::move(jobs),
                               [window, generation] { PostMessageA(window, kTraceChangedMessage, generation, 0); });
    s.status = s.trace->GetStatus();
    const std::string what = std::to_string(region.width) + " x " + std::to_string(region.height) + " at " +
                             std::to_string(region.x) + ", " + std::to_string(region.y);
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
    return s && s->started && !s->status.running && HasFrames(*s) &&
           WriteCsvFile(s->window, path, MergedTraceCsv(s->curves));
}

const std::vector<TracePoint>& TracePoints() {
    return TraceCurvePoints(0);
}

const std::vector<TraceFailure>& TraceFailures() {
    return TraceCurveFailures(0);
}

size_t TraceCurveCount() {
    const TraceState* s = StateOf(TraceWindow);
    return s ? s->curves.size() : 0;
}

const std::vector<TracePoint>& TraceCurvePoints(size_t curve) {
    static const std::vector<TracePoint> none;
    const TraceState* s = StateOf(TraceWindow);
    return s && curve < s->curves.size() ? s->curves[curve].points : none;
}

const std::vector<TraceFailure>& TraceCurveFailures(size_t curve) {
    static const std::vector<TraceFailure> none;
    const TraceState* s = StateOf(TraceWindow);
    return s && curve < s->curves.size() ? s->curves[curve].failures : none;
}

COLORREF TraceCurveColour(size_t curve) {
    return ColoursOf(curve).mean;
}

std::vector<std::string> TraceLegend() {
    const TraceState* s = StateOf(TraceWindow);
    return s && s->labels.size() >= 2 ? s->labels : std::vector<std::string>();
}

RECT TraceLegendArea() {
    const TraceState* s = StateOf(TraceWindow);
    if (!s) return {};
    HDC dc = GetDC(s->window);
    if (!dc) return {};
    RECT area;
    {
        Selection font(dc, GetStockObject(DEFAULT_GUI_FONT));
        area = LegendRect(*s, dc, LayOutPlot(PlotBounds(s->window)));
    }
    ReleaseDC(s->window, dc);
    return area;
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
