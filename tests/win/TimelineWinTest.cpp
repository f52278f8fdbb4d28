// The timeline band of the main window driven in-process: the slider dragged
// with the mouse messages a user's drag sends, scroll notices faster than
// frames can be read, playback followed, the band hidden and shown, and the
// ViewMode of an older build.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "display/ImageView_win.h"
#include "movie/MovieLoader.h"
#include "base/UserMessage.h"
#include "playback/MovieViewer.h"
#include "display/Bars_win.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "base/Settings.h"
#include "display/StatusText.h"
#include "display/Timeline.h"
#include "display/Timeline_win.h"

namespace {

constexpr uint32_t kFrames = 40;
constexpr double kStart = -0.0001;  // the first frame 100 µs before the trigger
constexpr double kStep = 1e-5;      // 100 kHz

bool Pump(DWORD milliseconds = 50) {
    return wintest::Pump(milliseconds, true);
}

std::string StatusText(int part) {
    char text[256] = {};
    SendMessageA(StatusBar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string WindowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

int SliderPosition() {
    return static_cast<int>(SendMessageA(TimelineSlider, TBM_GETPOS, 0, 0));
}

bool Checked(int command) {
    return (GetMenuState(MainMenu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

bool BandHidden() {
    const int index = static_cast<int>(SendMessageA(Rebar, RB_IDTOINDEX, kTimelineId, 0));
    EXPECT_GE(index, 0);
    REBARBANDINFOA band = {};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD;
    SendMessageA(Rebar, RB_GETBANDINFOA, index, reinterpret_cast<LPARAM>(&band));
    EXPECT_EQ(band.hwndChild, Timeline);
    return (band.fStyle & RBBS_HIDDEN) != 0;
}

int Height(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

int ViewTop() {
    RECT r;
    GetWindowRect(ImageView, &r);
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

// The time read-out's tool: its tip's text goes to `text`.
TOOLINFOA TimeTool(char* text) {
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = TimeReadout;
    tool.uId = reinterpret_cast<UINT_PTR>(TimeReadout);
    tool.lpszText = text;
    return tool;
}

// The tool-tip that holds the time read-out as its tool; null when none.
HWND TimeTip() {
    char text[256] = {};
    static TOOLINFOA s_tool;
    s_tool = TimeTool(text);
    HWND tip = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::string(name) != TOOLTIPS_CLASSA ||
                !SendMessageA(window, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&s_tool)))
                return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tip));
    return tip;
}

std::string TipText(HWND tip) {
    char text[256] = {};
    TOOLINFOA tool = TimeTool(text);
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return text;
}

int SliderLeft() {
    RECT r;
    GetWindowRect(TimelineSlider, &r);
    MapWindowPoints(nullptr, Timeline, reinterpret_cast<POINT*>(&r), 2);
    return r.left;
}

// The status-bar texts written to part 2 (the frame index), in order.
WNDPROC g_statusProc = nullptr;
std::vector<std::string> g_frameTexts;
LRESULT CALLBACK RecordingStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SB_SETTEXTA && LOBYTE(wParam) == 2) g_frameTexts.push_back(reinterpret_cast<const char*>(lParam));
    return CallWindowProcA(g_statusProc, window, message, wParam, lParam);
}

class TimelineWin : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        CommandLineFile[0] = '\0';
        // The band is off until the user shows it.
        const int32_t withTimeline = kViewModeDefault | kViewTimeline;
        wintest::WriteValue(HKEY_CURRENT_USER, "ViewMode", REG_BINARY, &withTimeline, 4);
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
    }
    void TearDown() override {
        if (MainWindow) Close();
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    void Start(const std::string& commandLine = "") {
        ASSERT_NO_FATAL_FAILURE(wintest::StartMainWindow(commandLine, 900, 600));
        ASSERT_NE(Timeline, nullptr);
        ASSERT_NE(TimelineSlider, nullptr);
    }

    void Close() { wintest::CloseMainWindow(); }
    void Command(int command) { wintest::RunCommand(command); }

    // An 8-bit movie of `frames` frames at 100 kHz starting before the
    // trigger; every sample of frame i is 5 * i, so that each frame shows
    // its own grey.
    std::string Movie(uint32_t frames = kFrames) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back({kStart + i * kStep, qmvwriter::RawPayload(std::vector<uint16_t>(64 * 48, 5 * i), 8)});
        // A file of its own for each length: the viewer's readers may still
        // hold the movie open, and it is never rewritten under them.
        return Write("timeline-" + std::to_string(frames) + ".qmv",
                     qmvwriter::BuildMovie(qmvwriter::MakeHeader(64, 48, 8), records));
    }

    // The read-outs of the frame on screen all tell frame `frame`: the viewer,
    // the status bar, the slider, the timeline's text, and the picture (the
    // frame's grey fills the image).
    void ExpectShown(int frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(TheViewer->CurFrame, frame);
        EXPECT_EQ(StatusText(2), StatusFrameText(frame));
        const double time = TheViewer->Movie().Time(static_cast<uint32_t>(frame));
        EXPECT_EQ(StatusText(3), StatusTimeText(time));
        EXPECT_EQ(SliderPosition(), frame);
        EXPECT_NEAR(LoadedTimeResolution(), kStep, kStep * 1e-6);
        EXPECT_EQ(WindowText(Timeline), TimelineText(frame, kFrames, time, LoadedTimeResolution()));
        // The same number as the status bar's frame part.
        EXPECT_EQ(WindowText(Timeline).rfind("frame " + std::to_string(std::stoi(StatusText(2))) + " of 40 ", 0), 0u);
        UpdateWindow(ImageView);
        const wintest::ClientPicture picture = wintest::CaptureClient(ImageView);
        const uint32_t grey = 0x010101u * (5 * frame);
        int matching = 0;
        for (uint32_t p : picture.pixels) matching += (p & 0xFFFFFF) == grey;
        EXPECT_GE(matching, 64 * 48) << "grey " << grey;
    }

    // The slider's thumb as the mouse sees it: its centre, and the x at which
    // the thumb stands for `position`.
    POINT ThumbCentre() {
        RECT thumb;
        SendMessageA(TimelineSlider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        return {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    }
    int XFor(int position) {
        RECT channel;
        SendMessageA(TimelineSlider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        RECT thumb;
        SendMessageA(TimelineSlider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const int half = (thumb.right - thumb.left) / 2;
        const int span = channel.right - channel.left - 2 * half;
        return channel.left + half + (span * position + (kFrames - 1) / 2) / (kFrames - 1);
    }
};

// The time's unit "µs" is drawn as those two characters: the text drawn
// equals the window's text drawn as UTF-16 in the band's font.
TEST_F(TimelineWin, DrawsTheTimeInItsOwnCharacters) {
    Start(Movie());
    TheViewer->StopAndWait();
    TheViewer->GoToFrame(3);
    Pump();
    wchar_t text[128] = {};
    GetWindowTextW(Timeline, text, 128);
    ASSERT_NE(std::wstring(text).find(L"\u00B5s"), std::wstring::npos);
    RedrawWindow(Timeline, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const wintest::ClientPicture drawn = wintest::CaptureClient(Timeline);

    // The same text drawn over the band's background in a bitmap.
    RECT area = TimelineTextRect(Timeline);
    {
        const WindowDC screen(Timeline);
        const MemoryDC memory(screen.get());
        const GdiBitmap bitmap(CreateCompatibleBitmap(screen.get(), drawn.width, drawn.height));
        const Selection picture(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, drawn.width, drawn.height, screen.get(), 0, 0, SRCCOPY);
        RECT erase = area;
        erase.left = 0;
        FillRect(memory.get(), &erase, reinterpret_cast<HBRUSH>(GetClassLongPtrA(Timeline, GCLP_HBRBACKGROUND)));
        {
            const Selection font(memory.get(), GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(memory.get(), TRANSPARENT);
            DrawTextW(memory.get(), text, -1, &area,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        // Back onto the band, to be captured as the band was.
        BitBlt(screen.get(), 0, 0, drawn.width, drawn.height, memory.get(), 0, 0, SRCCOPY);
    }
    const wintest::ClientPicture expected = wintest::CaptureClient(Timeline);
    int differing = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < area.right; ++x)
            differing +=
                (drawn.pixels[y * drawn.width + x] & 0xFFFFFF) != (expected.pixels[y * drawn.width + x] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

// The slider shows one thumb: stopped at a middle frame of one movie, then
// another movie opened (or one that fails to open), what shows equals a
// fresh painting of the slider.
TEST_F(TimelineWin, TheSliderKeepsNoStaleThumb) {
    Start(Movie());
    const MessageSink previous = SetMessageSink([](const char*) {});  // the failed open's message
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "another movie" : "an open that fails");
        TheViewer->StopAndWait();
        TheViewer->GoToFrame(20);
        Pump();
        UpdateWindow(TimelineSlider);
        const std::string next = opens ? Movie(7) : dir_ + "missing.qmv";
        EXPECT_EQ(OpenMoviePath(next.c_str()), opens);
        Pump(200);
        UpdateWindow(TimelineSlider);
        const wintest::ClientPicture shown = wintest::CaptureClient(TimelineSlider);
        RedrawWindow(TimelineSlider, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_TRUE(shown.pixels == wintest::CaptureClient(TimelineSlider).pixels);
        if (!opens) break;
        ASSERT_TRUE(OpenMoviePath(Movie().c_str()));
        Pump();
    }
    SetMessageSink(previous);
}

// A drag with the mouse stops playback at once and shows, at every move,
// the frame under the thumb; every read-out tells the same frame.
TEST_F(TimelineWin, DraggingShowsTheFrameUnderTheThumb) {
    Start(Movie());
    ASSERT_NE(TheViewer->Play, 0);  // a movie of several frames plays at once
    EXPECT_TRUE(IsWindowEnabled(TimelineSlider));
    EXPECT_EQ(SendMessageA(TimelineSlider, TBM_GETRANGEMAX, 0, 0), LRESULT{kFrames - 1});

    const POINT grab = ThumbCentre();
    SendMessageA(TimelineSlider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
    const int targets[] = {30, 12, 39, 0, 21};
    for (int target : targets) {
        SendMessageA(TimelineSlider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(XFor(target), grab.y));
        Pump();
        EXPECT_EQ(TheViewer->Play, 0);
        const int position = SliderPosition();
        EXPECT_NEAR(position, target, 1);
        ExpectShown(FrameAtPosition(position, kFrames));
    }
    SendMessageA(TimelineSlider, WM_LBUTTONUP, 0, MAKELPARAM(XFor(21), grab.y));
    Pump(200);
    EXPECT_EQ(TheViewer->Play, 0);  // stays stopped
    ExpectShown(SliderPosition());

    // The keys of a focused slider go to the ends.
    SendMessageA(TimelineSlider, WM_KEYDOWN, VK_END, 0);
    SendMessageA(TimelineSlider, WM_KEYUP, VK_END, 0);
    Pump();
    ExpectShown(kFrames - 1);
    SendMessageA(TimelineSlider, WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(TimelineSlider, WM_KEYUP, VK_HOME, 0);
    Pump();
    ExpectShown(0);

    // The slider keeps the focus after a drag; a wheel turned over the image
    // still works the view (Ctrl: zoom) and leaves the frame alone.
    RECT view;
    GetWindowRect(ImageView, &view);
    const int zoom = ViewerSettings.Zoom, shrink = ViewerSettings.Shrink;
    SendMessageA(TimelineSlider, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA),
                 MAKELPARAM((view.left + view.right) / 2, (view.top + view.bottom) / 2));
    Pump();
    EXPECT_TRUE(ViewerSettings.Zoom != zoom || ViewerSettings.Shrink != shrink);
    ExpectShown(0);

    // The time read-out's tip gives the precise time of the same frame:
    // 100 µs before the trigger.
    SendMessageA(TimeReadout, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    HWND tip = TimeTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(TipText(tip), "Time of current frame: -100 \xC2\xB5s");
    EXPECT_NE(WindowText(Timeline).find("-100 \xC2\xB5s"), std::string::npos);

    // A step shown by another command moves the slider and the tip along.
    Command(cmd::NextFrame);
    ExpectShown(1);
    EXPECT_EQ(TipText(tip), "Time of current frame: -90 \xC2\xB5s");
    SendMessageA(TimeReadout, WM_MOUSELEAVE, 0, 0);
}

// Scroll notices that come faster than frames are read do not queue reads:
// only the latest position is read and shown.
TEST_F(TimelineWin, FastNoticesReadOnlyTheLatestFrame) {
    Start(Movie());
    Command(cmd::PlayStop);
    TheViewer->StopAndWait();
    Pump();
    g_frameTexts.clear();
    g_statusProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(StatusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingStatusProc)));
    for (int position : {5, 9, 13, 26}) {
        SendMessageA(TimelineSlider, TBM_SETPOS, TRUE, position);
        SendMessageA(Timeline, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position),
                     reinterpret_cast<LPARAM>(TimelineSlider));
    }
    SendMessageA(Timeline, WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(TimelineSlider));
    Pump(200);
    SetWindowLongPtrA(StatusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_statusProc));
    EXPECT_EQ(g_frameTexts, std::vector<std::string>{StatusFrameText(26)});
    ExpectShown(26);
}

// Playback moves the slider and the text along and is not held up by them.
TEST_F(TimelineWin, FollowsPlayback) {
    ViewerSettings.Rate = 100;  // 1 ms a frame: every frame after a 10 ms sleep
    Start(Movie());
    ASSERT_NE(TheViewer->Play, 0);
    std::vector<int> positions;
    for (int i = 0; i < 20; ++i) {
        Pump(25);
        positions.push_back(SliderPosition());
    }
    Command(cmd::PlayStop);
    TheViewer->StopAndWait();
    Pump(100);
    ExpectShown(TheViewer->CurFrame);
    int moves = 0;
    for (size_t i = 1; i < positions.size(); ++i) moves += positions[i] != positions[i - 1];
    EXPECT_GE(moves, 5);  // it keeps following
}

// A movie too fast for the sleep between frames plays slower than set: the
// timeline and the time read-out's tip say how much while it plays (the
// slider giving the text room), and no more once it stops.
TEST_F(TimelineWin, TellsTheSlowDownReachedWhilePlaying) {
    ViewerSettings.Rate = 100;  // 10 us frames would need 1,000 a second
    Start(Movie());
    ASSERT_NE(TheViewer->Play, 0);
    const int plainLeft = SliderLeft();
    SendMessageA(TimeReadout, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    HWND tip = TimeTip();
    ASSERT_NE(tip, nullptr);
    const std::string kSaid = "slowed down ";
    // Told once a second has been measured; the wait is on the text itself.
    ASSERT_TRUE(wintest::PumpUntil([&] { return WindowText(Timeline).find(kSaid) != std::string::npos; }, 10000))
        << WindowText(Timeline);
    std::string text = WindowText(Timeline);
    const size_t said = text.find(kSaid) + kSaid.size();
    const size_t times = text.find(" times (set: 100)", said);
    ASSERT_NE(times, std::string::npos) << text;
    std::string figure = text.substr(said, times - said);
    figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
    // At most one frame each 10 ms sleep: at least 1,000 times slower, give
    // or take a short sleep.
    EXPECT_GE(std::stod(figure), 900) << text;
    // The band is laid out again for the longer text by a message of its
    // own, which may come after the text on a busy machine.
    EXPECT_TRUE(wintest::PumpUntil([&] { return SliderLeft() > plainLeft; }, 10000)) << SliderLeft();
    EXPECT_TRUE(wintest::PumpUntil([&] { return TipText(tip).find(kSaid) != std::string::npos; }, 10000))
        << TipText(tip);

    Command(cmd::PlayStop);
    TheViewer->StopAndWait();
    EXPECT_TRUE(wintest::PumpUntil([&] { return WindowText(Timeline).find(kSaid) == std::string::npos; }, 10000))
        << WindowText(Timeline);
    ExpectShown(TheViewer->CurFrame);
    EXPECT_TRUE(wintest::PumpUntil([&] { return SliderLeft() == plainLeft; }, 10000)) << SliderLeft();
    EXPECT_TRUE(wintest::PumpUntil([&] { return TipText(tip).find(kSaid) == std::string::npos; }, 10000))
        << TipText(tip);
    SendMessageA(TimeReadout, WM_MOUSELEAVE, 0, 0);
}

// Without a movie the slider rests; a single frame has nowhere to go.
TEST_F(TimelineWin, RestsWithoutFramesToGoTo) {
    Start();
    EXPECT_EQ(WindowText(Timeline), "");
    EXPECT_FALSE(IsWindowEnabled(TimelineSlider));
    SendMessageA(Timeline, WM_HSCROLL, TB_THUMBTRACK, reinterpret_cast<LPARAM>(TimelineSlider));
    Pump();
    EXPECT_EQ(TheViewer->CurFrame, -1);
    Close();

    Start(Movie(1));
    EXPECT_FALSE(IsWindowEnabled(TimelineSlider));
    EXPECT_EQ(WindowText(Timeline), "frame 0 of 1     -100.000 \xC2\xB5s");
}

// The timeline command hides and shows the band; the image view moves with
// the rebar's height, the check mark follows, and the choice is kept.
TEST_F(TimelineWin, HidesAndShowsWithItsCommand) {
    Start();
    EXPECT_FALSE(BandHidden());
    EXPECT_TRUE(IsWindowVisible(Timeline));
    EXPECT_TRUE(Checked(cmd::Timeline));
    const int tall = Height(Rebar);
    EXPECT_EQ(ViewTop(), tall);

    Command(cmd::Timeline);
    EXPECT_TRUE(BandHidden());
    EXPECT_FALSE(IsWindowVisible(Timeline));
    EXPECT_FALSE(Checked(cmd::Timeline));
    const int low = Height(Rebar);
    EXPECT_LT(low, tall);
    EXPECT_EQ(ViewTop(), low);
    EXPECT_EQ(ViewMode & 0xFF, 0x7u);
    Close();
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "ViewMode"), 7);

    // Hidden at the next start; shown again by the command, and kept so.
    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    Start();
    EXPECT_TRUE(BandHidden());
    EXPECT_FALSE(IsWindowVisible(Timeline));
    EXPECT_FALSE(Checked(cmd::Timeline));
    EXPECT_EQ(ViewTop(), Height(Rebar));
    Command(cmd::Timeline);
    EXPECT_FALSE(BandHidden());
    EXPECT_TRUE(IsWindowVisible(Timeline));
    EXPECT_TRUE(Checked(cmd::Timeline));
    EXPECT_EQ(Height(Rebar), tall);
    EXPECT_EQ(ViewTop(), tall);
    Close();
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "ViewMode"), 0xF);
    LoadSettings(ViewerSettings, store);
    Start();
    EXPECT_FALSE(BandHidden());
    EXPECT_TRUE(Checked(cmd::Timeline));
}

// A ViewMode written by a build without the timeline (and no settings at
// all) starts with the same bars and the same view as there: the timeline
// is off, the rebar as high as the tool bar alone; the value goes back
// unchanged at exit.
TEST_F(TimelineWin, AnOlderViewModeStartsAsBefore) {
    for (int32_t viewMode : {-1, 7, 5, 3, 0}) {
        SCOPED_TRACE("ViewMode " + std::to_string(viewMode));
        wintest::ClearSettingsKeys();
        if (viewMode >= 0) wintest::WriteValue(HKEY_CURRENT_USER, "ViewMode", REG_BINARY, &viewMode, 4);
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        Start();
        const int32_t expected = viewMode >= 0 ? viewMode : 7;
        EXPECT_EQ(GetMenu(MainWindow) == MainMenu, (expected & 1) != 0);
        EXPECT_EQ(IsWindowVisible(Rebar) != 0, (expected & 2) != 0);
        EXPECT_EQ(IsWindowVisible(StatusBar) != 0, (expected & 4) != 0);
        EXPECT_TRUE(BandHidden());
        EXPECT_FALSE(IsWindowVisible(Timeline));
        EXPECT_FALSE(Checked(cmd::Timeline));
        EXPECT_EQ(ViewTop(), (expected & 2) ? Height(Rebar) : 0);
        Close();
        EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "ViewMode"), expected);
    }
}

}  // namespace
