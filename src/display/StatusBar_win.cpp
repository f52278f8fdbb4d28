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
#include "base/WideText_win.h"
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
// Part 1 and what it may show; the user-interface thread's alone.
std::string g_lastZoom;     // the view's scale
std::string g_lastRegion;   // the region's statistics, shown after it
std::string g_fault;        // why the frame on screen cannot be shown
std::string g_message;      // the last message
std::string g_part1;        // what part 1 shows now
bool g_drawingHeld = false;  // WM_SETREDRAW is off while a frame's panes are set

void SetPartText(int part, const std::string& text) {
    SendMessageA(StatusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

// Part 1 holds texts of any script (a path): sent as UTF-16.
void WritePart1() {
    std::string text = !g_fault.empty() ? g_fault : !g_message.empty() ? g_message : g_lastZoom;
    if (g_fault.empty() && !g_lastRegion.empty()) text += "    " + g_lastRegion;
    if (text == g_part1) return;
    g_part1 = text;
    const std::wstring wide = WideFromUtf8(text);
    SendMessageW(StatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(wide.c_str()));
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
    g_fault.clear();
    g_message.clear();
    g_part1.clear();
    g_lastRegion.clear();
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
    g_part1.clear();
    WritePart1();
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
    g_message.clear();
    WritePart1();
}

void UpdateStatusFault(const std::string& text) {
    if (g_fault == text) return;
    g_fault = text;
    g_message.clear();  // older than the news of this frame
    WritePart1();
}

void ShowStatusMessage(const std::string& text) {
    g_message = text;
    WritePart1();
}

void UpdateStatusRegion(const char* text) {
    if (g_lastRegion == text) return;
    g_lastRegion = text;
    WritePart1();
}

const std::string& StatusRegionText() {
    return g_lastRegion;
}
