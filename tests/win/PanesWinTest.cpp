// Movies side by side: panes opened from the command line, beside the one
// on screen and by dropping files; the active pane and what follows it by
// time, checked in the viewers and on the screen; closing a pane.
// The analysis core's headers before the system's.
#include "analysis/AnalysisCore_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "analysis/AnalysisTools_win.h"
#include "analysis/TraceWindow_win.h"
#include "base/Settings.h"
#include "base/TimeOffsets.h"
#include "dialogs/TimeOffsetDialog_win.h"
#include "base/UserMessage.h"
#include "display/AppWindows_win.h"
#include "display/Bars_win.h"
#include "display/ImageView_win.h"
#include "imaging/BitmapInfo.h"
#include "playback/MovieViewer.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/Panes_win.h"

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) {
    g_messages.push_back(text);
}

std::string TextOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string StatusText(int part) {
    char text[256] = {};
    SendMessageA(StatusBar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

MovieViewer& ViewerOfPane(int index) {
    MovieViewer* viewer = ViewerOfView(PaneView(index));
    EXPECT_NE(viewer, nullptr);
    return *viewer;
}

// The colour the screen shows at client point (x, y) of a pane's view.
COLORREF ScreenColour(HWND view, int x, int y) {
    HDC dc = GetDC(view);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(view, dc);
    return colour;
}

// The colour the palette gives the display value of the view's shown frame
// at image pixel (0, 0).
COLORREF ShownColour(const MovieViewer& viewer) {
    const uint32_t stride = MappedStrideFor(static_cast<uint32_t>(viewer.ImageWidth));
    // Stored bottom row first.
    const uint8_t value = viewer.Mapped[viewer.Shown][stride * static_cast<uint32_t>(viewer.ImageHeight - 1)];
    const uint8_t* entry = MappedInfo.colours + 4 * value;  // the grey palette: equal for every pane
    return RGB(entry[2], entry[1], entry[0]);
}

class PanesTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        g_messages.clear();
        previous_ = SetMessageSink(Collect);
        CommandLineFile[0] = '\0';
        CommandLineBeside.clear();
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
    }
    void TearDown() override {
        if (MainWindow) wintest::CloseMainWindow();
        CommandLineBeside.clear();
        wintest::UnregisterViewerClasses();
        SetMessageSink(previous_);
        ScratchTest::TearDown();
    }

    // A raw 12-bit movie of 64 x 48 pixels: frame i holds samples of
    // base + step * i and is taken at start + i * interval seconds.
    std::string Movie(const char* name, uint32_t frames, int32_t shot, double start, double interval, uint16_t base,
                      uint16_t step, const char* camera = "") {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back({start + i * interval,
                               qmvwriter::RawPayload(std::vector<uint16_t>(64 * 48, static_cast<uint16_t>(base + step * i)),
                                                     12)});
        QmvHeader h = qmvwriter::MakeHeader(64, 48, 12);
        h.Shot = shot;
        std::strncpy(h.Camera, camera, sizeof h.Camera - 1);
        return Write(name, qmvwriter::BuildMovie(h, records));
    }

    // Starts with `first` and the movies beside it, and stops playback.
    void Start(const std::string& first, const std::vector<std::string>& beside) {
        CommandLineBeside = beside;
        wintest::StartMainWindow(first, 900, 600);
        ASSERT_NE(TheViewer, nullptr);
        TheViewer->StopAndWait();
        wintest::Pump(50, true);
    }

    // Files dropped at client point `at` of the main window.
    void Drop(const std::vector<std::string>& files, POINT at) {
        wintest::DropFiles(files, at);
        wintest::Pump(50, true);
    }

    // A point inside pane `index`'s view, in the main window's client area.
    POINT InsidePane(int index) {
        RECT r;
        GetWindowRect(PaneView(index), &r);
        MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&r), 2);
        return {r.left + 5, r.top + 5};
    }

    MessageSink previous_ = nullptr;
};

// Two cameras of one shot, one three times as fast: stepping the first
// shows on the second its frame nearest in time, in the viewer, in its label
// and on the screen.
TEST_F(PanesTest, CommandLineMoviesSideBySideStepByTime) {
    const std::string slow = Movie("slow.qmv", 10, 40123, 0.0, 0.003, 100, 300, "Slow camera");
    const std::string fast = Movie("fast.qmv", 30, 40123, 0.0, 0.001, 200, 100, "Fast camera");
    Start(slow, {fast});
    ASSERT_EQ(PaneCount(), 2);
    EXPECT_EQ(ActivePaneIndex(), 0);
    EXPECT_TRUE(StepByTimeOn());
    EXPECT_EQ(TextOf(MainWindow), "DAZuzer - " + slow);
    EXPECT_EQ(std::string(ViewerSettings.ImageFile), slow);
    EXPECT_EQ(TheViewer, &ViewerOfPane(0));
    EXPECT_EQ(ViewerOfPane(1).Movie().Path, fast);

    // Side by side, each with a label above it.
    RECT left, right;
    GetWindowRect(PaneView(0), &left);
    GetWindowRect(PaneView(1), &right);
    EXPECT_LT(left.right, right.left + 1);
    EXPECT_EQ(left.top, right.top);
    EXPECT_TRUE(IsWindowVisible(PaneLabel(0)));
    EXPECT_TRUE(IsWindowVisible(PaneLabel(1)));

    wintest::RunCommand(cmd::Rewind);
    for (const int frame : {1, 2, 3}) {
        wintest::RunCommand(cmd::NextFrame);
        EXPECT_EQ(TheViewer->CurFrame, frame);
        MovieViewer& follower = ViewerOfPane(1);
        EXPECT_EQ(follower.CurFrame, 3 * frame);
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(follower.Raw[follower.Shown])[0], 200 + 100 * 3 * frame);
        char expected[64];
        std::snprintf(expected, sizeof expected, "frame %04d", 3 * frame);
        EXPECT_NE(TextOf(PaneLabel(1)).find(expected), std::string::npos) << TextOf(PaneLabel(1));
        EXPECT_EQ(TextOf(PaneLabel(1)).rfind("Shot 40123 | Fast camera | ", 0), 0u) << TextOf(PaneLabel(1));
        // On the screen: each pane paints its own frame.
        UpdateWindow(PaneView(1));
        EXPECT_EQ(ScreenColour(PaneView(1), follower.ImageLeft, 0), ShownColour(follower));
        EXPECT_EQ(ScreenColour(PaneView(0), TheViewer->ImageLeft, 0), ShownColour(*TheViewer));
        EXPECT_NE(ShownColour(follower), ShownColour(*TheViewer));
    }
    // The go-to frame lands the follower too; the status bar is the active
    // pane's.
    TheViewer->GoToFrame(9);
    wintest::Pump(50, true);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 27);
    EXPECT_EQ(StatusText(2), " 0009");

    // Step by time off: the follower stays where it is.
    wintest::RunCommand(cmd::StepByTime);
    EXPECT_FALSE(StepByTimeOn());
    wintest::RunCommand(cmd::Rewind);
    EXPECT_EQ(TheViewer->CurFrame, 0);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 27);
    wintest::RunCommand(cmd::StepByTime);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 0);

    // An offset of -2 ms on the fast camera: its frame 2 now lies at 0.
    ASSERT_TRUE(TimeOffsets.Set(fast, -2000));
    ASSERT_NE(TimeOffsetChangedHook, nullptr);
    TimeOffsetChangedHook();
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 2);
    wintest::RunCommand(cmd::NextFrame);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 5);
    TimeOffsets.Set(fast, 0);
}

// A press in the other pane puts it on screen: its movie in the title,
// the status bar and every command; closing it leaves the single view.
TEST_F(PanesTest, PressActivatesAndClosePaneLeavesOneView) {
    const std::string a = Movie("a.qmv", 5, 11, 0.0, 0.01, 0, 10);
    const std::string b = Movie("b.qmv", 5, 22, 0.0, 0.01, 500, 10);
    Start(a, {b});
    ASSERT_EQ(PaneCount(), 2);
    ViewerSettings.ImageMax = 3000;  // pane a's window
    SendMessageA(PaneView(1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(PaneView(1), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    wintest::Pump(50, true);
    EXPECT_EQ(ActivePaneIndex(), 1);
    EXPECT_EQ(TheViewer, &ViewerOfPane(1));
    EXPECT_EQ(ImageView, PaneView(1));
    EXPECT_EQ(TextOf(MainWindow), "DAZuzer - " + b);
    EXPECT_EQ(StatusText(0), " Shot 22");
    EXPECT_NE(ViewerSettings.ImageMax, 3000);  // b's own window
    wintest::RunCommand(cmd::NextFrame);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 1);
    EXPECT_EQ(ViewerOfPane(0).CurFrame, 1);  // follows by time
    ActivatePane(0);
    EXPECT_EQ(ViewerSettings.ImageMax, 3000);  // a's came back with it

    wintest::RunCommand(cmd::ClosePane);
    EXPECT_EQ(PaneCount(), 1);
    EXPECT_EQ(ActivePaneIndex(), 0);
    EXPECT_EQ(TextOf(MainWindow), "DAZuzer - " + b);
    EXPECT_EQ(StatusText(0), " Shot 22");
    EXPECT_FALSE(IsWindowVisible(PaneLabel(0)));
    // The single view fills the view area again, as it always did.
    RECT client, view;
    GetClientRect(MainWindow, &client);
    GetClientRect(ImageView, &view);
    EXPECT_EQ(view.right, client.right - 10);
    wintest::RunCommand(cmd::ClosePane);  // the last pane stays
    EXPECT_EQ(PaneCount(), 1);
}

// A movie dropped on a pane replaces that pane's movie; several dropped
// open side by side; one that cannot be opened leaves the panes as they
// were, with the loader's message; a fifth movie is refused.
TEST_F(PanesTest, DroppedMoviesReplaceAPaneOrOpenBeside) {
    const std::string a = Movie("a.qmv", 3, 1, 0.0, 0.01, 0, 10);
    const std::string b = Movie("b.qmv", 3, 2, 0.0, 0.01, 0, 10);
    const std::string c = Movie("c.qmv", 3, 3, 0.0, 0.01, 0, 10);
    const std::string d = Movie("d.qmv", 3, 4, 0.0, 0.01, 0, 10);
    const std::string e = Movie("e.qmv", 3, 5, 0.0, 0.01, 0, 10);
    const std::string notes = Write("notes.txt", qmvwriter::Bytes(40, 'n'));
    Start(a, {b});
    Drop({c}, InsidePane(1));
    ASSERT_EQ(PaneCount(), 2);
    EXPECT_EQ(ActivePaneIndex(), 1);
    EXPECT_EQ(ViewerOfPane(1).Movie().Path, c);
    EXPECT_EQ(ViewerOfPane(0).Movie().Path, a);

    Drop({b, d}, InsidePane(0));
    ASSERT_EQ(PaneCount(), 3);
    EXPECT_EQ(ViewerOfPane(0).Movie().Path, b);
    EXPECT_EQ(ViewerOfPane(1).Movie().Path, c);
    EXPECT_EQ(ViewerOfPane(2).Movie().Path, d);
    EXPECT_EQ(ActivePaneIndex(), 0);  // the first dropped stays active

    g_messages.clear();
    EXPECT_FALSE(OpenBeside(notes.c_str()));
    EXPECT_EQ(PaneCount(), 3);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"'" + notes + "' is not an QMV file"}));
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(TextOf(MainWindow), "DAZuzer - " + b);

    EXPECT_TRUE(OpenBeside(e.c_str()));
    EXPECT_EQ(PaneCount(), 4);
    EXPECT_FALSE(OpenBeside(a.c_str()));
    EXPECT_EQ(PaneCount(), 4);
    // Two by two.
    RECT first, third;
    GetWindowRect(PaneView(0), &first);
    GetWindowRect(PaneView(2), &third);
    EXPECT_EQ(first.left, third.left);
    EXPECT_LT(first.bottom, third.top);
}

// A camera whose frames start later: while the active pane shows a time
// before its first frame by more than one interval, its label says so.
TEST_F(PanesTest, LabelSaysWhenTheTimeLiesOutsideTheFrames) {
    const std::string early = Movie("early.qmv", 10, 7, 0.0, 0.01, 0, 10);
    const std::string late = Movie("late.qmv", 3, 7, 0.05, 0.01, 0, 10);
    Start(early, {late});
    wintest::RunCommand(cmd::Rewind);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 0);
    EXPECT_NE(TextOf(PaneLabel(1)).find("| before its first frame"), std::string::npos) << TextOf(PaneLabel(1));
    TheViewer->GoToFrame(5);
    wintest::Pump(50, true);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 0);
    EXPECT_EQ(TextOf(PaneLabel(1)).find("before"), std::string::npos) << TextOf(PaneLabel(1));
    TheViewer->GoToFrame(9);
    wintest::Pump(50, true);
    EXPECT_EQ(ViewerOfPane(1).CurFrame, 2);
    EXPECT_NE(TextOf(PaneLabel(1)).find("| after its last frame"), std::string::npos) << TextOf(PaneLabel(1));
}

// The active pane's region copied to the other pane: each pane paints its
// own, and the time trace draws a curve per pane, the active one first.
TEST_F(PanesTest, RegionToAllPanesTracesACurvePerPane) {
    const std::string a = Movie("a.qmv", 12, 1, 0.0, 0.003, 100, 10, "A");
    const std::string b = Movie("b.qmv", 36, 2, 0.0, 0.001, 400, 5, "B");
    Start(a, {b});
    ImageShapes shapes;
    shapes.Region = PixelRect{4, 5, 10, 8};
    SetDrawnShapes(shapes);
    wintest::RunCommand(cmd::RegionToPanes);
    ActivatePane(1);
    ASSERT_TRUE(DrawnShapes().Region.has_value());
    EXPECT_EQ(*DrawnShapes().Region, *shapes.Region);
    ActivatePane(0);
    EXPECT_EQ(*DrawnShapes().Region, *shapes.Region);

    wintest::RunCommand(cmd::TimeTrace);
    ASSERT_NE(TraceWindow, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([] { return !TraceRunning() && TraceCurveCount() == 2; }, 60000));
    wintest::Pump(50, true);
    EXPECT_EQ(TraceCurvePoints(0).size(), 12u);
    ASSERT_EQ(TraceCurvePoints(1).size(), 36u);
    EXPECT_DOUBLE_EQ(TraceCurvePoints(1)[7].stats.mean, 400 + 5 * 7);
    EXPECT_EQ(TraceLegend(), (std::vector<std::string>{"Shot 1 | A", "Shot 2 | B"}));
    DestroyWindow(TraceWindow);
    wintest::Pump(50, true);
}

// Linked views: the active pane's zoom and scroll go to the panes of its
// frame size, not to others.
TEST_F(PanesTest, LinkedViewsTakeTheActiveScale) {
    const std::string a = Movie("a.qmv", 3, 1, 0.0, 0.01, 0, 10);
    const std::string b = Movie("b.qmv", 3, 2, 0.0, 0.01, 0, 10);
    Start(a, {b});
    wintest::RunCommand(cmd::ActualSize);
    const ViewZoom before = ViewZoomOf(ViewerOfPane(1));
    wintest::RunCommand(cmd::ZoomIn);
    const ViewZoom zoomed = CurrentViewZoom();
    EXPECT_EQ(ViewZoomOf(ViewerOfPane(1)).Zoom, before.Zoom);  // not linked: its own
    wintest::RunCommand(cmd::LinkViews);
    EXPECT_EQ(ViewZoomOf(ViewerOfPane(1)).Zoom, zoomed.Zoom);
    wintest::RunCommand(cmd::ZoomIn);
    EXPECT_EQ(ViewZoomOf(ViewerOfPane(1)).Zoom, CurrentViewZoom().Zoom);
    EXPECT_NE(CurrentViewZoom().Zoom, zoomed.Zoom);
    wintest::RunCommand(cmd::LinkViews);
}

// A follower whose frame cannot be read says why in its label and the
// active pane goes on; a movie of another size, depth and kind beside it is
// normal.
TEST_F(PanesTest, AFollowerThatCannotShowItsFrameSaysWhyAndTheOthersGoOn) {
    std::vector<qmvwriter::Frame> records;
    for (uint16_t i = 0; i < 5; ++i)
        records.push_back({i * 0.01, i == 2 ? qmvwriter::Bytes(300, 0x5A)
                                            : qmvwriter::EncodeJpeg2000(std::vector<uint16_t>(192, i), 16, 12, 8,
                                                                        {.jp2File = false})});
    const std::string damaged =
        Write("damaged.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(16, 12, 8, "JPC"), records));
    const std::string active = Movie("active.qmv", 5, 1, 0.0, 0.01, 0, 10);
    Start(active, {damaged});
    wintest::RunCommand(cmd::Rewind);
    for (int frame = 1; frame <= 3; ++frame) {
        wintest::RunCommand(cmd::NextFrame);
        EXPECT_EQ(TheViewer->CurFrame, frame);
        EXPECT_EQ(ViewerOfPane(1).CurFrame, frame);
        const std::string label = TextOf(PaneLabel(1));
        const bool says = label.find("| frame 2 cannot be shown: the JPEG-2000 data is damaged") != std::string::npos;
        EXPECT_EQ(says, frame == 2) << label;
    }
    EXPECT_EQ(StatusText(2), " 0003");
}

}  // namespace
