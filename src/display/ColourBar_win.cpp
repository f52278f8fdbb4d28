#include "display/ColourBar_win.h"

#include <commctrl.h>

#include <utility>

#include "base/Handles_win.h"
#include "base/Settings.h"
#include "display/AppWindows_win.h"
#include "display/ColourBar.h"
#include "imaging/BitmapInfo.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"

namespace {

// The bar's state, reset when the bar is created.
ColourBarState g_bar;
HWND g_tip = nullptr;            // the limit tip, from WM_CREATE to WM_DESTROY; null when it could not be made
TTTOOLINFOA g_tool = {};         // its one tool, the whole bar, text by callback
bool g_tipShown = false;         // the tip is tracking
char g_tipText[256] = {};        // handed to the tip on request
HCURSOR g_keptCursor = nullptr;  // the cursor the sizing cursor replaced

BarLimits CurrentLimits() {
    return {ViewerSettings.PixelMax, ViewerSettings.ImageMax, ViewerSettings.ImageMin};
}

// Pens selected into a device context one after another: each is deleted
// once the next has replaced it, and the context's own pen goes back at
// the end.
class PenSequence {
public:
    explicit PenSequence(HDC dc) : dc_(dc), original_(GetCurrentObject(dc, OBJ_PEN)) {}
    ~PenSequence() {
        if (original_) SelectObject(dc_, original_);
    }  // then pen_ is deleted, no longer selected
    PenSequence(const PenSequence&) = delete;
    PenSequence& operator=(const PenSequence&) = delete;

    void Use(COLORREF colour) {
        GdiPen pen(CreatePen(PS_SOLID, 1, colour));
        if (!pen || !SelectObject(dc_, pen.get())) return;  // the rows keep the pen before
        pen_ = std::move(pen);
    }

private:
    HDC dc_;
    HGDIOBJ original_;
    GdiPen pen_;
};

void DrawRow(HDC dc, int32_t y) {
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, g_bar.BarWidth, y);
}

// Inverts whole rows of the bar: the drag line drawn or taken away again.
void InvertRows(HDC dc, const int32_t* rows, int count) {
    const int mode = SetROP2(dc, R2_NOT);
    for (int i = 0; i < count; ++i)
        if (RowOnBar(g_bar, rows[i])) DrawRow(dc, rows[i]);
    if (mode) SetROP2(dc, mode);
}

void PaintColourBar(HDC dc) {
    const BarRows black = BlackRows(g_bar);
    if (black.First <= black.Last) {
        Selection brush(dc, GetStockObject(BLACK_BRUSH));
        PatBlt(dc, 0, black.First, g_bar.BarWidth, black.Last - black.First + 1, PATCOPY);
    }
    PenSequence pens(dc);
    const BarRows gradient = GradientRows(g_bar);
    int previous = -1;
    for (int32_t y = gradient.Last; y >= gradient.First; --y) {
        const int e = PaletteIndexAtRow(g_bar, y);
        if (e != previous) {
            const uint8_t* entry = MappedInfo.colours + 4 * e;  // blue, green, red, 0
            pens.Use(RGB(entry[2], entry[1], entry[0]));
            previous = e;
        }
        DrawRow(dc, y);
    }
    if (RowOnBar(g_bar, g_bar.UpperLineY)) {
        pens.Use(RGB(0, 0, 0));
        DrawRow(dc, g_bar.UpperLineY);
    }
    if (RowOnBar(g_bar, g_bar.LowerLineY)) {
        pens.Use(RGB(255, 255, 255));
        DrawRow(dc, g_bar.LowerLineY);
    }
}

// Shows the tip for a line at client row `y` with the value there, or
// hides it. The text is set first: a tracking tip asks for it again when
// it moves.
void ShowLimitTip(HWND bar, bool show, bool upper, int32_t y) {
    if (!g_tip) return;
    if (show) {
        FormatLimitTip(g_tipText, upper, NearestValueAtRow(g_bar, y), ViewerSettings.PixelMax);
        POINT at = {15, y};
        ClientToScreen(bar, &at);
        SendMessageA(g_tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
        if (!g_tipShown) SendMessageA(g_tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&g_tool));
        g_tipShown = true;
    } else if (g_tipShown) {
        SendMessageA(g_tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&g_tool));
        g_tipShown = false;
    }
}

// Carries out what the bar's rules asked for after a mouse event.
void Carry(HWND bar, const BarReaction& r) {
    if (r.ArmLeave) {
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, bar, HOVER_DEFAULT};
        TrackMouseEvent(&leave);
    }
    if (r.TakeMouse) {
        SetCapture(bar);
        g_keptCursor = SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
    }
    if (r.GiveBackMouse) {
        // The state has moved on already, so the WM_CAPTURECHANGED this
        // sends finds nothing to end; a capture another window took stays.
        if (GetCapture() == bar) ReleaseCapture();
        SetCursor(g_keptCursor ? g_keptCursor : LoadCursorA(nullptr, IDC_ARROW));
        g_keptCursor = nullptr;
        ShowLimitTip(bar, false, false, 0);
    }
    if (r.InvertCount > 0) {
        WindowDC dc(bar);
        if (dc) InvertRows(dc.get(), r.InvertRows, r.InvertCount);
    }
    if (r.ShowTip) ShowLimitTip(bar, true, r.TipUpper, r.TipRow);
    if (r.LimitsChanged) {
        InvalidateRect(bar, nullptr, TRUE);
        PostMessageA(GetParent(bar), WM_USER, 0, 0);
    }
}

void OnCreate(HWND bar, const CREATESTRUCTA* create) {
    g_bar = ColourBarState{};
    g_tipShown = false;
    g_tipText[0] = '\0';
    g_keptCursor = nullptr;
    g_tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, bar, nullptr,
                            create->hInstance, nullptr);
    if (!g_tip) return;  // the bar works without its tip
    g_tool = {};
    g_tool.cbSize = TTTOOLINFOA_V1_SIZE;
    g_tool.uFlags = TTF_TRACK | TTF_TRANSPARENT;
    g_tool.hwnd = bar;
    g_tool.uId = 1;
    g_tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(g_tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&g_tool));
}

void OnDestroy(HWND bar) {
    Carry(bar, BarMouseLeave(g_bar));  // the mouse and the cursor go back
    if (g_tip) DestroyWindow(g_tip);
    g_tip = nullptr;
    g_tipShown = false;
}

int32_t Row(LPARAM lParam, BarMouse event) {
    return BarMouseRow(HIWORD(lParam), g_bar.BarHeight, event);
}

}  // namespace

LRESULT CALLBACK ColourBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
            return 0;
        case WM_DESTROY:
            OnDestroy(window);
            return 0;
        case WM_SIZE:
            g_bar.BarWidth = LOWORD(lParam);
            g_bar.BarHeight = HIWORD(lParam);
            PlaceLimitLines(g_bar, CurrentLimits());
            return 0;
        case WM_PAINT: {
            PaintScope paint(window);
            if (!paint.get()) return 0;
            PaintColourBar(paint.get());
            // A drag in progress keeps its inverted line through the repaint.
            const int32_t ghost = DrawnGhostRow(g_bar);
            if (ghost >= 0) InvertRows(paint.get(), &ghost, 1);
            return 0;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header && header->code == TTN_GETDISPINFOA)
                reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = g_tipText;
            return 1;
        }
        case WM_MOUSEMOVE:
            Carry(window, BarMouseMove(g_bar, Row(lParam, BarMouse::Move)));
            return 0;
        case WM_LBUTTONDOWN:
            Carry(window, BarButtonDown(g_bar, Row(lParam, BarMouse::ButtonDown)));
            return 0;
        case WM_LBUTTONUP: {
            BarLimits limits = CurrentLimits();
            const BarReaction r = BarButtonUp(g_bar, limits, Row(lParam, BarMouse::ButtonUp));
            if (r.LimitsChanged) {
                ViewerSettings.ImageMax = limits.ImageMax;
                ViewerSettings.ImageMin = limits.ImageMin;
            }
            Carry(window, r);
            return 0;
        }
        case WM_MOUSELEAVE:
            Carry(window, BarMouseLeave(g_bar));
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse during a hover or a drag: it ends
            // as when the mouse leaves the bar.
            if (reinterpret_cast<HWND>(lParam) != window) Carry(window, BarMouseLeave(g_bar));
            return 0;
        case WM_USER:
            PlaceLimitLines(g_bar, CurrentLimits());
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

void IntensityLimitsChanged() {
    if (TheViewer) RefreshDisplay(*TheViewer);
    PostMessageA(ColourBar, WM_USER, 0, 0);
}

void ColourMapChanged() {
    if (TheViewer) ReloadColourMap(*TheViewer);
    PostMessageA(ColourBar, WM_USER, 0, 0);
}
