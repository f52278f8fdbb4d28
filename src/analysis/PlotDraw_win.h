// What the analysis windows share: drawing their plots (a white plot area
// with a frame, tick marks and their values along both axes and the
// captions, into a memory picture that is copied to the window at once, as
// the plots are redrawn with every frame shown during playback), making the
// window and its controls, and its dialog keys.
#pragma once

// The core's headers before the system's (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"

#include <windows.h>

#include "base/Handles_win.h"

#include <string>
#include <vector>

// Where the axes and the plot lie in a window's client area.
struct PlotLayout {
    RECT area = {};  // the plot area inside the axes
    int Width() const { return area.right - area.left; }
    int Height() const { return area.bottom - area.top; }
};

// The plot area for a plot filling `bounds`: room left for the values of the
// vertical axis and below for those of the horizontal one and its caption.
PlotLayout LayOutPlot(const RECT& bounds);

// Client x of horizontal value `value`, and client y of vertical value `value`.
int PlotX(const PlotLayout& layout, const AxisRange& range, double value);
int PlotY(const PlotLayout& layout, const AxisRange& range, double value);

// Draws the background, the frame of the plot area, the ticks of `x` (values
// divided by `xUnit` for their texts) and of `y`, and the captions.
void DrawAxes(HDC dc, const RECT& bounds, const PlotLayout& layout, const AxisRange& x, double xUnit,
              const std::string& xCaption, const AxisRange& y, const std::string& yCaption);

// Draws into a memory picture of `bounds` and copies it to `dc`; `draw` gets
// the memory device context (or `dc` itself when no memory is to be had).
template <typename Draw>
void DrawBuffered(HDC dc, const RECT& bounds, Draw draw) {
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0) return;
    MemoryDC memory(dc);
    GdiBitmap picture(memory ? CreateCompatibleBitmap(dc, width, height) : nullptr);
    if (!picture) {
        draw(dc);
        return;
    }
    Selection chosen(memory.get(), picture.get());
    SetWindowOrgEx(memory.get(), bounds.left, bounds.top, nullptr);
    draw(memory.get());
    SetWindowOrgEx(memory.get(), 0, 0, nullptr);
    BitBlt(dc, bounds.left, bounds.top, width, height, memory.get(), 0, 0, SRCCOPY);
}

// Draws `points` as a line in `colour` inside the plot area (one point as a
// dot).
void DrawSeries(HDC dc, const PlotLayout& layout, const std::vector<POINT>& points, COLORREF colour);

// Brings `existing` to the front, or registers `className` (once) with
// `procedure` and `classStyle` and makes a window of it owned by the main
// window, `width` x `height`, and shows it. Returns the window, or null.
HWND OpenToolWindow(HWND existing, const char* className, WNDPROC procedure, UINT classStyle, const char* title,
                    int width, int height);

// A control of `parent` at (x, y), 22 pixels high, in the dialog font.
HWND AddControl(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int width, int id,
                DWORD exStyle = 0);

// The message loop's hook for `window` (null: none): Tab between its
// controls, Enter and Esc as in a dialog (IDOK, IDCANCEL). True when handled.
bool ToolWindowKeys(HWND window, MSG* message);

// Paints `window` with `paint` (given the paint device context).
template <typename Paint>
void PaintWindow(HWND window, Paint paint) {
    PaintScope painting(window);
    if (painting.get()) paint(painting.get());
}
