// The shot and time read-outs: two small windows in the rebar that paint
// the movie's shot number and the shown frame's time in figures as tall as
// their band. Each has a tracking tool-tip that shows while the mouse is
// over it.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <new>
#include <string>

#include "base/Handles_win.h"
#include "base/WideText_win.h"
#include "display/AppWindows_win.h"
#include "display/Bars_win.h"
#include "display/StatusText.h"
#include "playback/MovieViewer.h"
#include "display/Timeline_win.h"

HWND ShotReadout = nullptr;
HWND TimeReadout = nullptr;

namespace {

// What the read-outs paint. Read and written whole by the main thread and
// (the frame) the playback thread.
std::atomic<int32_t> g_shotShown{0};
std::atomic<int32_t> g_frameShown{-1};

constexpr COLORREF kTimeColour = 0xFF0000;  // blue (0x00BBGGRR)

// One read-out window's own state: made on WM_CREATE, owned by the window
// through GWLP_USERDATA, and deleted on WM_NCDESTROY.
struct ReadoutState {
    GdiFont font;            // figures as tall as the client area
    int32_t fontHeight = 0;  // client height `font` was made for
    OwnedWindow tip;         // tracking tool-tip; null when not created
    TOOLINFOA tool = {};     // the read-out's one tool in `tip`
    bool tipActive = false;  // the tip is tracking (on screen)
};

// How the two read-outs differ.
struct ReadoutKind {
    const char* tipText;
    std::string (*text)();
    bool blue;  // text colour: blue, or the device context's default
    // The tool-tip's text for what is shown now, set whenever the tip shows
    // and while it shows; null keeps `tipText`.
    std::string (*tipNow)();
};

std::string ShotText() {
    return ShotReadoutText(g_shotShown);
}
std::string TimeText() {
    return TimeReadoutText(FrameTimeOf(ShownMovie(), g_frameShown));
}

std::string TimeTip() {
    return TimeReadoutTip(g_frameShown);
}

constexpr ReadoutKind kShotKind = {"Shot number of loaded image file", ShotText, false, nullptr};
constexpr ReadoutKind kTimeKind = {"Time of current frame", TimeText, true, TimeTip};

ReadoutState* StateOf(HWND window) {
    return reinterpret_cast<ReadoutState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT OnCreate(HWND window, const ReadoutKind& kind) {
    auto* state = new (std::nothrow) ReadoutState;
    if (!state) return -1;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));

    state->tip.reset(CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, AppInstance, nullptr));
    TOOLINFOA& tool = state->tool;
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_CENTERTIP | TTF_TRACK;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.hinst = AppInstance;
    // The tool-tip keeps its own copy of the text.
    tool.lpszText = const_cast<char*>(kind.tipText);
    if (state->tip.get()) SendMessageA(state->tip.get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    return 0;
}

// New figures whenever the client height changes.
void OnSize(ReadoutState& state, WPARAM kind, int height) {
    if (kind != SIZE_RESTORED || height == state.fontHeight) return;
    state.font.reset();
    state.fontHeight = 0;
    LOGFONTA spec = {};
    spec.lfHeight = height;
    spec.lfWeight = FW_SEMIBOLD;
    lstrcpynA(spec.lfFaceName, "Arial", LF_FACESIZE);
    state.font.reset(CreateFontIndirectA(&spec));
    if (state.font.get()) state.fontHeight = height;
}

// The tip tells what is shown now (the time read-out's precise time).
void UpdateTip(ReadoutState& state, const ReadoutKind& kind) {
    if (!kind.tipNow || !state.tip.get()) return;
    std::string text = kind.tipNow();
    TOOLINFOA tool = state.tool;
    tool.lpszText = text.data();  // copied by the tool-tip
    SendMessageA(state.tip.get(), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void OnPaint(HWND window, ReadoutState& state, const ReadoutKind& kind) {
    if (state.tipActive) UpdateTip(state, kind);
    const std::string text = kind.text();
    RECT client;
    GetClientRect(window, &client);
    PaintScope painting(window);
    const HDC dc = painting.get();
    if (!dc) return;
    Selection font(dc, state.font.get());
    const COLORREF previousColour = kind.blue ? SetTextColor(dc, kTimeColour) : CLR_INVALID;
    const std::wstring wide = WideFromUtf8(text);  // UTF-8 would be read in the font's code page
    DrawTextW(dc, wide.c_str(), -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (previousColour != CLR_INVALID) SetTextColor(dc, previousColour);
}

// Shows the tip below the read-out's left edge until the mouse leaves.
void OnMouseMove(HWND window, ReadoutState& state, const ReadoutKind& kind) {
    if (!state.tip.get() || state.tipActive) return;
    UpdateTip(state, kind);
    RECT r;
    GetWindowRect(window, &r);
    SendMessageA(state.tip.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(r.left, r.bottom));
    SendMessageA(state.tip.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&state.tool));
    state.tipActive = true;
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = HOVER_DEFAULT;
    TrackMouseEvent(&track);
}

void OnMouseLeave(ReadoutState& state) {
    if (!state.tip.get() || !state.tipActive) return;
    SendMessageA(state.tip.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&state.tool));
    state.tipActive = false;
}

LRESULT ReadoutProc(const ReadoutKind& kind, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window, kind);
    ReadoutState* state = StateOf(window);
    if (!state) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_SIZE:
            OnSize(*state, wParam, HIWORD(lParam));
            return 0;
        case WM_PAINT:
            OnPaint(window, *state, kind);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(window, *state, kind);
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave(*state);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font.get());
        case WM_DESTROY:
            state->font.reset();
            state->tip.reset();
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete state;
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK ShotReadoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ReadoutProc(kShotKind, window, message, wParam, lParam);
}

LRESULT CALLBACK TimeReadoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ReadoutProc(kTimeKind, window, message, wParam, lParam);
}

void UpdateShotReadout(int32_t shot) {
    if (g_shotShown.exchange(shot) == shot) return;
    // A null window would invalidate every window on the desktop.
    if (ShotReadout) InvalidateRect(ShotReadout, nullptr, TRUE);
}

void UpdateTimeReadout(int frame) {
    // The timeline follows every frame shown; it also learns of every new
    // movie from the -1 shown first.
    NoteTimelineFrame(frame);
    if (g_frameShown.exchange(frame) == frame) return;
    if (TimeReadout) InvalidateRect(TimeReadout, nullptr, TRUE);
}

void RefreshTimeReadout() {
    if (TimeReadout) InvalidateRect(TimeReadout, nullptr, TRUE);
}
