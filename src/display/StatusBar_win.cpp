// The status bar along the bottom of the main window: six parts for the
// shot, the view's scale (in the part that takes the slack), the frame
// index, the frame time, the cursor position in the image and the raw pixel
// value there, and a seventh at the right end for the statistics of a
// region drawn on the image. Texts and edges come from StatusText.h; here
// they are only sent, and only when they change.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

#include "base/Handles_win.h"
#include "base/WideText_win.h"
#include "display/Bars_win.h"
#include "display/StatusText.h"
#include "playback/MovieViewer.h"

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
// Part 1, the region's part and what they may show; the user-interface
// thread's alone.
std::string g_lastZoom;     // the view's scale
std::string g_lastRegion;   // the region's statistics, whole: the tip of their part
std::string g_regionShort;  // what their part shows
int32_t g_regionWidth = 0;  // the width their part asks for; 0 without a region
std::string g_fault;        // why the frame on screen cannot be shown
std::string g_message;      // the last message
StatusScope g_messageScope = StatusScope::Frame;  // what it is about
std::string g_part1;        // what part 1 shows now
bool g_drawingHeld = false;  // WM_SETREDRAW is off while a frame's panes are set
int g_width = 0, g_height = 0;  // the client size the parts were last set for

void SetPartText(int part, const std::string& text) {
    SendMessageA(StatusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

// Texts of any script (a path) and tips are sent as UTF-16.
void SetWidePart(int part, const std::string& text, const std::string& tip) {
    const std::wstring wide = WideFromUtf8(text);
    SendMessageW(StatusBar, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(wide.c_str()));
    const std::wstring wideTip = WideFromUtf8(tip);
    SendMessageW(StatusBar, SB_SETTIPTEXTW, part, reinterpret_cast<LPARAM>(wideTip.c_str()));
}

void WritePart1() {
    std::string text = g_fault.empty() ? g_message : g_fault;
    if (!g_fault.empty() && !g_message.empty() && g_message != g_fault) text += "    " + g_message;
    if (text.empty()) text = g_lastZoom;
    if (text == g_part1) return;
    g_part1 = text;
    SetWidePart(1, text, text);
}

void WriteRegionPart() {
    if (SendMessageA(StatusBar, SB_GETPARTS, 0, 0) > kRegionPart) SetWidePart(kRegionPart, g_regionShort, g_lastRegion);
}

// The width a text takes in the bar's font, with room for the part's edges.
int32_t PartWidthFor(const std::string& text) {
    if (text.empty()) return 0;
    const WindowDC dc(StatusBar);
    if (!dc) return 0;
    const auto font = reinterpret_cast<HFONT>(SendMessageA(StatusBar, WM_GETFONT, 0, 0));
    const Selection inFont(dc.get(), font);
    const std::wstring wide = WideFromUtf8(text);
    SIZE size = {};
    GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx + std::max<int32_t>(g_unit, 8);
}

void WriteFrame(int frame) {
    SetPartText(2, StatusFrameText(frame));
    SetPartText(3, StatusTimeText(FrameTimeOf(ShownMovie(), frame)));
}

void WriteCursor(int column, int row) {
    SetPartText(4, StatusCursorText(column, row));
}

void WriteValue(int value) {
    SetPartText(5, StatusValueText(value));
}

}  // namespace

HWND CreateStatusBar(HWND mainWindow) {
    // With tips: those of part 1 and the region's part hold their whole text.
    StatusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS, nullptr, mainWindow, kStatusBarId);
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
    g_regionShort.clear();
    g_regionWidth = 0;
    g_width = g_height = 0;
    return StatusBar;
}

void SetStatusParts(int width, int height) {
    g_width = width;
    g_height = height;
    const StatusLayout layout = StatusPartLayout(width, g_unit, g_regionWidth);
    int parts[kStatusParts + 1];
    for (int i = 0; i < layout.parts; ++i) parts[i] = layout.edges[i];
    // Until its parts are first set (a bar hidden from the start gets them
    // only when it is shown) the bar has one part, and what was written to
    // the others went nowhere: it is written again once they exist. New
    // parts are empty, which is what a blank value shows anyway.
    const auto before = SendMessageA(StatusBar, SB_GETPARTS, 0, 0);
    // The bar docks itself at the bottom of the new client size.
    SendMessageA(StatusBar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (!SendMessageA(StatusBar, SB_SETPARTS, layout.parts, reinterpret_cast<LPARAM>(parts))) return;
    // A part that comes anew comes without its text and tip.
    if (before == layout.parts) return;
    if (before < kStatusParts) {
        if (const int32_t frame = g_lastFrame; frame >= 0) WriteFrame(frame);
        if (const int32_t column = g_lastColumn; column >= 0) WriteCursor(column, g_lastRow);
        if (const int32_t value = g_lastValue; value >= 0) WriteValue(value);
    }
    g_part1.clear();
    WritePart1();
    WriteRegionPart();
}

void UpdateStatusShot(int32_t shot) {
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
    if (g_messageScope == StatusScope::Frame) g_message.clear();  // older than the news of this frame
    WritePart1();
}

void ShowStatusMessage(const std::string& text, StatusScope scope) {
    g_message = text;
    g_messageScope = scope;
    WritePart1();
}

void ClearStatusMessage() {
    ShowStatusMessage("");
}

void UpdateStatusRegion(const std::string& text, const std::string& shortText) {
    if (g_lastRegion == text && g_regionShort == shortText) return;
    g_lastRegion = text;
    g_regionShort = shortText;
    // The part grows to its text and keeps its width while the region
    // stays (no new layout for every frame); it goes with the region.
    const int32_t wanted = shortText.empty() ? 0 : std::max(g_regionWidth, PartWidthFor(shortText));
    if (wanted != g_regionWidth) {
        g_regionWidth = wanted;
        if (g_width > 0 && IsWindowVisible(StatusBar)) {
            SetStatusParts(g_width, g_height);
            return;  // the region's part is written with its new layout
        }
    }
    WriteRegionPart();
}

const std::string& StatusRegionText() {
    return g_lastRegion;
}
