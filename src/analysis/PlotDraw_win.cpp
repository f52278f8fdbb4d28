#include "analysis/PlotDraw_win.h"

#include <algorithm>
#include <cmath>

#include "display/Gdi_win.h"

namespace {

constexpr int kLeftMargin = 64;
constexpr int kBottomMargin = 36;
constexpr int kTopMargin = 10;
constexpr int kRightMargin = 16;
constexpr int kTick = 4;

int ToPixel(double p) {
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::lround(std::clamp(p, -1e6, 1e6)));
}

}  // namespace

PlotLayout LayOutPlot(const RECT& bounds) {
    PlotLayout layout;
    layout.area = {bounds.left + kLeftMargin, bounds.top + kTopMargin, std::max(bounds.left + kLeftMargin + 2, bounds.right - kRightMargin),
                   std::max(bounds.top + kTopMargin + 2, bounds.bottom - kBottomMargin)};
    return layout;
}

int PlotX(const PlotLayout& layout, const AxisRange& range, double value) {
    return layout.area.left + ToPixel(PixelOf(range, value, layout.Width()));
}

int PlotY(const PlotLayout& layout, const AxisRange& range, double value) {
    return layout.area.bottom - 1 - ToPixel(PixelOf(range, value, layout.Height()));
}

void DrawAxes(HDC dc, const RECT& bounds, const PlotLayout& layout, const AxisRange& x, double xUnit,
              const std::string& xCaption, const AxisRange& y, const std::string& yCaption) {
    FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GdiObject<HPEN> frame(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    GdiObject<HPEN> grid(CreatePen(PS_SOLID, 1, RGB(224, 224, 224)));
    HGDIOBJ oldPen = SelectObject(dc, grid.get());
    const RECT& a = layout.area;

    const AxisRange xShown = {x.Low / xUnit, x.High / xUnit};
    const AxisTicks xTicks = RoundTicks(xShown, std::max(2, layout.Width() / 80));
    for (int32_t i = 0; i < xTicks.Count; ++i) {
        const int px = PlotX(layout, x, TickValue(xTicks, i) * xUnit);
        SelectObject(dc, grid.get());
        MoveToEx(dc, px, a.top, nullptr);
        LineTo(dc, px, a.bottom);
        SelectObject(dc, frame.get());
        MoveToEx(dc, px, a.bottom, nullptr);
        LineTo(dc, px, a.bottom + kTick);
        const std::string text = TickText(xTicks, i);
        RECT r = {px - 40, a.bottom + kTick, px + 40, a.bottom + kTick + 14};
        DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    const AxisTicks yTicks = RoundTicks(y, std::max(2, layout.Height() / 40));
    for (int32_t i = 0; i < yTicks.Count; ++i) {
        const int py = PlotY(layout, y, TickValue(yTicks, i));
        SelectObject(dc, grid.get());
        MoveToEx(dc, a.left, py, nullptr);
        LineTo(dc, a.right, py);
        SelectObject(dc, frame.get());
        MoveToEx(dc, a.left - kTick, py, nullptr);
        LineTo(dc, a.left, py);
        const std::string text = TickText(yTicks, i);
        RECT r = {bounds.left, py - 7, a.left - kTick - 2, py + 7};
        DrawTextA(dc, text.c_str(), -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, frame.get());
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, a.left - 1, a.top - 1, a.right + 1, a.bottom + 1);
    RECT caption = {a.left, a.bottom + kTick + 14, a.right, bounds.bottom};
    DrawTextA(dc, xCaption.c_str(), -1, &caption, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    RECT yCap = {bounds.left + 2, bounds.top, a.left, a.top + 14};
    if (!yCaption.empty()) DrawTextA(dc, yCaption.c_str(), -1, &yCap, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
}
