// The status bar along the bottom of the main window: six parts for the
// shot, the view's scale (in the part that takes the slack), the frame
// index, the frame time, the cursor position in the image and the raw pixel
// value there. Texts and edges come from StatusText.h; here they are only
// sent, and only when they change.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <atomic>
#include <string>

#include "base/Handles_win.h"
#include "display/Bars_win.h"
#include "display/StatusText.h"
#include "movie/MovieLoader.h"

HWND StatusBar = nullptr;

namespace {

// Maximum character width of the status bar's device context, measured
// once at creation; the part edges are multiples of it.
int32_t g_unit = 0;

// What the parts show, as last written. Each is read and written whole by
// whichever thread updates it (the frame also by the playback thread).
std::atomic<int32_t> g_lastShot{0};
std::atomic<int32_t> g_lastFrame{-1};
std::atomic<int32_t> g_lastColumn{-1};
std::atomic<int32_t> g_lastRow{-1};
std::atomic<int32_t> g_lastValue{-1};
std::string g_lastZoom;      // the scale's text in part 1; the user-interface thread's alone
bool g_drawingHeld = false;  // WM_SETREDRAW is off while a frame's panes are set

void SetPartText(int part, const std::string& text) {
    SendMessageA(StatusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

void WriteFrame(int frame) {
    SetPartText(2, StatusFrameText(frame));
    SetPartText(3, StatusTimeText(LoadedFrameTime(frame)));
}

void WriteCursor(int column, int row) {
    SetPartText(4, StatusCursorText(column, row));
}

void WriteValue(int value) {
    SetPartText(5, StatusValueText(value));
}

}  // namespace

HWND CreateStatusBar(HWND mainWindow) {
    StatusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, nullptr, mainWindow, kStatusBarId);
    if (!StatusBar) return nullptr;
    {
        const WindowDC dc(StatusBar);
        TEXTMETRICA metrics;
        if (dc.get() && GetTextMetricsA(dc.get(), &metrics)) g_unit = metrics.tmMaxCharWidth;
    }
    // A new bar shows nothing yet: the values it remembers start afresh.
    g_lastShot = 0;
    g_lastFrame = -1;
    g_lastColumn = -1;
    g_lastRow = -1;
    g_lastValue = -1;
    g_lastZoom.clear();
    return StatusBar;
}

void SetStatusParts(int width, int height) {
    const std::array<int32_t, kStatusParts> edges = StatusPartEdges(width, g_unit);
    int parts[kStatusParts];
    for (int i = 0; i < kStatusParts; ++i) parts[i] = edges[i];
    // Until its parts are first set (a bar hidden from the start gets them
    // only when it is shown) the bar has one part, and what was written to
    // the others went nowhere: it is written again once they exist. New
    // parts are empty, which is what a blank value shows anyway.
    const bool newParts = SendMessageA(StatusBar, SB_GETPARTS, 0, 0) < kStatusParts;
    // The bar docks itself at the bottom of the new client size.
    SendMessageA(StatusBar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (!SendMessageA(StatusBar, SB_SETPARTS, kStatusParts, reinterpret_cast<LPARAM>(parts)) || !newParts) return;
    if (const int32_t frame = g_lastFrame; frame >= 0) WriteFrame(frame);
    if (const int32_t column = g_lastColumn; column >= 0) WriteCursor(column, g_lastRow);
    if (const int32_t value = g_lastValue; value >= 0) WriteValue(value);
    if (!g_lastZoom.empty()) SetPartText(1, g_lastZoom);
}

void UpdateStatusShot() {
    const int32_t shot = ShotNumber;
    if (g_lastShot.exchange(shot) == shot) return;
    SetPartText(0, StatusShotText(shot));
}

void HoldStatusBarDrawing(bool hold) {
    if (!StatusBar) return;
    if (hold) {
        // Releasing marks the bar visible: only a bar that shows is held.
        if (g_drawingHeld || !(GetWindowLongA(StatusBar, GWL_STYLE) & WS_VISIBLE)) return;
        SendMessageA(StatusBar, WM_SETREDRAW, FALSE, 0);
        g_drawingHeld = true;
    } else if (g_drawingHeld) {
        g_drawingHeld = false;
        SendMessageA(StatusBar, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(StatusBar, nullptr, FALSE);
    }
}

void UpdateStatusFrame(int frame) {
    if (g_lastFrame.exchange(frame) == frame) return;
    WriteFrame(frame);
}

void UpdateStatusCursor(int column, int row) {
    if (g_lastColumn == column && g_lastRow == row) return;
    g_lastColumn = column;
    g_lastRow = row;
    WriteCursor(column, row);
}

void UpdateStatusValue(int value) {
    if (g_lastValue.exchange(value) == value) return;
    WriteValue(value);
}

void UpdateStatusZoom(const char* text) {
    if (g_lastZoom == text) return;
    g_lastZoom = text;
    SetPartText(1, g_lastZoom);
}
