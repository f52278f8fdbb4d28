#include "dialogs/BrightnessWindow_win.h"

#include <windowsx.h>

#include <cstdio>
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

// What the window shows and was counted from. The histogram is shared with
// the automatic window command, which may run while the window is closed.
SampleHistogram g_histogram;
ShownFrameKey g_counted;
bool g_logCount = false;     // the plot's heights from log(1 + count)
WindowLimits g_shown;        // the limits in the fields and on the plot
WindowLimits g_resetLimits;  // "Reset" goes back to these
ShownFrameKey g_resetMovie;  // ... taken when the window opened or this movie came
PlotLine g_dragging = PlotLine::None;
bool g_closing = false;          // a field losing the focus on the way out applies nothing
std::vector<int32_t> g_heights;  // storage reused by every paint
std::vector<uint64_t> g_columnCounts;

WindowLimits CurrentLimits() {
    return {ViewerSettings.ImageMin, ViewerSettings.ImageMax};
}

HWND Plot() {
    return GetDlgItem(BrightnessDialog, kBrightnessPlotId);
}

PlotScale ScaleOf(HWND plot) {
    RECT client;
    GetClientRect(plot, &client);
    return {client.right, ViewerSettings.PixelMax};
}

// The frame counted, numbered from 0 as the status bar numbers it, and the
// smallest and largest of its values.
void ShowInfo() {
    char text[128] = "No frame";
    uint32_t low = 0, high = 0;
    if (g_counted.Loaded && g_histogram.ValueAtRank(0, low) && g_histogram.ValueAtRank(g_histogram.Total() - 1, high))
        std::snprintf(text, sizeof text, "Frame %d: values %u to %u", static_cast<int>(g_counted.Frame),
                      static_cast<unsigned>(low), static_cast<unsigned>(high));
    SetDlgItemTextA(BrightnessDialog, kBrightnessInfoId, text);
}

// The fields and the lines for the limits now set.
void ShowLimits() {
    g_shown = CurrentLimits();
    if (!BrightnessDialog) return;
    SetDlgItemInt(BrightnessDialog, kBrightnessMinId, static_cast<UINT>(g_shown.ImageMin), TRUE);
    SetDlgItemInt(BrightnessDialog, kBrightnessMaxId, static_cast<UINT>(g_shown.ImageMax), TRUE);
    InvalidateRect(Plot(), nullptr, FALSE);
}

// Sets the limits as the colour bar's drag does: the shown frame is mapped
// again with them and the colour bar redraws.
void ApplyLimits(const WindowLimits& limits) {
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
    ShowLimits();
}

// The typed numbers; a field that holds no number shows its limit again.
void ApplyTypedLimits() {
    const WindowLimits current = CurrentLimits();
    char text[64];
    int64_t typedMin = current.ImageMin, typedMax = current.ImageMax;
    GetDlgItemTextA(BrightnessDialog, kBrightnessMinId, text, sizeof text);
    if (!ParseLimitText(text, typedMin)) typedMin = current.ImageMin;
    GetDlgItemTextA(BrightnessDialog, kBrightnessMaxId, text, sizeof text);
    if (!ParseLimitText(text, typedMax)) typedMax = current.ImageMax;
    ApplyLimits(TypedWindow(current, ViewerSettings.PixelMax, typedMin, typedMax));
}

// Counts the frame on screen when it is not the one counted last.
bool CountWhenChanged() {
    if (!TheViewer || CurrentFrameKey(*TheViewer) == g_counted) return false;
    CountShownFrame(*TheViewer, g_histogram, g_counted);
    return true;
}

// The timer's look at the viewer: a new frame is counted and drawn, limits
// set elsewhere are shown, and a new movie's limits become those "Reset"
// returns to.
void Follow() {
    if (CountWhenChanged()) {
        InvalidateRect(Plot(), nullptr, FALSE);
        ShowInfo();
    }
    if (!g_counted.SameMovie(g_resetMovie)) {
        g_resetMovie = g_counted;
        g_resetLimits = CurrentLimits();
    }
    if (CurrentLimits() != g_shown) ShowLimits();
}

void FillColumn(HDC dc, int32_t x, int32_t top, int32_t bottom, COLORREF colour) {
    SetBkColor(dc, colour);
    const RECT r = {x, top, x + 1, bottom};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The histogram as grey bars from the bottom, the ImageMin line blue and
// the ImageMax line red across the whole height, and between them the
// mapping's ramp from black to white as a thin black line.
void PaintPlot(HWND plot, HDC target) {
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
    if (g_counted.Loaded) {
        PlotHeights(g_histogram, scale, height, g_logCount, g_heights, g_columnCounts);
        for (int32_t x = 0; x < width; ++x)
            if (g_heights[x] > 0) FillColumn(dc, x, height - g_heights[x], height, kBarColour);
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

// A line dragged to column x: its limit set by the colour bar's rules.
void DragTo(HWND plot, int32_t x) {
    const PlotScale scale = ScaleOf(plot);
    const int32_t value = PlotValue(scale, x);
    const WindowLimits current = CurrentLimits();
    ApplyLimits(g_dragging == PlotLine::Upper ? WithUpperLimit(current, ViewerSettings.PixelMax, value)
                                              : WithLowerLimit(current, value));
}

PlotLine LineUnder(HWND plot, int32_t x) {
    const PlotScale scale = ScaleOf(plot);
    return LineNear(x, PlotColumn(scale, ViewerSettings.ImageMin), PlotColumn(scale, ViewerSettings.ImageMax));
}

LRESULT CALLBACK PlotProc(HWND plot, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PaintScope painting(plot);
            if (painting.get()) PaintPlot(plot, painting.get());
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_LBUTTONDOWN:
            g_dragging = LineUnder(plot, GET_X_LPARAM(lParam));
            if (g_dragging != PlotLine::None) SetCapture(plot);
            return 0;
        case WM_MOUSEMOVE:
            if (g_dragging != PlotLine::None) DragTo(plot, GET_X_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (g_dragging != PlotLine::None) {
                DragTo(plot, GET_X_LPARAM(lParam));
                g_dragging = PlotLine::None;
                if (GetCapture() == plot) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            g_dragging = PlotLine::None;
            return 0;
        case WM_SETCURSOR: {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(plot, &at);
            if (g_dragging != PlotLine::None || LineUnder(plot, at.x) != PlotLine::None) {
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

INT_PTR CALLBACK BrightnessProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            BrightnessDialog = dialog;
            g_dragging = PlotLine::None;
            g_closing = false;
            g_counted = ShownFrameKey();  // counted afresh for the window
            g_histogram.Clear();
            CountWhenChanged();
            g_resetMovie = g_counted;
            g_resetLimits = CurrentLimits();
            CheckDlgButton(dialog, kBrightnessLogId, g_logCount ? BST_CHECKED : BST_UNCHECKED);
            ShowLimits();
            ShowInfo();
            SetTimer(dialog, kRefreshTimer, kBrightnessRefreshMs, nullptr);
            return TRUE;
        case WM_TIMER:
            if (wParam == kRefreshTimer) Follow();
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:  // Enter in a field
                    ApplyTypedLimits();
                    return TRUE;
                case IDCANCEL:  // Esc or "Close": what is typed and not applied goes
                    g_closing = true;
                    DestroyWindow(dialog);
                    return TRUE;
                case kBrightnessMinId:
                case kBrightnessMaxId:
                    // Also not while the window goes with the main window.
                    if (HIWORD(wParam) == EN_KILLFOCUS && !g_closing && IsWindowVisible(dialog)) ApplyTypedLimits();
                    return TRUE;
                case kBrightnessLogId:
                    g_logCount = IsDlgButtonChecked(dialog, kBrightnessLogId) == BST_CHECKED;
                    InvalidateRect(Plot(), nullptr, FALSE);
                    return TRUE;
                case kBrightnessAutoId:
                    ApplyAutoWindow();
                    return TRUE;
                case kBrightnessFullId:
                    ApplyLimits(FullRangeWindow(ViewerSettings.PixelMax));
                    return TRUE;
                case kBrightnessResetId:
                    ApplyLimits(g_resetLimits);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            g_closing = true;
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            KillTimer(dialog, kRefreshTimer);
            BrightnessDialog = nullptr;
            return TRUE;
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
    if (!dialog) return;
    PlaceBesideMainWindow(dialog);
    ShowWindow(dialog, SW_SHOW);
}

void ApplyAutoWindow() {
    if (!TheViewer) return;
    CountShownFrame(*TheViewer, g_histogram, g_counted);
    if (!g_counted.Loaded) return;
    if (BrightnessDialog) {
        InvalidateRect(Plot(), nullptr, FALSE);
        ShowInfo();
    }
    ApplyLimits(AutoWindow(g_histogram, ViewerSettings.PixelMax, CurrentLimits()));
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
    return g_histogram;
}

const ShownFrameKey& BrightnessHistogramKey() {
    return g_counted;
}
