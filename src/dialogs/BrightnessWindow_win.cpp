#include "dialogs/BrightnessWindow_win.h"

#include <windowsx.h>

#include <cstdio>
#include <new>
#include <vector>

#include "base/Handles_win.h"
#include "base/Settings.h"
#include "display/AppWindows_win.h"
#include "display/ColourBar_win.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"

HWND BrightnessDialog = nullptr;

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr COLORREF kPlotBackground = RGB(255, 255, 255);
constexpr COLORREF kBarColour = RGB(128, 128, 128);
constexpr COLORREF kLowerLineColour = RGB(0, 0, 255);
constexpr COLORREF kUpperLineColour = RGB(255, 0, 0);

// The plot's heights from log(1 + count) rather than the counts, as the
// user last chose: kept while the viewer runs for the window's next opening.
bool g_logCount = false;

// One window's own state: made on WM_INITDIALOG, held by the window through
// DWLP_USER and deleted on WM_NCDESTROY, so that nothing of a closed window
// is left for the next one.
struct BrightnessState {
    HWND dialog = nullptr;
    // What the window shows and was counted from.
    SampleHistogram histogram;
    ShownFrameKey counted;
    WindowLimits shown;        // the limits in the fields and on the plot
    WindowLimits resetLimits;  // "Reset" goes back to these
    ShownFrameKey resetMovie;  // ... taken when the window opened or this movie came
    PlotLine dragging = PlotLine::None;
    bool closing = false;          // a field losing the focus on the way out applies nothing
    std::vector<int32_t> heights;  // storage reused by every paint
    std::vector<uint64_t> columnCounts;
};

// The state of `dialog`; null before WM_INITDIALOG made it, after
// WM_NCDESTROY deleted it, and without a window.
BrightnessState* StateOf(HWND dialog) {
    return dialog ? reinterpret_cast<BrightnessState*>(GetWindowLongPtrA(dialog, DWLP_USER)) : nullptr;
}

WindowLimits CurrentLimits() {
    return {ViewerSettings.ImageMin, ViewerSettings.ImageMax};
}

HWND Plot(const BrightnessState& s) {
    return GetDlgItem(s.dialog, kBrightnessPlotId);
}

PlotScale ScaleOf(HWND plot) {
    RECT client;
    GetClientRect(plot, &client);
    return {client.right, ViewerSettings.PixelMax};
}

// The frame counted, numbered from 0 as the status bar numbers it, and the
// smallest and largest of its values.
void ShowInfo(const BrightnessState& s) {
    char text[128] = "No frame";
    uint32_t low = 0, high = 0;
    if (s.counted.Loaded && s.histogram.ValueAtRank(0, low) && s.histogram.ValueAtRank(s.histogram.Total() - 1, high))
        std::snprintf(text, sizeof text, "Frame %d: values %u to %u", static_cast<int>(s.counted.Frame),
                      static_cast<unsigned>(low), static_cast<unsigned>(high));
    SetDlgItemTextA(s.dialog, kBrightnessInfoId, text);
}

// The fields and the lines for the limits now set (no window: nothing).
void ShowLimits(BrightnessState* s) {
    if (!s) return;
    s->shown = CurrentLimits();
    SetDlgItemInt(s->dialog, kBrightnessMinId, static_cast<UINT>(s->shown.ImageMin), TRUE);
    SetDlgItemInt(s->dialog, kBrightnessMaxId, static_cast<UINT>(s->shown.ImageMax), TRUE);
    InvalidateRect(Plot(*s), nullptr, FALSE);
}

// Sets the limits as the colour bar's drag does: the shown frame is mapped
// again with them and the colour bar redraws; the window `s` (if any) shows
// them.
void ApplyLimits(BrightnessState* s, const WindowLimits& limits) {
    const WindowLimits current = CurrentLimits();
    if (limits != current) {
        // The playback thread may take up the pair between the two writes:
        // in this order every pair it can see is at least 7 wide.
        if (limits.ImageMax >= current.ImageMax) {
            ViewerSettings.ImageMax = limits.ImageMax;
            ViewerSettings.ImageMin = limits.ImageMin;
        } else {
            ViewerSettings.ImageMin = limits.ImageMin;
            ViewerSettings.ImageMax = limits.ImageMax;
        }
        IntensityLimitsChanged();
    }
    ShowLimits(s);
}

// The typed numbers; a field that holds no number shows its limit again.
void ApplyTypedLimits(BrightnessState& s) {
    const WindowLimits current = CurrentLimits();
    char text[64];
    int64_t typedMin = current.ImageMin, typedMax = current.ImageMax;
    GetDlgItemTextA(s.dialog, kBrightnessMinId, text, sizeof text);
    if (!ParseLimitText(text, typedMin)) typedMin = current.ImageMin;
    GetDlgItemTextA(s.dialog, kBrightnessMaxId, text, sizeof text);
    if (!ParseLimitText(text, typedMax)) typedMax = current.ImageMax;
    ApplyLimits(&s, TypedWindow(current, ViewerSettings.PixelMax, typedMin, typedMax));
}

// Counts the frame on screen when it is not the one counted last.
bool CountWhenChanged(BrightnessState& s) {
    if (!TheViewer || CurrentFrameKey(*TheViewer) == s.counted) return false;
    CountShownFrame(*TheViewer, s.histogram, s.counted);
    return true;
}

// The timer's look at the viewer: a new frame is counted and drawn, limits
// set elsewhere are shown, and a new movie's limits become those "Reset"
// returns to.
void Follow(BrightnessState& s) {
    if (CountWhenChanged(s)) {
        InvalidateRect(Plot(s), nullptr, FALSE);
        ShowInfo(s);
    }
    if (!s.counted.SameMovie(s.resetMovie)) {
        s.resetMovie = s.counted;
        s.resetLimits = CurrentLimits();
    }
    if (CurrentLimits() != s.shown) ShowLimits(&s);
}

void FillColumn(HDC dc, int32_t x, int32_t top, int32_t bottom, COLORREF colour) {
    SetBkColor(dc, colour);
    const RECT r = {x, top, x + 1, bottom};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The histogram as grey bars from the bottom, the ImageMin line blue and
// the ImageMax line red across the whole height, and between them the
// mapping's ramp from black to white as a thin black line. Without the
// window's state (not yet made, or gone) there are no bars.
void PaintPlot(HWND plot, HDC target, BrightnessState* s) {
    RECT client;
    GetClientRect(plot, &client);
    const int32_t width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return;
    // Drawn off screen first: the timer repaints during playback.
    MemoryDC memory(target);
    GdiBitmap bitmap(CreateCompatibleBitmap(target, width, height));
    HDC dc = memory.get();
    if (!dc || !bitmap) dc = target;
    Selection picture(dc, dc != target ? bitmap.get() : nullptr);

    SetBkColor(dc, kPlotBackground);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    const PlotScale scale = {width, ViewerSettings.PixelMax};
    if (s && s->counted.Loaded) {
        PlotHeights(s->histogram, scale, height, g_logCount, s->heights, s->columnCounts);
        for (int32_t x = 0; x < width; ++x)
            if (s->heights[x] > 0) FillColumn(dc, x, height - s->heights[x], height, kBarColour);
    }
    const WindowLimits limits = CurrentLimits();
    const int32_t lower = PlotColumn(scale, limits.ImageMin), upper = PlotColumn(scale, limits.ImageMax);
    {
        GdiPen pen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        Selection ramp(dc, pen.get());
        MoveToEx(dc, lower, height - 1, nullptr);
        LineTo(dc, upper, 0);
    }
    FillColumn(dc, lower, 0, height, kLowerLineColour);
    FillColumn(dc, upper, 0, height, kUpperLineColour);

    if (dc != target) BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

// The line being dragged to column x: its limit set by the colour bar's
// rules.
void DragTo(BrightnessState& s, HWND plot, int32_t x) {
    const PlotScale scale = ScaleOf(plot);
    const int32_t value = PlotValue(scale, x);
    const WindowLimits current = CurrentLimits();
    ApplyLimits(&s, s.dragging == PlotLine::Upper ? WithUpperLimit(current, ViewerSettings.PixelMax, value)
                                                  : WithLowerLimit(current, value));
}

PlotLine LineUnder(HWND plot, int32_t x) {
    const PlotScale scale = ScaleOf(plot);
    return LineNear(x, PlotColumn(scale, ViewerSettings.ImageMin), PlotColumn(scale, ViewerSettings.ImageMax));
}

// The histogram control keeps nothing of its own: what it draws and drags
// is the state of the window it sits in.
LRESULT CALLBACK PlotProc(HWND plot, UINT message, WPARAM wParam, LPARAM lParam) {
    BrightnessState* s = StateOf(GetParent(plot));
    switch (message) {
        case WM_PAINT: {
            PaintScope painting(plot);
            if (painting.get()) PaintPlot(plot, painting.get(), s);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_LBUTTONDOWN:
            if (!s) return 0;
            s->dragging = LineUnder(plot, GET_X_LPARAM(lParam));
            if (s->dragging != PlotLine::None) SetCapture(plot);
            return 0;
        case WM_MOUSEMOVE:
            if (s && s->dragging != PlotLine::None) DragTo(*s, plot, GET_X_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (s && s->dragging != PlotLine::None) {
                DragTo(*s, plot, GET_X_LPARAM(lParam));
                s->dragging = PlotLine::None;
                if (GetCapture() == plot) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (s) s->dragging = PlotLine::None;
            return 0;
        case WM_SETCURSOR: {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(plot, &at);
            if ((s && s->dragging != PlotLine::None) || LineUnder(plot, at.x) != PlotLine::None) {
                SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcA(plot, message, wParam, lParam);
}

bool RegisterPlotClass() {
    WNDCLASSA existing;
    if (GetClassInfoA(AppInstance, kHistogramClass, &existing)) return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlotProc;
    wc.hInstance = AppInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kHistogramClass;
    return RegisterClassA(&wc) != 0;
}

// Beside the main window's right edge, inside the screen.
void PlaceBesideMainWindow(HWND dialog) {
    RECT main, own;
    if (!GetWindowRect(MainWindow, &main) || !GetWindowRect(dialog, &own)) return;
    const int width = own.right - own.left, height = own.bottom - own.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = main.right - width - 24, y = main.top + 80;
    if (x + width > screenWidth) x = screenWidth - width;
    if (y + height > screenHeight) y = screenHeight - height;
    SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's state is made, counted afresh from the frame on screen, and
// the window filled in. False when there is no memory for the state.
bool OnInitDialog(HWND dialog) {
    auto* s = new (std::nothrow) BrightnessState;
    if (!s) return false;
    s->dialog = dialog;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    BrightnessDialog = dialog;
    CountWhenChanged(*s);
    s->resetMovie = s->counted;
    s->resetLimits = CurrentLimits();
    CheckDlgButton(dialog, kBrightnessLogId, g_logCount ? BST_CHECKED : BST_UNCHECKED);
    ShowLimits(s);
    ShowInfo(*s);
    SetTimer(dialog, kRefreshTimer, kBrightnessRefreshMs, nullptr);
    return true;
}

INT_PTR CALLBACK BrightnessProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        if (!OnInitDialog(dialog)) DestroyWindow(dialog);  // the opening then finds no window
        return TRUE;
    }
    BrightnessState* state = StateOf(dialog);
    // Before WM_INITDIALOG made the state and after WM_NCDESTROY deleted it
    // the window is left to the system.
    if (!state) return FALSE;
    BrightnessState& s = *state;
    switch (message) {
        case WM_TIMER:
            if (wParam == kRefreshTimer) Follow(s);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:  // Enter in a field
                    ApplyTypedLimits(s);
                    return TRUE;
                case IDCANCEL:  // Esc or "Close": what is typed and not applied goes
                    s.closing = true;
                    DestroyWindow(dialog);
                    return TRUE;
                case kBrightnessMinId:
                case kBrightnessMaxId:
                    // Also not while the window goes with the main window.
                    if (HIWORD(wParam) == EN_KILLFOCUS && !s.closing && IsWindowVisible(dialog)) ApplyTypedLimits(s);
                    return TRUE;
                case kBrightnessLogId:
                    g_logCount = IsDlgButtonChecked(dialog, kBrightnessLogId) == BST_CHECKED;
                    InvalidateRect(Plot(s), nullptr, FALSE);
                    return TRUE;
                case kBrightnessAutoId:
                    ApplyAutoWindow();
                    return TRUE;
                case kBrightnessFullId:
                    ApplyLimits(&s, FullRangeWindow(ViewerSettings.PixelMax));
                    return TRUE;
                case kBrightnessResetId:
                    ApplyLimits(&s, s.resetLimits);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            s.closing = true;
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            KillTimer(dialog, kRefreshTimer);
            if (BrightnessDialog == dialog) BrightnessDialog = nullptr;
            return TRUE;
        case WM_NCDESTROY:
            // The fields have gone (and lost the focus) before: nothing
            // reaches the state after this.
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
            delete state;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void ShowBrightnessWindow() {
    if (BrightnessDialog) {
        ShowWindow(BrightnessDialog, SW_SHOWNORMAL);
        SetActiveWindow(BrightnessDialog);
        return;
    }
    if (!RegisterPlotClass()) return;
    HWND dialog = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(kBrightnessDialogId), MainWindow, BrightnessProc, 0);
    if (!dialog || !IsWindow(dialog)) return;
    PlaceBesideMainWindow(dialog);
    ShowWindow(dialog, SW_SHOW);
}

void ApplyAutoWindow() {
    if (!TheViewer) return;
    // Counted into the open window, which then shows that count; without
    // the window, for this command alone.
    BrightnessState* s = StateOf(BrightnessDialog);
    SampleHistogram ownHistogram;
    ShownFrameKey ownKey;
    SampleHistogram& histogram = s ? s->histogram : ownHistogram;
    ShownFrameKey& counted = s ? s->counted : ownKey;
    CountShownFrame(*TheViewer, histogram, counted);
    if (!counted.Loaded) return;
    if (s) {
        InvalidateRect(Plot(*s), nullptr, FALSE);
        ShowInfo(*s);
    }
    ApplyLimits(s, AutoWindow(histogram, ViewerSettings.PixelMax, CurrentLimits()));
}

bool BrightnessWindowMessage(MSG* message) {
    if (!BrightnessDialog || (message->hwnd != BrightnessDialog && !IsChild(BrightnessDialog, message->hwnd)))
        return false;
    if (message->message == WM_KEYDOWN && message->wParam == 'A' && GetKeyState(VK_CONTROL) < 0 &&
        GetKeyState(VK_SHIFT) < 0) {
        ApplyAutoWindow();
        return true;
    }
    return IsDialogMessageA(BrightnessDialog, message) != 0;
}

const SampleHistogram& BrightnessHistogram() {
    static const SampleHistogram none;
    const BrightnessState* s = StateOf(BrightnessDialog);
    return s ? s->histogram : none;
}

const ShownFrameKey& BrightnessHistogramKey() {
    static const ShownFrameKey none;
    const BrightnessState* s = StateOf(BrightnessDialog);
    return s ? s->counted : none;
}
