// The analysis tools in the running main window: a region and a line drawn
// with the mouse (the modifier gestures and the tools of the Analysis
// menu), drawn over the picture, the region's statistics in the status bar
// following the frame on screen and copied as text, Esc; the line profile
// window; the time trace window filling in, following stepping, going to a
// clicked frame, saving the CSV text of the same trace, stopping when the
// movie changes and closing during a running trace without a thread left.
//
// The core's headers come first (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"
#include "analysis/AnalysisTools_win.h"
#include "analysis/ProfileWindow_win.h"
#include "analysis/TraceWindow_win.h"

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "display/ImageView_win.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "display/Bars_win.h"
#include "display/StatusText.h"
#include "shell/Commands.h"
#include "display/AppWindows_win.h"
#include "base/Settings.h"
#include "base/Session.h"

namespace {

constexpr uint16_t kWidth = 40, kHeight = 30;
constexpr uint32_t kFrames = 60;

using wintest::Pump;

// Sample (x, y) of frame i: rises with the frame, varies over the image.
uint16_t Sample(uint32_t i, uint32_t x, uint32_t y) {
    return static_cast<uint16_t>(300 + 20 * i + (x * 7 + y * 13) % 50);
}

std::vector<uint16_t> FrameSamples(uint32_t i) {
    std::vector<uint16_t> s(size_t{kWidth} * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) s[size_t{y} * kWidth + x] = Sample(i, x, y);
    return s;
}

// The statistics of `r` in frame i, counted here.
struct Expected {
    uint64_t pixels = 0;
    double mean = 0;
    uint32_t min = UINT32_MAX, max = 0;
};
Expected Count(uint32_t i, const PixelRect& r) {
    Expected e;
    double sum = 0;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x) {
            const uint32_t v = Sample(i, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            sum += v;
            e.min = std::min(e.min, v);
            e.max = std::max(e.max, v);
            ++e.pixels;
        }
    e.mean = sum / static_cast<double>(e.pixels);
    return e;
}

int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

class AnalysisTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < kFrames; ++i)
            records.push_back({-0.01 + i * 0.001, qmvwriter::RawPayload(FrameSamples(i), 12)});
        moviePath_ = Write("analysis.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(kWidth, kHeight, 12), records));
        ASSERT_NO_FATAL_FAILURE(wintest::StartMainWindow(moviePath_, 800, 600, true));
        ASSERT_EQ(FileLoaded, 1);
        TheViewer->StopAndWait();
        SendMessageA(MainWindow, WM_COMMAND, cmd::Rewind, 0);
        ASSERT_EQ(TheViewer->CurFrame, 0);
        // 1:1, so that pixel (x, y) lies at client (ImageLeft + x, y).
        SendMessageA(MainWindow, WM_COMMAND, cmd::ActualSize, 0);
        Pump();
        view_ = ImageView;
        ASSERT_EQ(TheViewer->VisibleWidth, kWidth);
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        if (MainWindow) {
            DestroyWindow(MainWindow);
            EXPECT_TRUE(Pump(2000));
            MainWindow = nullptr;
        }
        EXPECT_EQ(TraceWindow, nullptr);  // went with their owner
        EXPECT_EQ(ProfileWindow, nullptr);
        SelectToolCommand(0);
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    LPARAM At(int x, int y) const { return MAKELPARAM(TheViewer->ImageLeft + x, y); }

    // A drag with the left button from pixel (x0, y0) to (x1, y1), `keys`
    // held (MK_SHIFT, MK_CONTROL).
    void Drag(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
        SendMessageA(view_, WM_LBUTTONDOWN, MK_LBUTTON | keys, At(x0, y0));
        SendMessageA(view_, WM_MOUSEMOVE, MK_LBUTTON | keys, At((x0 + x1) / 2, (y0 + y1) / 2));
        SendMessageA(view_, WM_MOUSEMOVE, MK_LBUTTON | keys, At(x1, y1));
        SendMessageA(view_, WM_LBUTTONUP, keys, At(x1, y1));
        Pump();
    }

    void ExpectStatsOf(uint32_t frame, const PixelRect& r) {
        const Expected e = Count(frame, r);
        const RegionStats& s = ShownRegionStats();
        EXPECT_EQ(s.pixels, e.pixels) << "frame " << frame;
        EXPECT_NEAR(s.mean, e.mean, 1e-9) << "frame " << frame;
        EXPECT_EQ(s.min, e.min) << "frame " << frame;
        EXPECT_EQ(s.max, e.max) << "frame " << frame;
        EXPECT_EQ(StatusRegionText(), RegionStatusText(r, s));
        EXPECT_NE(StatusRegionText().find("mean " + FixedText(e.mean, 2)), std::string::npos) << StatusRegionText();
    }

    // Waits up to 20 s for the trace to end.
    // What the trace window's Save as CSV writes.
    bool SavedTraceCsv(std::string& saved) {
        const std::string path = dir_ + "trace.csv";
        if (!SaveTraceCsv(path.c_str())) return false;
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        in.close();
        DeleteFileA(path.c_str());
        return true;
    }

    bool WaitForTrace() {
        for (int i = 0; i < 1200; ++i) {  // a minute at the most
            Pump(50);
            if (!TraceRunning()) {
                Pump(50);  // the last hand-over
                return true;
            }
        }
        return false;
    }

    std::string moviePath_;
    HWND view_ = nullptr;
};

// Esc pressed in `window`, as the message loop hands it to `handle`; then
// the messages that follow are pumped.
void PressEscape(HWND window, bool (*handle)(MSG*)) {
    MSG esc = {};
    esc.hwnd = window;
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    esc.lParam = 1;
    handle(&esc);
    Pump();
}

// The trace window shows no trace: the plain title, `status`, nothing
// unreadable, no progress, and nothing to save or copy.
void ExpectNoTraceShown(const char* status) {
    char text[256] = {};
    GetWindowTextA(TraceWindow, text, sizeof text);
    EXPECT_STREQ(text, "Time trace");
    GetDlgItemTextA(TraceWindow, IDC_TRACE_STATUS, text, sizeof text);
    EXPECT_STREQ(text, status);
    GetDlgItemTextA(TraceWindow, IDC_TRACE_UNREADABLE, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SendDlgItemMessageA(TraceWindow, IDC_TRACE_PROGRESS, PBM_GETPOS, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(TraceWindow, IDC_TRACE_SAVE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(TraceWindow, IDC_TRACE_COPY)));
}

TEST_F(AnalysisTest, ShiftDragDrawsARegionAndCtrlShiftDragALine) {
    const int32_t scrollX = TheViewer->ScrollX;
    Drag(14, 11, 5, 4, MK_SHIFT);  // up and left: the same region
    ASSERT_TRUE(DrawnShapes().Region);
    EXPECT_EQ(*DrawnShapes().Region, (PixelRect{5, 4, 10, 8}));
    EXPECT_FALSE(DrawnShapes().Line);
    EXPECT_EQ(TheViewer->ScrollX, scrollX);
    ExpectStatsOf(0, {5, 4, 10, 8});

    Drag(2, 20, 30, 20, MK_SHIFT | MK_CONTROL);
    ASSERT_TRUE(DrawnShapes().Line);
    EXPECT_EQ(*DrawnShapes().Line, (PixelLine{2, 20, 30, 20}));
    EXPECT_EQ(*DrawnShapes().Region, (PixelRect{5, 4, 10, 8}));

    // Both are drawn over the picture: the region's outline in yellow just
    // outside its left column, the line in yellow along its row.
    UpdateWindow(view_);
    const wintest::ClientPicture picture = wintest::CaptureClient(view_);
    const int left = TheViewer->ImageLeft;
    EXPECT_EQ(picture.At(left + 5 - 1, 8), 0xFFFF00u);
    EXPECT_EQ(picture.At(left + 5 - 2, 8), 0x000000u);
    EXPECT_EQ(picture.At(left + 16, 20), 0xFFFF00u);

    // A plain drag with the pointer draws nothing; Esc clears both.
    Drag(20, 25, 30, 28);
    EXPECT_EQ(*DrawnShapes().Region, (PixelRect{5, 4, 10, 8}));
    SendMessageA(MainWindow, WM_COMMAND, cmd::ClearShapes, 0);
    EXPECT_FALSE(DrawnShapes().Region);
    EXPECT_FALSE(DrawnShapes().Line);
    EXPECT_EQ(StatusRegionText(), "");
}

TEST_F(AnalysisTest, TheMenusToolsDrawWithAPlainDragAndHandlesResize) {
    EXPECT_TRUE(SendMessageA(ToolBar, TB_ISBUTTONCHECKED, cmd::ToolPointer, 0));
    SendMessageA(MainWindow, WM_COMMAND, cmd::ToolRectangle, 0);
    EXPECT_EQ(GetMenuState(MainMenu, cmd::ToolRectangle, MF_BYCOMMAND) & MF_CHECKED, UINT{MF_CHECKED});
    EXPECT_EQ(GetMenuState(MainMenu, cmd::ToolPointer, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_TRUE(SendMessageA(ToolBar, TB_ISBUTTONCHECKED, cmd::ToolRectangle, 0));
    EXPECT_FALSE(SendMessageA(ToolBar, TB_ISBUTTONCHECKED, cmd::ToolPointer, 0));
    Drag(30, 2, 100, 100);  // past the frame: clipped to its last pixel
    ASSERT_TRUE(DrawnShapes().Region);
    EXPECT_EQ(*DrawnShapes().Region, (PixelRect{30, 2, 10, 28}));
    ExpectStatsOf(0, {30, 2, 10, 28});
    // The top left corner's handle (at the region's top left edge).
    SendMessageA(MainWindow, WM_COMMAND, cmd::ToolPointer, 0);
    Drag(30, 2, 35, 10);
    EXPECT_EQ(*DrawnShapes().Region, (PixelRect{35, 10, 5, 20}));

    SendMessageA(MainWindow, WM_COMMAND, cmd::ToolLine, 0);
    Drag(0, 0, 10, 5);
    ASSERT_TRUE(DrawnShapes().Line);
    EXPECT_EQ(*DrawnShapes().Line, (PixelLine{0, 0, 10, 5}));
}

TEST_F(AnalysisTest, StatisticsFollowTheFrameAndAreCopied) {
    Drag(3, 3, 12, 9, MK_SHIFT);
    const PixelRect r{3, 3, 10, 7};
    ExpectStatsOf(0, r);
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    Pump();
    ExpectStatsOf(1, r);
    SendMessageA(MainWindow, WM_COMMAND, cmd::Forward10, 0);
    Pump();
    ExpectStatsOf(11, r);

    SendMessageA(MainWindow, WM_COMMAND, cmd::CopyRegionStats, 0);
    ASSERT_TRUE(OpenClipboard(MainWindow));
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string copied = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, RegionStatsText(ShownRegionStats()));
    EXPECT_EQ(copied.substr(0, copied.find('\n')), "pixels\tmean\tstd\tmin\tmax");

    // A one-pixel region: that pixel's value.
    Drag(7, 8, 7, 8, MK_SHIFT);
    EXPECT_EQ(ShownRegionStats().pixels, 1u);
    EXPECT_EQ(ShownRegionStats().min, Sample(11, 7, 8));
}

std::string StatusPart(int part, bool tip) {
    char text[512] = {};
    if (tip)
        SendMessageA(StatusBar, SB_GETTIPTEXTA, MAKEWPARAM(part, sizeof text), reinterpret_cast<LPARAM>(text));
    else
        SendMessageA(StatusBar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

// How wide `text` is in the status bar's font.
int StatusTextWidth(const std::string& text) {
    const WindowDC dc(StatusBar);
    const Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageA(StatusBar, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// In a narrow window (563 pixels) the region's statistics have a part of
// their own at the right end, as wide as they are, whatever part 1 shows
// (a long message); each part's tip holds its whole text. Without a region
// the bar has its six parts.
TEST_F(AnalysisTest, RegionStatisticsHaveAPartOfTheirOwn) {
    RECT window;
    GetWindowRect(MainWindow, &window);
    SetWindowPos(MainWindow, nullptr, 0, 0, 563, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    const auto parts = [] { return SendMessageA(StatusBar, SB_GETPARTS, 0, 0); };
    ASSERT_EQ(parts(), kStatusParts);
    Drag(4, 5, 19, 17, MK_SHIFT);
    ASSERT_EQ(parts(), kStatusParts + 1);
    const std::string message = "wrote 60 frames into C:\\a folder with a long name\\and one more\\0_0000-0059.tif";
    for (const char* step : {"region", "message", "next frame"}) {
        SCOPED_TRACE(step);
        if (std::string(step) == "message") ShowStatusMessage(message, StatusScope::Movie);
        if (std::string(step) == "next frame") SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
        Pump();
        const std::string shown = RegionShortText(ShownRegionStats());
        EXPECT_EQ(StatusPart(kRegionPart, false), shown);
        EXPECT_EQ(StatusPart(kRegionPart, true), StatusRegionText());
        EXPECT_EQ(StatusRegionText(), RegionStatusText(PixelRect{4, 5, 16, 13}, ShownRegionStats()));
        RECT part = {}, bar = {};
        SendMessageA(StatusBar, SB_GETRECT, kRegionPart, reinterpret_cast<LPARAM>(&part));
        GetClientRect(StatusBar, &bar);
        EXPECT_GE(part.right - part.left, StatusTextWidth(shown)) << "the statistics are cut off";
        EXPECT_LE(part.right, bar.right);
        EXPECT_EQ(StatusPart(1, true), StatusPart(1, false));
    }
    EXPECT_EQ(StatusPart(1, false), message);
    SendMessageA(MainWindow, WM_COMMAND, cmd::ClearShapes, 0);
    EXPECT_EQ(parts(), kStatusParts);
}

// Save as CSV and Copy are greyed while no line is drawn, and the window
// says how to draw one.
TEST_F(AnalysisTest, LineProfileButtonsWaitForALine) {
    SendMessageA(MainWindow, WM_COMMAND, cmd::LineProfile, 0);
    ASSERT_NE(ProfileWindow, nullptr);
    const auto enabled = [](int id) { return IsWindowEnabled(GetDlgItem(ProfileWindow, id)) != FALSE; };
    char info[256] = {};
    for (bool line : {false, true, false}) {
        SCOPED_TRACE(line ? "a line" : "no line");
        if (line)
            Drag(2, 20, 30, 20, MK_SHIFT | MK_CONTROL);
        else
            SendMessageA(MainWindow, WM_COMMAND, cmd::ClearShapes, 0);
        Pump();
        EXPECT_EQ(enabled(IDC_PROFILE_SAVE), line);
        EXPECT_EQ(enabled(IDC_PROFILE_COPY), line);
        GetDlgItemTextA(ProfileWindow, IDC_PROFILE_INFO, info, sizeof info);
        EXPECT_EQ(std::string(info).rfind("Draw a line on the image", 0) == 0, !line) << info;
    }
    DestroyWindow(ProfileWindow);
}

TEST_F(AnalysisTest, LineProfileWindowFollowsTheFrame) {
    Drag(2, 20, 30, 20, MK_SHIFT | MK_CONTROL);
    SendMessageA(MainWindow, WM_COMMAND, cmd::LineProfile, 0);
    ASSERT_NE(ProfileWindow, nullptr);
    Pump();
    auto expectFrame = [&](uint32_t frame) {
        const std::vector<ProfileSample>& p = ShownProfile();
        ASSERT_EQ(p.size(), 29u);
        EXPECT_EQ(ShownProfileFrame(), static_cast<int>(frame));
        for (uint32_t k = 0; k < p.size(); ++k) {
            EXPECT_EQ(p[k].x, 2 + k);
            EXPECT_EQ(p[k].value, Sample(frame, 2 + k, 20)) << "point " << k;
        }
    };
    expectFrame(0);
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    Pump();
    expectFrame(1);
    // The line moved: the profile follows.
    Drag(2, 20, 2, 25, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(ShownProfile().size(), 6u);

    const std::string path = dir_ + "profile.csv";
    ASSERT_TRUE(SaveProfileCsv(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, ProfileCsv(ShownProfile()));
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "position,x,y,value");
    in.close();
    DeleteFileA(path.c_str());
    // Esc in the window closes it.
    PressEscape(ProfileWindow, AnalysisWindowMessage);
    EXPECT_EQ(ProfileWindow, nullptr);
}

TEST_F(AnalysisTest, TraceFillsFollowsGoesToAClickedFrameAndSavesItsCsv) {
    const PixelRect r{4, 5, 6, 3};
    Drag(4, 5, 9, 7, MK_SHIFT);
    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    ASSERT_TRUE(WaitForTrace());
    const std::vector<TracePoint>& points = TracePoints();
    ASSERT_EQ(points.size(), kFrames);
    EXPECT_EQ(TraceUnreadable(), 0u);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const Expected e = Count(i, r);
        EXPECT_EQ(points[i].frame, i);
        EXPECT_DOUBLE_EQ(points[i].time, -0.01 + i * 0.001);
        EXPECT_EQ(points[i].stats.pixels, e.pixels);
        EXPECT_NEAR(points[i].stats.mean, e.mean, 1e-9);
        EXPECT_EQ(points[i].stats.min, e.min);
        EXPECT_EQ(points[i].stats.max, e.max);
    }

    // The marker follows stepping.
    EXPECT_EQ(TraceMarkerFrame(), 0);
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    Pump();
    EXPECT_EQ(TraceMarkerFrame(), 1);

    // A click on the plot shows the frame under it: frames are evenly
    // spread over the plot's width.
    const RECT area = TracePlotArea();
    const int width = area.right - area.left;
    const int target = 40;
    const int x = area.left + static_cast<int>(std::lround(target * (width - 1.0) / (kFrames - 1)));
    const LPARAM at = MAKELPARAM(x, (area.top + area.bottom) / 2);
    SendMessageA(TraceWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(TraceWindow, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_EQ(TheViewer->CurFrame, target);
    EXPECT_EQ(TraceMarkerFrame(), target);

    // The saved CSV is the trace's CSV text, as the core writes it for the
    // same movie and region.
    std::string saved;
    ASSERT_TRUE(SavedTraceCsv(saved));
    const QmvMovie& movie = TheViewer->Movie();
    std::vector<TracePoint> direct;
    TraceRequest request;
    request.region = r;
    request.jobs = 1;
    CancelToken never;
    TraceSink sink;
    sink.point = [&](const TracePoint& p) { direct.push_back(p); };
    ASSERT_TRUE(RunTrace(movie, request, never, sink).ran);
    EXPECT_EQ(saved, TraceCsv(direct));
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "frame,time_s,pixels,mean,std,min,max,error");

    // A range of frames set in the window.
    SetDlgItemInt(TraceWindow, IDC_TRACE_FROM, 10, FALSE);
    SetDlgItemInt(TraceWindow, IDC_TRACE_TO, 19, FALSE);
    SendMessageA(TraceWindow, WM_COMMAND, IDC_TRACE_COMPUTE, 0);
    ASSERT_TRUE(WaitForTrace());
    ASSERT_EQ(TracePoints().size(), 10u);
    EXPECT_EQ(TracePoints().front().frame, 10u);
    EXPECT_EQ(TracePoints().back().frame, 19u);
}

// Frames that cannot be read (their data gone from the file after the
// movie was opened) are left out of the plot and named under it, the first
// few with the viewer's reason; the CSV has their lines with the reason.
TEST_F(AnalysisTest, UnreadableFramesAreNamedNotPlotted) {
    Drag(0, 0, 3, 3, MK_SHIFT);
    const std::string copy = dir_ + "short.qmv";
    ASSERT_TRUE(CopyFileA(moviePath_.c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(OpenMoviePath(copy.c_str()));
    TheViewer->StopAndWait();
    // The file loses its last 5 frames after it was opened.
    const uint64_t recordBytes = 12 + uint64_t{kWidth} * kHeight * 2;
    HANDLE file = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    LARGE_INTEGER cut;
    cut.QuadPart = size.QuadPart - 5 * static_cast<LONGLONG>(recordBytes);
    ASSERT_TRUE(SetFilePointerEx(file, cut, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_TRUE(WaitForTrace());
    EXPECT_EQ(TracePoints().size(), kFrames - 5);
    EXPECT_EQ(TraceUnreadable(), 5u);
    for (const TracePoint& p : TracePoints()) EXPECT_LT(p.frame, kFrames - 5);
    // The reason is the viewer's for such a frame.
    const std::string reason = "the movie's file has been cut short since it was opened";
    TheViewer->GoToFrame(kFrames - 1);
    EXPECT_EQ(TheViewer->LastReadFault(), reason);
    char text[256] = {};
    GetDlgItemTextA(TraceWindow, IDC_TRACE_UNREADABLE, text, sizeof text);
    EXPECT_EQ(std::string(text), "5 frames could not be read: 55, 56, 57 (" + reason + ") and 2 more");
    ASSERT_EQ(TraceFailures().size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(TraceFailures()[i].frame, kFrames - 5 + i);
        EXPECT_DOUBLE_EQ(TraceFailures()[i].time, -0.01 + (kFrames - 5 + i) * 0.001);
        EXPECT_EQ(TraceFailures()[i].reason, reason);
    }

    // The CSV: every frame in order, the unreadable ones with their reason.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(TraceWindow, IDC_TRACE_SAVE)));
    std::string saved;
    ASSERT_TRUE(SavedTraceCsv(saved));
    EXPECT_EQ(saved, TraceCsv(TracePoints(), TraceFailures()));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), static_cast<ptrdiff_t>(kFrames + 1));
    const std::string last = "59," + NumberText(-0.01 + 59 * 0.001) + ",,,,,," + reason + "\n";
    EXPECT_EQ(saved.substr(saved.size() - last.size()), last);
}

// Waits, dispatching nothing, until a message of the running trace waits
// in the trace window's queue (at most 20 s): frames have come in, or it
// ended.
bool WaitForQueuedTraceMessage() {
    const DWORD start = GetTickCount();
    MSG message;
    while (!PeekMessageA(&message, TraceWindow, kTraceChangedMessage, kTraceChangedMessage, PM_NOREMOVE)) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= 20000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000 - spent, QS_POSTMESSAGE);
    }
    return true;
}

// Another movie while messages of a trace of the movie before still wait
// in the queue: they arrive after the window was cleared for the new movie
// and must bring nothing back. The plot stays empty, over the new movie's
// frames and times, under the plain title.
TEST_F(AnalysisTest, AnotherMovieLeavesNothingOfTheTraceBefore) {
    std::vector<qmvwriter::Frame> records;
    for (uint32_t i = 0; i < 25; ++i) records.push_back({2.0 + i * 0.5, qmvwriter::RawPayload(FrameSamples(i), 12)});
    const std::string other =
        Write("other.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(kWidth, kHeight, 12), records));
    Drag(0, 0, 3, 3, MK_SHIFT);
    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    ASSERT_EQ(TraceTimeAxis().Last(), static_cast<int32_t>(kFrames - 1));
    // Frames have come in; the trace's word of them waits in the queue.
    ASSERT_TRUE(WaitForQueuedTraceMessage());
    // The other movie stops the trace (nothing here dispatches the queue)...
    ASSERT_TRUE(OpenMoviePath(other.c_str()));
    TheViewer->StopAndWait();
    EXPECT_FALSE(TraceRunning());
    // ... and then the trace's messages arrive.
    Pump();
    EXPECT_TRUE(TracePoints().empty());
    EXPECT_TRUE(TraceFailures().empty());
    EXPECT_EQ(TraceTimeAxis().First(), 0);
    EXPECT_EQ(TraceTimeAxis().Last(), 24);
    EXPECT_TRUE(TraceTimeAxis().ByTime());
    EXPECT_EQ(TraceTimeAxis().Full(), (AxisRange{2.0, 14.0}));
    ExpectNoTraceShown("Another movie: Compute traces the region in it.");
    EXPECT_FALSE(SaveTraceCsv((dir_ + "stale.csv").c_str()));

    // Compute traces the new movie.
    SendMessageA(TraceWindow, WM_COMMAND, IDC_TRACE_COMPUTE, 0);
    ASSERT_TRUE(WaitForTrace());
    ASSERT_EQ(TracePoints().size(), 25u);
    EXPECT_EQ(TracePoints().back().time, 14.0);
    char text[256] = {};
    GetWindowTextA(TraceWindow, text, sizeof text);
    EXPECT_STREQ(text, "Time trace of 4 x 4 at 0, 0");
}

// A closed trace window keeps nothing of itself: no points, axis or marker.
// Opened again it starts as the first opening did: the whole movie in its
// fields and on its axis, not zoomed, the marker on the frame shown, no
// points, the plain title.
TEST_F(AnalysisTest, AClosedTraceWindowKeepsNothingAndReopensFresh) {
    Drag(4, 5, 9, 7, MK_SHIFT);
    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    ASSERT_TRUE(WaitForTrace());
    // A range of frames, the axis zoomed in, the marker moved on.
    SetDlgItemInt(TraceWindow, IDC_TRACE_FROM, 10, FALSE);
    SetDlgItemInt(TraceWindow, IDC_TRACE_TO, 39, FALSE);
    SendMessageA(TraceWindow, WM_COMMAND, IDC_TRACE_COMPUTE, 0);
    ASSERT_TRUE(WaitForTrace());
    ASSERT_EQ(TracePoints().size(), 30u);
    const RECT area = TracePlotArea();
    POINT centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ClientToScreen(TraceWindow, &centre);
    SendMessageA(TraceWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), MAKELPARAM(centre.x, centre.y));
    ASSERT_NE(TraceTimeAxis().Shown(), TraceTimeAxis().Full());
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    Pump();
    ASSERT_EQ(TraceMarkerFrame(), 1);

    // Esc closes it.
    PressEscape(TraceWindow, TraceWindowMessage);
    ASSERT_EQ(TraceWindow, nullptr);
    EXPECT_FALSE(TraceRunning());
    EXPECT_TRUE(TracePoints().empty());
    EXPECT_TRUE(TraceFailures().empty());
    EXPECT_EQ(TraceTimeAxis().First(), TraceAxis{}.First());
    EXPECT_EQ(TraceTimeAxis().Last(), TraceAxis{}.Last());
    EXPECT_EQ(TraceMarkerFrame(), -1);
    EXPECT_FALSE(SaveTraceCsv((dir_ + "closed.csv").c_str()));

    // Opened again without a region: nothing to trace yet.
    SendMessageA(MainWindow, WM_COMMAND, cmd::Rewind, 0);
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    SendMessageA(MainWindow, WM_COMMAND, cmd::ClearShapes, 0);
    ASSERT_FALSE(DrawnShapes().Region);
    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    Pump();
    EXPECT_FALSE(TraceRunning());
    EXPECT_TRUE(TracePoints().empty());
    EXPECT_TRUE(TraceFailures().empty());
    EXPECT_EQ(TraceMarkerFrame(), 2);
    EXPECT_EQ(TraceTimeAxis().First(), 0);
    EXPECT_EQ(TraceTimeAxis().Last(), static_cast<int32_t>(kFrames - 1));
    EXPECT_EQ(TraceTimeAxis().Shown(), TraceTimeAxis().Full());
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(TraceWindow, IDC_TRACE_FROM, &ok, FALSE), 0u);
    EXPECT_EQ(GetDlgItemInt(TraceWindow, IDC_TRACE_TO, &ok, FALSE), kFrames - 1);
    ExpectNoTraceShown("Draw a region on the image (Shift+drag), then Compute.");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(TraceWindow, IDC_TRACE_CANCEL)));

    // A region and Compute: the whole movie is traced.
    Drag(0, 0, 3, 3, MK_SHIFT);
    SendMessageA(TraceWindow, WM_COMMAND, IDC_TRACE_COMPUTE, 0);
    ASSERT_TRUE(WaitForTrace());
    ASSERT_EQ(TracePoints().size(), kFrames);
    EXPECT_EQ(TracePoints().front().frame, 0u);
    char text[256] = {};
    GetWindowTextA(TraceWindow, text, sizeof text);
    EXPECT_STREQ(text, "Time trace of 4 x 4 at 0, 0");
}

// The panes the shell would give the trace window: set by a test, read
// through TraceSourcesHook.
std::vector<TraceSource> gPanes;
std::vector<TraceSource> PaneSources() {
    return gPanes;
}

// Sets the hook for one test and takes it away again, whatever happens.
struct PanesHooked {
    PanesHooked() { TraceSourcesHook = PaneSources; }
    ~PanesHooked() {
        TraceSourcesHook = nullptr;
        gPanes.clear();
    }
};

// The points and failures the core gives for `region` in frames `first`
// to `last` (or those listed) of `movie`.
TraceSeries DirectSeries(const QmvMovie& movie, const PixelRect& region, double offset,
                         const std::vector<uint32_t>& frames = {}) {
    TraceSeries series;
    series.offsetSeconds = offset;
    TraceRequest request;
    request.region = region;
    request.frames = frames;
    request.jobs = 1;
    TraceSink sink;
    sink.point = [&](const TracePoint& p) { series.points.push_back(p); };
    sink.failure = [&](const TraceFailure& f) { series.failures.push_back(f); };
    RunTrace(movie, request, CancelToken{}, sink);
    return series;
}

// The first row, from the top, of `picture` inside `area` that holds
// `colour`; -1 when none does.
int RowOfColour(const wintest::ClientPicture& picture, const RECT& area, COLORREF colour) {
    const uint32_t wanted = (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
    for (int y = std::max(0L, area.top); y < std::min<int>(area.bottom, picture.height); ++y)
        for (int x = std::max(0L, area.left); x < std::min<int>(area.right, picture.width); ++x)
            if ((picture.At(x, y) & 0xFFFFFF) == wanted) return y;
    return -1;
}

// Two panes: the movie on screen and one of a third of its frame rate,
// each with a region of its own. One curve per pane, in its colour and
// named in the legend, the other pane's unreadable frames named under the
// plot, a CSV with a block per pane; the frame range of the active pane
// picks the other's frames by time, its offset counted.
TEST_F(AnalysisTest, TwoPanesTraceTwoCurvesOnOneTimeAxis) {
    // Frame i of the second movie is taken when frame 3i of the first is.
    std::vector<qmvwriter::Frame> records;
    for (uint32_t i = 0; i < 20; ++i)
        records.push_back({-0.01 + (3 * i) * 0.001, qmvwriter::RawPayload(FrameSamples(2 * i), 12)});
    const std::string otherPath =
        Write("third.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(kWidth, kHeight, 12), records));
    const SharedMovie other = LoadMovie(otherPath.c_str());
    ASSERT_TRUE(other && other->FrameCount() == 20);
    // Its last two frames gone from the file since it was opened.
    const uint64_t recordBytes = 12 + uint64_t{kWidth} * kHeight * 2;
    HANDLE file = CreateFileA(otherPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    LARGE_INTEGER cut;
    cut.QuadPart = size.QuadPart - 2 * static_cast<LONGLONG>(recordBytes);
    ASSERT_TRUE(SetFilePointerEx(file, cut, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    const PixelRect shown{4, 5, 6, 3}, beside{10, 10, 8, 8};
    const PanesHooked hooked;
    gPanes = {{TheViewer->SharedMovieShown(), shown, "shot 1, camera A", 0},
              {other, beside, "shot 2, camera B", 0}};
    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    ASSERT_TRUE(WaitForTrace());
    ASSERT_EQ(TraceCurveCount(), 2u);
    EXPECT_EQ(TraceCurvePoints(0).size(), kFrames);
    EXPECT_EQ(TraceCurvePoints(1).size(), 18u);
    EXPECT_EQ(TraceCurveFailures(1).size(), 2u);
    EXPECT_EQ(&TracePoints(), &TraceCurvePoints(0));
    for (uint32_t i = 0; i < kFrames; ++i) EXPECT_NEAR(TracePoints()[i].stats.mean, Count(i, shown).mean, 1e-9);
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_NEAR(TraceCurvePoints(1)[i].stats.mean, Count(2 * i, beside).mean, 1e-9) << "frame " << i;
    char text[512] = {};
    GetDlgItemTextA(TraceWindow, IDC_TRACE_STATUS, text, sizeof text);
    EXPECT_STREQ(text, "80 of 80 frames");
    GetDlgItemTextA(TraceWindow, IDC_TRACE_UNREADABLE, text, sizeof text);
    EXPECT_STREQ(text, "shot 2, camera B: 2 frames could not be read: 18, 19 (the movie's file has been cut short "
                       "since it was opened)");
    GetWindowTextA(TraceWindow, text, sizeof text);
    EXPECT_STREQ(text, "Time trace of 6 x 3 at 4, 5");

    // The legend names both curves, each beside its colour, in the plot's
    // top right corner.
    EXPECT_EQ(TraceLegend(), (std::vector<std::string>{"shot 1, camera A", "shot 2, camera B"}));
    EXPECT_NE(TraceCurveColour(0), TraceCurveColour(1));
    const RECT legend = TraceLegendArea();
    const RECT plot = TracePlotArea();
    ASSERT_FALSE(IsRectEmpty(&legend));
    EXPECT_EQ(legend.top > plot.top && legend.right < plot.right && legend.left > (plot.left + plot.right) / 2, true);
    UpdateWindow(TraceWindow);
    const wintest::ClientPicture picture = wintest::CaptureClient(TraceWindow);
    const int first = RowOfColour(picture, legend, TraceCurveColour(0));
    const int second = RowOfColour(picture, legend, TraceCurveColour(1));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);

    // The CSV: a block per pane, a line per time; the second's times are
    // those of every third frame of the first.
    std::string saved;
    ASSERT_TRUE(SavedTraceCsv(saved));
    EXPECT_EQ(saved.substr(0, saved.find('\n')),
              "axis_s,p1_frame,p1_time_s,p1_pixels,p1_mean,p1_std,p1_min,p1_max,p1_error,"
              "p2_frame,p2_time_s,p2_pixels,p2_mean,p2_std,p2_min,p2_max,p2_error");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), static_cast<ptrdiff_t>(kFrames + 1));
    EXPECT_EQ(saved, MergedTraceCsv({DirectSeries(TheViewer->Movie(), shown, 0), DirectSeries(*other, beside, 0)}));

    // Frames 10 to 19 of the active pane, the other half a millisecond
    // later on the axis: its frames 4 to 6 fall in that time.
    gPanes[1].offsetSeconds = 0.0005;
    SetDlgItemInt(TraceWindow, IDC_TRACE_FROM, 10, FALSE);
    SetDlgItemInt(TraceWindow, IDC_TRACE_TO, 19, FALSE);
    SendMessageA(TraceWindow, WM_COMMAND, IDC_TRACE_COMPUTE, 0);
    ASSERT_TRUE(WaitForTrace());
    ASSERT_EQ(TraceCurvePoints(0).size(), 10u);
    ASSERT_EQ(TraceCurvePoints(1).size(), 3u);
    EXPECT_EQ(TraceCurvePoints(1).front().frame, 4u);
    EXPECT_EQ(TraceCurvePoints(1).back().frame, 6u);
    EXPECT_TRUE(TraceCurveFailures(1).empty());
    EXPECT_EQ(TraceTimeAxis().Full(), (AxisRange{-0.01 + 10 * 0.001, -0.01 + 19 * 0.001}));
    ASSERT_TRUE(SavedTraceCsv(saved));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 14);
    TraceSeries firstSeries = DirectSeries(TheViewer->Movie(), shown, 0);
    firstSeries.points = {firstSeries.points.begin() + 10, firstSeries.points.begin() + 20};
    EXPECT_EQ(saved, MergedTraceCsv({firstSeries, DirectSeries(*other, beside, 0.0005, {4, 5, 6})}));
    // The marker stands at the active pane's frame.
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    Pump();
    EXPECT_EQ(TraceMarkerFrame(), 1);

    // One pane with a region: one curve, no legend, the one-movie CSV.
    gPanes.pop_back();
    SendMessageA(TraceWindow, WM_COMMAND, IDC_TRACE_COMPUTE, 0);
    ASSERT_TRUE(WaitForTrace());
    EXPECT_EQ(TraceCurveCount(), 1u);
    EXPECT_EQ(TracePoints().size(), 10u);
    EXPECT_TRUE(TraceLegend().empty());
    const RECT none = TraceLegendArea();
    EXPECT_TRUE(IsRectEmpty(&none));
    ASSERT_TRUE(SavedTraceCsv(saved));
    EXPECT_EQ(saved, TraceCsv(firstSeries.points));
}

// A long trace: JPEG-2000 frames, closed or its movie replaced while it
// runs. Nothing waits long, and no worker stays behind.
TEST_F(AnalysisTest, ClosingOrAnotherMovieStopsARunningTrace) {
    constexpr uint16_t kSide = 256;
    std::vector<uint16_t> samples(size_t{kSide} * kSide);
    for (size_t j = 0; j < samples.size(); ++j) samples[j] = static_cast<uint16_t>((j * 2654435761u) >> 20);
    const qmvwriter::Bytes payload = qmvwriter::EncodeJpeg2000(samples, kSide, kSide, 12, {.jp2File = false});
    ASSERT_FALSE(payload.empty());
    std::vector<qmvwriter::Frame> records;
    for (uint32_t i = 0; i < 1500; ++i) records.push_back({i * 1e-4, payload});
    const std::string slow =
        Write("slow.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(kSide, kSide, 12, "JPC"), records));
    ASSERT_TRUE(OpenMoviePath(slow.c_str()));
    TheViewer->StopAndWait();
    SendMessageA(MainWindow, WM_COMMAND, cmd::Rewind, 0);  // a frame on screen, whenever playback stopped
    ASSERT_EQ(TheViewer->CurFrame, 0);
    Pump(200);
    Drag(0, 0, 200, 200, MK_SHIFT);
    const int threadsBefore = ThreadsOfThisProcess();

    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    EXPECT_TRUE(TraceRunning());
    Pump(100);
    ASSERT_TRUE(TraceRunning()) << "the trace ended too soon to be interrupted";
    const DWORD start = GetTickCount();
    DestroyWindow(TraceWindow);
    EXPECT_EQ(TraceWindow, nullptr);
    EXPECT_FALSE(TraceRunning());
    EXPECT_LT(GetTickCount() - start, 5000u);
    Pump(200);
    EXPECT_LE(ThreadsOfThisProcess(), threadsBefore);  // no worker of the trace stays

    // Another movie while a trace runs: it stops and its points go.
    SendMessageA(MainWindow, WM_COMMAND, cmd::TimeTrace, 0);
    ASSERT_NE(TraceWindow, nullptr);
    Pump(100);
    ASSERT_TRUE(TraceRunning());
    ASSERT_TRUE(OpenMoviePath(moviePath_.c_str()));
    EXPECT_FALSE(TraceRunning());
    EXPECT_TRUE(TracePoints().empty());
}

}  // namespace
