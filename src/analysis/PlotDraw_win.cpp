/*
 * Draws plots with GDI and makes the tool windows around them. LayOutPlot takes the margins off
 * the bounds, and PlotX and PlotY place axis values inside the area that is left, so axes and
 * curve agree only when both use the same layout and ranges. DrawAxes paints the whole background
 * and therefore has to run before DrawSeries. The window functions cover creation, controls and
 * dialog keys, and rely on AppInstance and MainWindow being set.
 */
#include "analysis/PlotDraw_win.h"

#include <algorithm>
#include <cmath>

#include "base/Handles_win.h"
#include "display/AppWindows_win.h"

namespace {

constexpr int kLeftMargin = 64;
// Holds the tick (4), the line of tick values (14) and the caption in the 18 pixels below them.
constexpr int kBottomMargin = 36;
constexpr int kTopMargin = 10;
constexpr int kRightMargin = 16;
constexpr int kTick = 4;

// The clamp keeps far-off values within what lround and the later sums with the layout can hold; a
// value that is not finite lands on pixel 0.
int ToPixel(double p) {
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::lround(std::clamp(p, -1e6, 1e6)));
}

}  // namespace

PlotLayout LayOutPlot(const RECT& bounds) {
    PlotLayout layout;
    // The area keeps at least 2 pixels each way however small the window is, since PixelOf gives
    // only 0 for fewer.
    layout.area = {bounds.left + kLeftMargin, bounds.top + kTopMargin, std::max(bounds.left + kLeftMargin + 2, bounds.right - kRightMargin),
                   std::max(bounds.top + kTopMargin + 2, bounds.bottom - kBottomMargin)};
    return layout;
}

int PlotX(const PlotLayout& layout, const AxisRange& range, double value) {
    return layout.area.left + ToPixel(PixelOf(range, value, layout.Width()));
}

int PlotY(const PlotLayout& layout, const AxisRange& range, double value) {
    // Client y grows downwards and bottom lies just outside the area: with top 10 and bottom 110,
    // Low is drawn at 109 and High at 10.
    return layout.area.bottom - 1 - ToPixel(PixelOf(range, value, layout.Height()));
}

void DrawAxes(HDC dc, const RECT& bounds, const PlotLayout& layout, const AxisRange& x, double xUnit,
              const std::string& xCaption, const AxisRange& y, const std::string& yCaption) {
    FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Declared before the selections, the pens are destroyed after them; GDI does not delete a pen
    // that is still selected into a device context.
    GdiPen frame(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    GdiPen grid(CreatePen(PS_SOLID, 1, RGB(224, 224, 224)));
    Selection font(dc, GetStockObject(DEFAULT_GUI_FONT));
    Selection pen(dc, grid.get());
    const RECT& a = layout.area;

    // Ticks are chosen in the shown unit so that their texts are round, then multiplied back for
    // placing: with xUnit 0.001, a range of 0 to 0.05 is ticked as 0 to 50, and tick 10 sits at
    // 0.01.
    const AxisRange xShown = {x.Low / xUnit, x.High / xUnit};
    // One tick is asked for per 80 pixels, the width of the text box below, and RoundTicks takes
    // no finer step than asked, so neighbouring values don't overlap unless the area is narrower
    // than two boxes.
    const AxisTicks xTicks = RoundTicks(xShown, std::max(2, layout.Width() / 80));
    for (int32_t i = 0; i < xTicks.Count; ++i) {
        const int px = PlotX(layout, x, TickValue(xTicks, i) * xUnit);
        pen.Select(grid.get());
        MoveToEx(dc, px, a.top, nullptr);
        LineTo(dc, px, a.bottom);
        pen.Select(frame.get());
        MoveToEx(dc, px, a.bottom, nullptr);
        LineTo(dc, px, a.bottom + kTick);
        const std::string text = TickText(xTicks, i);
        RECT r = {px - 40, a.bottom + kTick, px + 40, a.bottom + kTick + 14};
        DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    const AxisTicks yTicks = RoundTicks(y, std::max(2, layout.Height() / 40));
    for (int32_t i = 0; i < yTicks.Count; ++i) {
        const int py = PlotY(layout, y, TickValue(yTicks, i));
        pen.Select(grid.get());
        MoveToEx(dc, a.left, py, nullptr);
        LineTo(dc, a.right, py);
        pen.Select(frame.get());
        MoveToEx(dc, a.left - kTick, py, nullptr);
        LineTo(dc, a.left, py);
        const std::string text = TickText(yTicks, i);
        RECT r = {bounds.left, py - 7, a.left - kTick - 2, py + 7};
        DrawTextA(dc, text.c_str(), -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    pen.Select(frame.get());
    // Without the hollow brush Rectangle would fill the area and wipe out the grid.
    Selection hollow(dc, GetStockObject(NULL_BRUSH));
    // The outline runs one pixel outside the area, where the clipping in DrawSeries keeps curves
    // from covering it.
    Rectangle(dc, a.left - 1, a.top - 1, a.right + 1, a.bottom + 1);
    RECT caption = {a.left, a.bottom + kTick + 14, a.right, bounds.bottom};
    DrawTextA(dc, xCaption.c_str(), -1, &caption, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    RECT yCap = {bounds.left + 2, bounds.top, a.left, a.top + 14};
    if (!yCaption.empty()) DrawTextA(dc, yCaption.c_str(), -1, &yCap, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawSeries(HDC dc, const PlotLayout& layout, const std::vector<POINT>& points, COLORREF colour) {
    if (points.empty()) return;
    GdiPen pen(CreatePen(PS_SOLID, 1, colour));
    // Clipping belongs to the device context and would also cut whatever is drawn after the
    // series, so the state is saved before it is narrowed.
    SavedDC saved(dc);
    IntersectClipRect(dc, layout.area.left, layout.area.top, layout.area.right, layout.area.bottom);
    Selection line(dc, pen.get());
    Selection hollow(dc, GetStockObject(NULL_BRUSH));  // a single point is a ring
    if (points.size() == 1)
        Ellipse(dc, points[0].x - 2, points[0].y - 2, points[0].x + 3, points[0].y + 3);
    else
        Polyline(dc, points.data(), static_cast<int>(points.size()));
}

HWND OpenToolWindow(HWND existing, const char* className, WNDPROC procedure, UINT classStyle, const char* title,
                    int width, int height) {
    if (existing) {
        ShowWindow(existing, SW_SHOWNORMAL);
        SetActiveWindow(existing);
        return existing;
    }
    WNDCLASSA known;
    // Registering a name twice fails, so a second opening of the window has to find the class
    // already there.
    if (!GetClassInfoA(AppInstance, className, &known)) {
        WNDCLASSA wc = {};
        wc.style = classStyle;
        wc.lpfnWndProc = procedure;
        wc.hInstance = AppInstance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = className;
        if (!RegisterClassA(&wc)) return nullptr;
    }
    // MainWindow becomes the owner, so the tool window stays above it and is destroyed with it.
    // WS_CLIPCHILDREN keeps the plot's painting off the controls.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, className, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, width, height, MainWindow, nullptr, AppInstance, nullptr);
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}

HWND AddControl(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int width, int id,
                DWORD exStyle) {
    // For a child window the menu argument carries the control's id, the one GetDlgItem and
    // WM_COMMAND use.
    HWND control = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width, 22, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
    if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

bool ToolWindowKeys(HWND window, MSG* message) {
    // Messages for other windows are left to the caller. After a true result the message has been
    // processed and must not be dispatched again.
    if (!window || (message->hwnd != window && !IsChild(window, message->hwnd))) return false;
    return IsDialogMessageA(window, message) != 0;
}
