// Drawing the analysis plots: a white plot area with a frame, tick marks and
// their values along both axes and the captions, into a memory picture that
// is copied to the window at once (the plots are redrawn with every frame
// shown during playback).
#pragma once

// The core's headers before the system's (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"

#include <windows.h>

#include <string>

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
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!picture) {
        if (memory) DeleteDC(memory);
        draw(dc);
        return;
    }
    HGDIOBJ old = SelectObject(memory, picture);
    SetWindowOrgEx(memory, bounds.left, bounds.top, nullptr);
    draw(memory);
    SetWindowOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc, bounds.left, bounds.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}
