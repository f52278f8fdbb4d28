// The timeline band: its window paints the frame position and time and
// holds the slider. Dragging the slider stops playback and shows the frame
// under the thumb, one read at a time (a posted message per read, the latest
// position winning); the frames the viewer shows, on either thread, move the
// slider through another posted message that is never queued twice.
#include "display/Timeline_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>

#include "base/Handles_win.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "base/WideText_win.h"
#include "display/AppWindows_win.h"
#include "display/Bars_win.h"
#include "display/ImageView_win.h"
#include "display/StatusText.h"
#include "display/Timeline.h"
#include "playback/MovieViewer.h"

HWND Timeline = nullptr;
HWND TimelineSlider = nullptr;

namespace {

constexpr UINT kSeekMessage = WM_APP + 1;    // read the frame the slider wants
constexpr UINT kFollowMessage = WM_APP + 2;  // move the slider to the frame shown
constexpr UINT kSpeedMessage = WM_APP + 3;   // the slow-down reached changed
constexpr int kBandHeight = 26;              // child height of the band
constexpr int kBandMinWidth = 200;
constexpr int kTextMargin = 6;  // pixels left of the text and between text and slider
// The widest text the band makes room for.
constexpr const char* kWidestText = "frame 0000000 of 0000000     -000.0000 ms";

// Read by the playback thread when it notes a frame.
std::atomic<HWND> g_window{nullptr};
FrameFollower g_follower;
SeekCoalescer g_seek;

// User-interface thread only.
uint32_t g_frames = 0;  // frames of the movie the slider spans
int32_t g_frame = -1;   // frame the text shows
int g_textWidth = 0;    // pixels kept for the text
int g_plainWidth = 0;   // pixels kept for the text without a slow-down
uint32_t g_resolutionMovie = UINT32_MAX;
double g_resolution = 0;

uint32_t LoadedFrames() {
    return FileLoaded ? ShownMovie().FrameCount() : 0;
}

// The band's index in the rebar; -1 when it is not there.
int BandIndex() {
    if (!Rebar) return -1;
    return static_cast<int>(SendMessageA(Rebar, RB_IDTOINDEX, kTimelineId, 0));
}

// The slider takes the width the text leaves.
void PlaceSlider(HWND window) {
    if (!TimelineSlider) return;
    RECT client;
    GetClientRect(window, &client);
    MoveWindow(TimelineSlider, g_textWidth, 0, std::max<int>(0, client.right - g_textWidth), client.bottom, TRUE);
}

// Pixels `text` takes in the band's font, with its margins.
int TextWidth(HWND window, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    WindowDC dc(window);
    SIZE size = {};
    if (dc) {
        Selection font(dc.get(), GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
    }
    return size.cx + 2 * kTextMargin;
}

void ShowText(HWND window) {
    const std::string slowDown = PlaybackSlowDownText();
    const std::string text =
        TimelineText(g_frame, g_frames, FrameTimeOf(ShownMovie(), g_frame), LoadedTimeResolution(), slowDown);
    char shown[256] = {};
    GetWindowTextA(window, shown, sizeof shown);
    if (text == shown) return;
    SetWindowTextA(window, text.c_str());
    // A slow-down makes the text longer: the slider gives way while it is
    // told, and has its width back after.
    const int width = slowDown.empty() ? g_plainWidth : std::max(g_plainWidth, TextWidth(window, text));
    if (width != g_textWidth) {
        g_textWidth = width;
        PlaceSlider(window);
    }
    InvalidateRect(window, nullptr, TRUE);
}

// Moves the thumb and has the whole slider painted afresh: the slider itself
// repaints only where the thumb goes, and the old thumb would stay drawn
// where it was.
void SetSliderPosition(LPARAM position) {
    SendMessageA(TimelineSlider, TBM_SETPOS, TRUE, position);
    InvalidateRect(TimelineSlider, nullptr, TRUE);
}

// The slider spans the movie now loaded; it can be moved only when there is
// more than one frame to go to.
void SpanMovie() {
    g_frames = LoadedFrames();
    if (!TimelineSlider) return;
    SendMessageA(TimelineSlider, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(TimelineSlider, TBM_SETRANGEMAX, FALSE, TimelineLastPosition(g_frames));
    SendMessageA(TimelineSlider, TBM_SETPAGESIZE, 0, TimelinePageSize(g_frames));
    SendMessageA(TimelineSlider, TBM_SETLINESIZE, 0, 1);
    SetSliderPosition(0);
    EnableWindow(TimelineSlider, g_frames > 1);
}

// The frame shown moved (or the movie changed): slider and text follow,
// except that a slider the user is dragging stays under the mouse.
void Follow(HWND window) {
    const FrameFollower::Update update = g_follower.Take();
    if (update.movieChanged || g_frames != LoadedFrames()) SpanMovie();
    g_frame = update.frame;
    if (TimelineSlider && GetCapture() != TimelineSlider && !g_seek.Pending()) {
        const LPARAM position = PositionOfFrame(g_frame, g_frames);
        if (SendMessageA(TimelineSlider, TBM_GETPOS, 0, 0) != position)
            SetSliderPosition(position);
    }
    ShowText(window);
}

// A scroll notice from the slider: the frame under the thumb is wanted.
void OnScroll(HWND window, int code) {
    if (!TheViewer || !FileLoaded || TheViewer->Movie().FrameCount() < 2) return;
    if (code == TB_ENDTRACK) {
        // A frame that could not be read leaves the slider on the one shown.
        if (!g_seek.Pending()) {
            const int32_t frame = TheViewer->CurFrame;
            SetSliderPosition(PositionOfFrame(frame, g_frames));
        }
        return;
    }
    const auto position = static_cast<int32_t>(SendMessageA(TimelineSlider, TBM_GETPOS, 0, 0));
    const int32_t frame = FrameAtPosition(position, g_frames);
    TheViewer->StopPlay();
    if (frame >= 0 && g_seek.Request(frame)) PostMessageA(window, kSeekMessage, 0, 0);
}

// Reads the latest frame the slider asked for and paints it at once, so that
// the picture keeps up with the thumb while the mouse still moves.
void Seek() {
    const int32_t frame = g_seek.Take();
    if (frame < 0 || !TheViewer || !FileLoaded) return;
    // A playback thread told to stop may still put up the frame it read.
    TheViewer->StopAndWait();
    if (frame == TheViewer->CurFrame) return;
    TheViewer->GoToFrame(frame);
    if (ImageView) UpdateWindow(ImageView);
}

// The slider keeps the focus after a drag, and the wheel goes to the window
// with the focus: a wheel turned anywhere but over the slider still works the
// image view.
WNDPROC g_sliderProc = nullptr;
LRESULT CALLBACK SliderProc(HWND slider, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) && ImageView) {
        const POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (WindowFromPoint(screen) != slider) return SendMessageA(ImageView, message, wParam, lParam);
    }
    return CallWindowProcA(g_sliderProc, slider, message, wParam, lParam);
}

void OnCreate(HWND window) {
    TimelineSlider =
        CreateWindowExA(0, TRACKBAR_CLASSA, nullptr, WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, 0, 0, 0, 0, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTimelineSliderId)), AppInstance, nullptr);
    if (TimelineSlider)
        g_sliderProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(TimelineSlider, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SliderProc)));
    g_plainWidth = g_textWidth = TextWidth(window, kWidestText);
}

// The text is drawn as UTF-16: a byte string would be read in the font's
// code page, which is not UTF-8, and "µs" would come out as two other
// characters.
}  // namespace

RECT TimelineTextRect(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    client.left = kTextMargin;
    client.right = std::min<LONG>(client.right, g_textWidth - kTextMargin);
    return client;
}

namespace {

void OnPaint(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    PaintScope painting(window);
    const HDC dc = painting.get();
    if (!dc) return;
    RECT client = TimelineTextRect(window);
    Selection font(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT CALLBACK TimelineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window);
            return 0;
        case WM_SIZE:
            PlaceSlider(window);
            return 0;
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lParam) == TimelineSlider) OnScroll(window, LOWORD(wParam));
            return 0;
        case kSeekMessage:
            Seek();
            return 0;
        case kFollowMessage:
            Follow(window);
            return 0;
        case kSpeedMessage:
            ShowText(window);
            return 0;
        case WM_DESTROY:
            g_window = nullptr;
            Timeline = TimelineSlider = nullptr;
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterTimelineClass() {
    WNDCLASSA wc = {};
    if (GetClassInfoA(AppInstance, kTimelineClass, &wc)) return true;
    wc.lpfnWndProc = TimelineProc;
    wc.hInstance = AppInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kTimelineClass;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

HWND CreateTimeline(HWND rebar) {
    if (!rebar || !RegisterTimelineClass()) return nullptr;
    Timeline = CreateWindowExA(0, kTimelineClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, kBandHeight,
                               rebar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTimelineId)), AppInstance, nullptr);
    if (!Timeline) return nullptr;
    REBARBANDINFOA band = {};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID;
    // A row of its own, as wide as the window.
    band.fStyle = RBBS_BREAK | RBBS_NOGRIPPER | (TimelineShown(ViewMode) ? 0 : RBBS_HIDDEN);
    band.hwndChild = Timeline;
    band.wID = kTimelineId;
    band.cxMinChild = kBandMinWidth;
    band.cyMinChild = kBandHeight;
    band.cyChild = kBandHeight;
    band.cyMaxChild = kBandHeight;
    band.cyIntegral = 1;
    SendMessageA(rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    // The rebar may show a hidden band's window when it takes it in.
    if (!TimelineShown(ViewMode)) ShowWindow(Timeline, SW_HIDE);
    // Start from what is on screen now; whatever was due for an earlier
    // window is dropped.
    g_seek.Take();
    g_follower.Take();
    g_window = Timeline;
    SpanMovie();
    g_frame = TheViewer && g_frames > 0 ? static_cast<int32_t>(TheViewer->CurFrame) : -1;
    if (TimelineSlider) SetSliderPosition(PositionOfFrame(g_frame, g_frames));
    ShowText(Timeline);
    return Timeline;
}

void NoteTimelineFrame(int frame) {
    if (!g_follower.Note(frame)) return;
    if (HWND window = g_window) PostMessageA(window, kFollowMessage, 0, 0);
}

void ShowTimelineBand(bool shown) {
    const int index = BandIndex();
    if (index >= 0) SendMessageA(Rebar, RB_SHOWBAND, index, shown);
    if (Timeline) ShowWindow(Timeline, shown ? SW_SHOW : SW_HIDE);
}

double LoadedTimeResolution() {
    const uint32_t movie = g_follower.Movies();
    if (movie != g_resolutionMovie) {
        g_resolutionMovie = movie;
        g_resolution = TimeResolution(ShownMovie().FrameIndex.Times.data(), LoadedFrames());
    }
    return g_resolution;
}

std::string TimeReadoutTip(int frame) {
    return TimeTipText(FrameTimeOf(ShownMovie(), frame), LoadedTimeResolution(), PlaybackSlowDownText());
}

std::string PlaybackSlowDownText() {
    return SlowDownText(TheViewer ? TheViewer->SlowDown.load() : 0, ViewerSettings.Rate);
}

void ShowPlaybackSlowDown() {
    if (HWND window = g_window) PostMessageA(window, kSpeedMessage, 0, 0);
}
