// The status bar, the rebar with the tool bar and the two read-outs, made in
// a plain top-level window of the test's own as the main window would make
// them, and checked through the controls' own messages and what they paint.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "qmvtool/HeadlessHost.h"
#include "movie/MovieLoader.h"
#include "display/Bars_win.h"
#include "shell/MainWindow_win.h"
#include "display/StatusText.h"

namespace {

// The tests share one window of this class. Its procedure stands in for the main window's: it
// takes the commands and notifications that the rebar passes up, and lays out the bars when the
// size changes.
constexpr const char* kParentClass = "QMVbarstest";

// What reached the parent window through the rebar.
std::vector<int> g_commands;

// Commands are recorded in arrival order and go no further, so a test can compare the whole list.
// Both bar handles have to be tested on WM_SIZE because the window is created and shown before
// there are any bars, and TearDown sets the handles back to null between tests.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The low word is the command id; the high word holds a notification code and is
            // dropped.
            g_commands.push_back(LOWORD(wParam));
            return 0;
        case WM_NOTIFY:
            SupplyToolTipText(reinterpret_cast<NMHDR*>(lParam));
            return 0;
        case WM_SIZE:
            if (Rebar) SendMessageA(Rebar, WM_SIZE, wParam, lParam);
            if (StatusBar) SetStatusParts(LOWORD(lParam), HIWORD(lParam));
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The classes this test registered itself, to be removed again; the
// read-out classes may already be there as the shell registers them.
std::vector<const char*> g_registered;

// A class that exists already counts as success but is not put in g_registered, so
// TearDownTestSuite leaves it to whoever registered it. The list keeps the name pointer and no
// copy, so the name must live as long as the suite.
bool Register(const WNDCLASSA& c) {
    if (RegisterClassA(&c)) {
        g_registered.push_back(c.lpszClassName);
        return true;
    }
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// AppInstance must be set before this runs, as all three classes are registered under it. The
// first failure stops the chain, and what was registered up to then is still in g_registered for
// removal.
bool RegisterClasses() {
    WNDCLASSA parent = {};
    parent.lpfnWndProc = ParentProc;
    parent.hInstance = AppInstance;
    parent.hCursor = LoadCursor(nullptr, IDC_ARROW);
    parent.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    parent.lpszClassName = kParentClass;
    WNDCLASSA shot = {};
    shot.style = CS_HREDRAW | CS_VREDRAW;
    shot.lpfnWndProc = ShotReadoutProc;
    shot.hInstance = AppInstance;
    shot.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // White matters to the tests: Drawn fills with the same brush before it draws the expected
    // text, and InkRows and White take every other colour for ink.
    shot.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    shot.lpszClassName = kShotReadoutClass;
    // Copied from the shot class so that both read-outs share style, cursor and background; just
    // the procedure and the name differ.
    WNDCLASSA time = shot;
    time.lpfnWndProc = TimeReadoutProc;
    time.lpszClassName = kTimeReadoutClass;
    return Register(parent) && Register(shot) && Register(time);
}

// What is queued now, keys with their characters.
void PumpMessages() {
    wintest::DrainMessages(true);
}

// SB_GETTEXTA takes no buffer size, so the length is asked for first and a text that would not fit
// is never fetched. The low word of the answer is the length without the terminator: 255
// characters still fit into the 256 bytes, 256 do not.
std::string PartText(int part) {
    char text[256] = {};
    const LRESULT length = SendMessageA(StatusBar, SB_GETTEXTLENGTHA, part, 0);
    if (LOWORD(length) >= sizeof text) return "<too long>";
    SendMessageA(StatusBar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

// The client area of `window` as on screen, with the questions the tests
// ask of it.
struct Capture : wintest::ClientPicture {
    explicit Capture(HWND window) : ClientPicture(wintest::CaptureClient(window)) {}

    int Count(const std::function<bool(int r, int g, int b)>& test) const {
        int n = 0;
        // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x0000FF
        // reaches the test as (0, 0, 255). A true result adds one.
        for (uint32_t p : pixels) n += test(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
        return n;
    }
    // Rows holding at least one pixel that is not white.
    int InkRows() const {
        int rows = 0;
        for (int y = 0; y < height; ++y) {
            bool ink = false;
            // The mask drops the top byte, which carries no colour and must not turn a white pixel
            // into ink. Rows are stored one after another, `width` pixels each.
            for (int x = 0; x < width; ++x) ink = ink || (pixels[size_t(y) * width + x] & 0xFFFFFF) != 0xFFFFFF;
            rows += ink;
        }
        return rows;
    }
};

bool White(int r, int g, int b) {
    return r == 255 && g == 255 && b == 255;
}

// Counts SB_SETTEXTA per part on its way into the status bar.
WNDPROC g_statusProc = nullptr;
// Global, since a window procedure has no other place to keep its counts. The test clears it
// before each case.
int g_partWrites[kStatusParts] = {};
// The low byte of wParam is the part; the next byte carries drawing flags and would spoil the
// index if it were left in. The bound keeps other part numbers out of the array. Each message
// still goes on to the control, so the bar behaves as usual while it is being counted.
LRESULT CALLBACK CountingStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SB_SETTEXTA && LOBYTE(wParam) < kStatusParts) ++g_partWrites[LOBYTE(wParam)];
    return CallWindowProcA(g_statusProc, window, message, wParam, lParam);
}

// One parent window for all tests (a top-level window takes seconds to go
// under Wine without a window manager); the bars are made afresh for each
// test and laid out as the main window does.
class BarsWin : public wintest::ScratchTest {
protected:
    // If a class cannot be registered this returns with parent_ still null, and the assertion at
    // the top of SetUp then fails each test instead of letting it run without a window.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&controls);
        AppInstance = GetModuleHandleA(nullptr);
        if (!RegisterClasses()) return;
        parent_ = CreateWindowExA(0, kParentClass, "bars", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1100, 300,
                                  nullptr, nullptr, AppInstance, nullptr);
        ShowWindow(parent_, SW_SHOWNORMAL);
    }
    // The window goes first, because Windows refuses to unregister a class while a window of it
    // exists.
    static void TearDownTestSuite() {
        if (parent_) DestroyWindow(parent_);
        parent_ = nullptr;
        for (const char* name : g_registered) UnregisterClassA(name, AppInstance);
        g_registered.clear();
    }

    // Creates the bars, lays them out and paints them, in that order, so that a test starts with a
    // finished picture and an empty message queue. A failed assertion here skips the test body,
    // but TearDown still runs.
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_NE(parent_, nullptr);
        g_commands.clear();
        ASSERT_EQ(CreateStatusBar(parent_), StatusBar);
        ASSERT_NE(StatusBar, nullptr);
        ASSERT_EQ(CreateRebar(parent_), Rebar);
        ASSERT_NE(Rebar, nullptr);
        ASSERT_NE(ToolBar, nullptr);
        ASSERT_NE(ShotReadout, nullptr);
        ASSERT_NE(TimeReadout, nullptr);
        RECT client;
        GetClientRect(parent_, &client);
        // The parent was sized before these bars existed and gets no WM_SIZE of its own now, so
        // one is sent with the present client size to make ParentProc lay them out.
        SendMessageA(parent_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpMessages();
    }

    // Has to cope with a SetUp that stopped half way, hence the checks on the handles. Clearing
    // them afterwards keeps ParentProc from sending to destroyed windows before the next SetUp,
    // and TheViewer is cleared before the viewer it points to is deleted.
    void TearDown() override {
        if (Rebar) DestroyWindow(Rebar);  // with the tool bar and the read-outs
        if (StatusBar) DestroyWindow(StatusBar);
        PumpMessages();
        StatusBar = Rebar = ToolBar = ShotReadout = TimeReadout = nullptr;
        TheViewer = nullptr;
        viewer_.reset();
        ScratchTest::TearDown();
    }

    // Frames 0 to 10 with the times the read-outs must cope with.
    void LoadTimedMovie() {
        std::vector<qmvwriter::Frame> frames;
        for (int i = 0; i < 11; ++i) frames.push_back({i * 0.001, qmvwriter::RawPayload({1, 2, 3, 4}, 8)});
        // Four exceptions to the even steps of 0.001 s. 0.0125 shows the different number of
        // decimals in the status bar and the read-out, 1500 and the NaN must come out as question
        // marks, and -0.002 must keep its sign even where it rounds to zero.
        frames[7].time = 0.0125;
        frames[8].time = 1500.0;
        frames[9].time = -0.002;
        frames[10].time = std::nan("");
        const std::string path = Write("timed.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(2, 2, 8), frames));
        const SharedMovie movie = LoadMovie(path.c_str());
        ASSERT_EQ(FramesOf(movie), 11u);
        // Shown by a viewer of the test's own, the one on screen while the
        // test runs.
        viewer_ = std::make_unique<MovieViewer>(host_);
        TheViewer = viewer_.get();
        viewer_->SetupMovie(movie);
    }

    // Declared before viewer_, which is built on it: members are destroyed in reverse order, so
    // the host outlives the viewer.
    HeadlessHost host_;
    std::unique_ptr<MovieViewer> viewer_;

    // Repaints `window` now and captures it.
    Capture Painted(HWND window) {
        // RDW_UPDATENOW has WM_PAINT handled before the call returns, so the capture that follows
        // cannot show an older picture.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpMessages();
        return Capture(window);
    }

    // `text` drawn over `window`'s client area as a read-out draws it (its
    // font, `colour`, centred on one line on the white background), captured,
    // and then the read-out's own painting restored.
    Capture Drawn(HWND window, const char* text, COLORREF colour) {
        RECT client;
        GetClientRect(window, &client);
        {
            const WindowDC dc(window);
            FillRect(dc.get(), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // The font is asked of the window each time, because a read-out replaces its font when
            // its height changes. The selection is declared after the device context and so ends
            // before it, and both end before the capture.
            const Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
            SetTextColor(dc.get(), colour);
            DrawTextA(dc.get(), text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        Capture drawn(window);
        // The returned picture is not needed; the call is made for the repaint, so that a later
        // capture of the window does not find the text drawn here.
        Painted(window);
        return drawn;
    }

    // With no rectangle to fill in, the call just tells whether an update region is pending. FALSE
    // keeps it from erasing the background, so asking changes nothing.
    static bool Invalidated(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != 0; }

    static HWND parent_;
};
HWND BarsWin::parent_ = nullptr;

TEST_F(BarsWin, StatusBarPartsShowTheirValues) {
    LoadTimedMovie();
    // A new status bar starts with every part empty, which makes each text found below the work of
    // an update.
    for (int part = 0; part < kStatusParts; ++part) EXPECT_EQ(PartText(part), "") << "part " << part;
    UpdateStatusShot(0);  // shot 0 at the start: nothing to write
    EXPECT_EQ(PartText(0), "");

    // The order of the rows matters, as each builds on the state left by the one before. Shot 0 is
    // written here because 42 came first, while the same call on the new bar wrote nothing. Rows
    // with an empty update look at a second part filled by the row above: frame 7 gives " 0007" in
    // part 2 and " 0.0125" in part 3. The movie has frames 0 to 10, so frame 11 has no time, and
    // -1 stands for no frame.
    struct Case {
        const char* what;
        std::function<void()> update;
        int part;
        const char* text;
    } cases[] = {
        {"shot -123", [] { UpdateStatusShot(-123); }, 0, " Shot z123"},
        {"shot 42", [] { UpdateStatusShot(42); }, 0, " Shot 42"},
        {"shot 0 after 42", [] { UpdateStatusShot(0); }, 0, " Shot 0"},
        {"frame 7", [] { UpdateStatusFrame(7); }, 2, " 0007"},
        {"frame 7", [] {}, 3, " 0.0125"},
        {"frame 8", [] { UpdateStatusFrame(8); }, 3, " ???"},
        {"frame 9", [] { UpdateStatusFrame(9); }, 3, " -0.0020"},
        {"frame 10", [] { UpdateStatusFrame(10); }, 3, " ???"},
        {"frame 10", [] {}, 2, " 0010"},
        {"frame 11, not indexed", [] { UpdateStatusFrame(11); }, 3, " "},
        {"no frame", [] { UpdateStatusFrame(-1); }, 2, " "},
        {"no frame", [] {}, 3, " "},
        {"cursor", [] { UpdateStatusCursor(12, 34); }, 4, "  12, 34"},
        {"cursor outside", [] { UpdateStatusCursor(-1, -1); }, 4, " "},
        {"value", [] { UpdateStatusValue(4095); }, 5, "  4095"},
        {"no value", [] { UpdateStatusValue(-1); }, 5, " "},
    };
    for (const Case& c : cases) {
        c.update();
        EXPECT_EQ(PartText(c.part), c.text) << c.what << ", part " << c.part;
    }
    EXPECT_EQ(PartText(1), "");  // the spacer is never written
}

TEST_F(BarsWin, StatusBarUnchangedValuesSendNothing) {
    LoadTimedMovie();
    // Puts the counting procedure in front of the control's own, which it needs in g_statusProc to
    // pass messages on.
    g_statusProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(StatusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingStatusProc)));
    // Again the order matters: a "same" row repeats the call above it and must cause no write. The
    // two rows after "same cursor" change one coordinate at a time, so that a comparison of just
    // one of them would be noticed.
    struct Case {
        const char* what;
        std::function<void()> update;
        int part;
        int writes;
    } cases[] = {
        {"first frame", [] { UpdateStatusFrame(3); }, 3, 1},
        {"same frame", [] { UpdateStatusFrame(3); }, 3, 0},
        {"other frame", [] { UpdateStatusFrame(4); }, 2, 1},
        {"first cursor", [] { UpdateStatusCursor(5, 6); }, 4, 1},
        {"same cursor", [] { UpdateStatusCursor(5, 6); }, 4, 0},
        {"other row", [] { UpdateStatusCursor(5, 7); }, 4, 1},
        {"other column", [] { UpdateStatusCursor(6, 7); }, 4, 1},
        {"first value", [] { UpdateStatusValue(9); }, 5, 1},
        {"same value", [] { UpdateStatusValue(9); }, 5, 0},
        {"first shot", [] { UpdateStatusShot(77); }, 0, 1},
        {"same shot", [] { UpdateStatusShot(77); }, 0, 0},
    };
    for (const Case& c : cases) {
        std::memset(g_partWrites, 0, sizeof g_partWrites);
        c.update();
        EXPECT_EQ(g_partWrites[c.part], c.writes) << c.what;
        int all = 0;
        for (int n : g_partWrites) all += n;
        // A frame change writes both the number and the time, parts 2 and 3, whichever of them the
        // row names; every other update writes one part. For "first frame" part 3 is written once
        // and the total is 2, for "same frame" both are 0. The total also catches writes to parts
        // the row does not name.
        EXPECT_EQ(all, c.part == 2 || c.part == 3 ? 2 * c.writes : c.writes) << c.what;
    }
    // The control gets its own procedure back before TearDown destroys it.
    SetWindowLongPtrA(StatusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_statusProc));
}

TEST_F(BarsWin, StatusBarPartEdgesFollowTheWidth) {
    int unit = 0;
    {
        const WindowDC dc(StatusBar);
        TEXTMETRICA metrics;
        ASSERT_TRUE(GetTextMetricsA(dc.get(), &metrics));
        // The widest character of the font in the bar's device context is the unit in which the
        // widths below are counted. No font is selected first, so it is the one the context comes
        // with.
        unit = metrics.tmMaxCharWidth;
    }
    ASSERT_GT(unit, 0);
    RECT client;
    GetClientRect(parent_, &client);
    for (int units : {40, 25, 22, 18, 12, 6}) {
        // The extra 3 pixels keep the width from being a whole number of units. With a unit of 10,
        // for example, 40 units give 403.
        const int width = units * unit + 3;
        SetStatusParts(width, client.bottom);
        int parts[kStatusParts + 1] = {};
        // The message returns the number of parts in the bar, which must be exactly kStatusParts;
        // the array has room for one more. The edges are then compared with what StatusPartEdges
        // gives for the same width and unit, so this checks that they reach the control, not the
        // formula itself.
        ASSERT_EQ(SendMessageA(StatusBar, SB_GETPARTS, kStatusParts + 1, reinterpret_cast<LPARAM>(parts)),
                  kStatusParts);
        const std::array<int32_t, kStatusParts> expected = StatusPartEdges(width, unit);
        for (int i = 0; i < kStatusParts; ++i) EXPECT_EQ(parts[i], expected[i]) << "width " << width << ", part " << i;
    }
    // Docked along the bottom of the parent's client area.
    RECT bar;
    GetWindowRect(StatusBar, &bar);
    // A null source window means screen coordinates. The rectangle is converted as two points, to
    // be comparable with the parent's client area.
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.left, 0);
}

TEST_F(BarsWin, RebarHoldsToolBarAndReadouts) {
    ASSERT_EQ(SendMessageA(Rebar, RB_GETBANDCOUNT, 0, 0), 3);
    // The tool bar's band holds all of its buttons, and never less than 576.
    SIZE buttons = {};
    // Gives the size all the buttons and separators need together, from which the least width of
    // the first band is worked out below.
    ASSERT_TRUE(SendMessageA(ToolBar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons)));
    const int count = static_cast<int>(SendMessageA(ToolBar, TB_BUTTONCOUNT, 0, 0));
    RECT window;
    GetWindowRect(parent_, &window);
    // SetWindowPos sends WM_SIZE before it returns, and ParentProc passes it to the rebar, so the
    // tool bar can be measured at once. The wide size comes last and is also the width the window
    // was created with, so later tests find it unchanged.
    for (int width : {734, 1100}) {  // the viewer's first size, and wide
        SetWindowPos(parent_, nullptr, 0, 0, width, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
        RECT last = {}, shown = {};
        ASSERT_TRUE(SendMessageA(ToolBar, TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last)));
        GetClientRect(ToolBar, &shown);
        EXPECT_LE(last.right, shown.right) << "the last button is cut off in a window " << width << " wide";
    }
    // The first band may not become narrower than its buttons: buttons 500 wide would still give
    // 576, buttons 640 wide give 640.
    const struct {
        HWND child;
        UINT minWidth;
    } bands[] = {{ToolBar, static_cast<UINT>(std::max<LONG>(576, buttons.cx))}, {ShotReadout, 120}, {TimeReadout, 120}};
    for (int i = 0; i < 3; ++i) {
        REBARBANDINFOA band = {};
        // The control judges the structure by its size, and this one leaves out the members that
        // came later, so older common controls accept it too. Just the members named in fMask are
        // filled in.
        band.cbSize = REBARBANDINFOA_V6_SIZE;
        band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE;
        ASSERT_TRUE(SendMessageA(Rebar, RB_GETBANDINFOA, i, reinterpret_cast<LPARAM>(&band)));
        EXPECT_EQ(band.hwndChild, bands[i].child) << "band " << i;
        EXPECT_EQ(band.cxMinChild, bands[i].minWidth) << "band " << i;
        EXPECT_EQ(band.cyMinChild, 36u) << "band " << i;
        EXPECT_EQ(band.cyMaxChild, 36u) << "band " << i;
        EXPECT_EQ(band.fStyle & (RBBS_NOGRIPPER | RBBS_VARIABLEHEIGHT), UINT{RBBS_NOGRIPPER | RBBS_VARIABLEHEIGHT});
    }
    EXPECT_EQ(GetDlgCtrlID(ToolBar), kToolBarId);
    EXPECT_EQ(GetDlgCtrlID(StatusBar), kStatusBarId);
}

TEST_F(BarsWin, ToolBarButtonsFollowTheTable) {
    // Image (width for a separator) and command of each position.
    const struct {
        int image, command;
    } table[] = {
        {2, 102}, {10, 0},   {0, 105},  {10, 0},   {3, 103},  {4, 104},  {10, 0},  {12, 106},
        {10, 0},  {5, 107},  {6, 108},  {10, 0},   {7, 109},  {8, 110},  {9, 111}, {10, 112},
        {10, 0},  {13, 113}, {15, 115}, {17, 117}, {16, 116}, {18, 118}, {10, 0},  {19, 119},
        // The analysis tools, one of which stays pressed: the pointer at first.
        {10, 0},  {20, 370}, {21, 371}, {22, 372},
    };
    ASSERT_EQ(SendMessageA(ToolBar, TB_BUTTONCOUNT, 0, 0), 28);
    for (int i = 0; i < 28; ++i) {
        TBBUTTON button = {};
        ASSERT_TRUE(SendMessageA(ToolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        const bool separator = table[i].command == 0;
        const bool tool = table[i].command >= 370;
        EXPECT_EQ(button.iBitmap, table[i].image) << "position " << i;
        EXPECT_EQ(button.idCommand, table[i].command) << "position " << i;
        EXPECT_EQ(button.fsStyle, separator ? BTNS_SEP : tool ? BTNS_CHECKGROUP : BTNS_BUTTON) << "position " << i;
        // Compared for equality, so any further state bit on a new button fails too. Command 370
        // is the one button that starts pressed.
        EXPECT_EQ(button.fsState, table[i].command == 370 ? TBSTATE_ENABLED | TBSTATE_CHECKED : TBSTATE_ENABLED)
            << "position " << i;
    }
    // The 24 pictures of bitmap 700.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(ToolBar, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 24);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 24);
    EXPECT_EQ(cy, 24);
}

TEST_F(BarsWin, ToolBarBitmapResource) {
    // Loaded from the resources of the module itself, so the test program must carry them. The
    // width of 576 is 24 pictures of 24 pixels, as many as the image list must hold. The bitmap is
    // not a shared one and has to be deleted here.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(AppInstance, MAKEINTRESOURCEA(700), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 576);
    EXPECT_EQ(info.bmHeight, 24);
    DeleteObject(bitmap);
}

TEST_F(BarsWin, PlayButtonsFollowThePlayState) {
    // Buttons are looked up by command id and not by position, so these helpers do not depend on
    // the order of the bar.
    auto image = [](int command) {
        TBBUTTONINFOA info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_IMAGE;
        SendMessageA(ToolBar, TB_GETBUTTONINFOA, command, reinterpret_cast<LPARAM>(&info));
        return info.iImage;
    };
    auto state = [](int command) { return SendMessageA(ToolBar, TB_GETSTATE, command, 0); };
    // Playing forward greys both step buttons, as the state then lacks TBSTATE_ENABLED; playing
    // backward leaves them usable. Forward comes a second time to cover the change from backward,
    // and the closing 0 must bring back picture 15, the one button 115 is created with.
    const struct {
        int play, image;
        LRESULT steps;
    } cases[] = {
        {1, 14, TBSTATE_INDETERMINATE},
        {-1, 14, TBSTATE_ENABLED},
        {1, 14, TBSTATE_INDETERMINATE},
        {0, 15, TBSTATE_ENABLED},
    };
    for (const auto& c : cases) {
        // Empties the update region first, so that any invalid area found afterwards comes from
        // UpdatePlayButtons.
        ValidateRect(ToolBar, nullptr);
        UpdatePlayButtons(c.play);
        EXPECT_TRUE(Invalidated(ToolBar)) << "play " << c.play;
        EXPECT_EQ(image(115), c.image) << "play " << c.play;
        EXPECT_EQ(state(115), TBSTATE_ENABLED) << "play " << c.play;
        EXPECT_EQ(state(116), c.steps) << "play " << c.play;
        EXPECT_EQ(state(117), c.steps) << "play " << c.play;
        EXPECT_EQ(state(113), TBSTATE_ENABLED) << "play " << c.play;

        // The same state again changes and repaints nothing.
        ValidateRect(ToolBar, nullptr);
        UpdatePlayButtons(c.play);
        EXPECT_FALSE(Invalidated(ToolBar)) << "play " << c.play;
    }
}

TEST_F(BarsWin, ButtonsCommandTheMainWindow) {
    // Presses and releases in the middle of the button, since a tool bar issues its command on the
    // release over the same button. The command passes from the tool bar through the rebar to
    // ParentProc, which adds it to g_commands.
    auto click = [](int command) {
        RECT r = {};
        SendMessageA(ToolBar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(ToolBar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(ToolBar, WM_LBUTTONUP, 0, at);
        PumpMessages();
    };
    click(105);
    click(116);
    EXPECT_EQ(g_commands, (std::vector<int>{105, 116}));

    // Playing forward, stepping is refused; backward it is not.
    g_commands.clear();
    UpdatePlayButtons(1);
    click(116);
    click(117);
    UpdatePlayButtons(-1);
    click(117);
    // Of the three clicks just the last may arrive: the first two hit buttons greyed by forward
    // play.
    EXPECT_EQ(g_commands, std::vector<int>{117});
    // Ends with play stopped, so that nothing after this starts from a playing state.
    UpdatePlayButtons(0);
}

TEST_F(BarsWin, ToolTipsComeFromTheStringTable) {
    // Texts are compared exactly, including the leading blank of 119. The list goes beyond the
    // commands on the tool bar, so it checks the string table as well as the id handling.
    const struct {
        int id;
        const char* text;
    } strings[] = {
        {102, "Open image file to view"},
        {103, "Write current frame as BMP file"},
        {104, "Print current frame"},
        {105, "Image file info"},
        {106, "Viewer configuration"},
        {107, "Zoom In - Grey Plus"},
        {108, "Zoom Out - Grey Minus"},
        {109, "Increase brightness - Ctrl_Up"},
        {110, "Decrease brightness - Ctrl_Down"},
        {111, "Increase contrast - Ctrl_Right"},
        {112, "Decrease contrast - Ctrl_Left"},
        {113, "Play backward - Backspace"},
        {114, "Stop play"},
        {115, "Play forward or Stop playing"},
        {116, "Next frame - PgDown"},
        {117, "Previous frame - PgUp"},
        {118, "Rewind to frame 0 and stop playing"},
        {119, " Go to frame..."},
        {120, "Energy colourmap"},
        {121, "Viraz Ozovovu default colourmap"},
        {122, "Press to change display background"},
        {123, "Current display background"},
        {126, "Close dialog and save changes"},
        {127, "Close dialog and discard changes"},
        {128, "Write current frame as PNG file"},
        {129, " "},
        {130, "First frame number"},
        {131, "Current frame number"},
        {132, "Last frame number"},
        {133, "First frame time"},
        {134, "Current frame time"},
        {135, "Last frame time"},
        {136, "Current frame order in the sequence"},
        {370, "Pointer: a drag pans - Ctrl_Shift_P"},
        {371, "Rectangle region: a drag draws it - Shift+drag, Ctrl_Shift_R"},
        {372, "Line: a drag draws it - Ctrl+Shift+drag, Ctrl_Shift_L"},
    };
    for (const auto& s : strings) {
        NMTTDISPINFOA info = {};
        info.hdr.hwndFrom = ToolBar;
        // For 102 this gives 0x10066, and the low word 0x66 is 102 again. An id used without
        // cutting it to 16 bits would fail the comparison of lpszText.
        info.hdr.idFrom = 0x10000 | s.id;  // only the low 16 bits name the string
        info.hdr.code = TTN_NEEDTEXTA;
        // Set beforehand to show that the flags are replaced and not added to: afterwards
        // TTF_DI_SETITEM must stand alone. That flag tells the tool-tip to keep the text and not
        // ask for it again.
        info.uFlags = TTF_IDISHWND;
        SupplyToolTipText(&info.hdr);
        EXPECT_EQ(info.hinst, AppInstance);
        EXPECT_EQ(info.lpszText, MAKEINTRESOURCEA(s.id));
        EXPECT_EQ(info.uFlags, UINT{TTF_DI_SETITEM});
        char text[256] = {};
        // The answer names a module and a string id instead of a text, so the string is loaded
        // here as the tool-tip control would do it.
        LoadStringA(info.hinst, s.id, text, sizeof text);
        EXPECT_EQ(std::string(text), s.text) << "string " << s.id;
    }

    // Other notifications are left alone.
    NMTTDISPINFOA other = {};
    // The wide form of the request, with an id that does have a string: the fields must stay as
    // they were, which shows that the notification code is looked at.
    other.hdr.code = TTN_NEEDTEXTW;
    other.hdr.idFrom = 105;
    SupplyToolTipText(&other.hdr);
    EXPECT_EQ(other.hinst, nullptr);
    EXPECT_EQ(other.lpszText, nullptr);
    EXPECT_EQ(other.uFlags, 0u);

    // The tool bar's own tool-tip asks the main window through the rebar.
    HWND tips = reinterpret_cast<HWND>(SendMessageA(ToolBar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    char text[256] = {};
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = ToolBar;
    // The tool bar registers each button's tool under its command id. Asking for the text makes
    // the tool-tip send its request, which ends in the WM_NOTIFY case of ParentProc, so the whole
    // way is tested and not just SupplyToolTipText.
    tool.uId = 119;
    tool.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::string(text), " Go to frame...");
}

// The read-outs paint exactly their text: each painting is compared with
// the expected text drawn in its place with the read-out's font and colour,
// and the comparison is shown to tell that text from a near miss.
TEST_F(BarsWin, ReadoutsPaintShotAndTime) {
    LoadTimedMovie();
    constexpr COLORREF kBlack = RGB(0, 0, 0), kBlue = RGB(0, 0, 255);
    // The read-out shows two decimals where the status bar shows four: 0.0125 becomes "0.01".
    // -0.002 rounds to zero but keeps its sign, and 0.001 must not gain one, which is why those
    // two rows use each other's sign as the near miss.
    struct Case {
        const char* what;
        std::function<void()> show;
        HWND* window;
        const char* text;
        COLORREF colour;
        const char* unlike;  // a text the painting must not match
    } cases[] = {
        {"shot -123", [] { UpdateShotReadout(-123); }, &ShotReadout, "z123", kBlack, "-123"},
        {"shot 42", [] { UpdateShotReadout(42); }, &ShotReadout, "42", kBlack, "24"},
        {"frame 7 at 0.0125 s", [] { UpdateTimeReadout(7); }, &TimeReadout, "0.01", kBlue, "0.0125"},
        {"frame 8 at 1500 s", [] { UpdateTimeReadout(8); }, &TimeReadout, "???", kBlue, "1500.00"},
        {"frame 9 at -0.002 s", [] { UpdateTimeReadout(9); }, &TimeReadout, "-0.00", kBlue, "0.00"},
        {"frame 1 at 0.001 s", [] { UpdateTimeReadout(1); }, &TimeReadout, "0.00", kBlue, "-0.00"},
        {"no frame", [] { UpdateTimeReadout(-1); }, &TimeReadout, " ", kBlue, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        // Captured before Drawn paints over the window; the comparisons below work on this copy.
        // Since every pixel of the client area counts, font, position and colour must all agree.
        const Capture painted = Painted(*c.window);
        ASSERT_FALSE(painted.pixels.empty());
        EXPECT_TRUE(painted.pixels == Drawn(*c.window, c.text, c.colour).pixels);
        EXPECT_FALSE(painted.pixels == Drawn(*c.window, c.unlike, c.colour).pixels);
        // A blank leaves no coloured pixels, so drawing it in the other colour would match. For
        // that row the whole area must be white instead.
        if (std::string(c.text) != " ") {
            EXPECT_FALSE(painted.pixels == Drawn(*c.window, c.text, c.colour == kBlue ? kBlack : kBlue).pixels);
        } else {
            EXPECT_EQ(painted.Count(White), painted.width * painted.height);
        }
    }
}

TEST_F(BarsWin, ReadoutsRepaintOnlyForNewValues) {
    LoadTimedMovie();
    // Gives both read-outs a known value, so that the first row for each is certain to be a
    // change.
    UpdateShotReadout(4);
    UpdateTimeReadout(1);
    // What counts is the value and not the text: frames 1 and 2, at 0.001 and 0.002 s, both read
    // "0.00", yet the change must repaint. Shots 5 and -5 differ in their sign alone and must be
    // told apart too.
    struct Case {
        const char* what;
        std::function<void()> update;
        HWND* window;
        bool repaint;
    } cases[] = {
        {"new shot", [] { UpdateShotReadout(5); }, &ShotReadout, true},
        {"same shot", [] { UpdateShotReadout(5); }, &ShotReadout, false},
        {"negative shot", [] { UpdateShotReadout(-5); }, &ShotReadout, true},
        {"new frame", [] { UpdateTimeReadout(2); }, &TimeReadout, true},
        {"same frame", [] { UpdateTimeReadout(2); }, &TimeReadout, false},
        {"no frame", [] { UpdateTimeReadout(-1); }, &TimeReadout, true},
        {"still none", [] { UpdateTimeReadout(-1); }, &TimeReadout, false},
    };
    for (const Case& c : cases) {
        // Both are cleared, as each row also demands that the other read-out stays untouched.
        ValidateRect(ShotReadout, nullptr);
        ValidateRect(TimeReadout, nullptr);
        c.update();
        EXPECT_EQ(Invalidated(*c.window), c.repaint) << c.what;
        EXPECT_FALSE(Invalidated(*c.window == ShotReadout ? TimeReadout : ShotReadout)) << c.what;
    }
}

TEST_F(BarsWin, ReadoutFiguresAsTallAsTheBand) {
    RECT client;
    GetClientRect(ShotReadout, &client);
    ASSERT_GT(client.bottom, 0);
    auto fontOf = [](HWND window) { return reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)); };
    // Returns the whole font description, not just the height; the weight and the face are read
    // from it as well.
    auto heightOf = [](HFONT font) {
        LOGFONTA spec = {};
        GetObjectA(font, sizeof spec, &spec);
        return spec;
    };
    HFONT font = fontOf(ShotReadout);
    ASSERT_NE(font, nullptr);
    LOGFONTA spec = heightOf(font);
    // A positive lfHeight is the height of the character cell, so the font takes up the full
    // client height.
    EXPECT_EQ(spec.lfHeight, client.bottom);
    EXPECT_EQ(spec.lfWeight, FW_SEMIBOLD);
    EXPECT_STREQ(spec.lfFaceName, "Arial");

    // The same height keeps the font; a minimised window keeps it too.
    SendMessageA(ShotReadout, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    EXPECT_EQ(fontOf(ShotReadout), font);
    // A minimised window reports a height of 0, and a font asked for with height 0 would come out
    // in a default size, so this message must not lead to a new font.
    SendMessageA(ShotReadout, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(fontOf(ShotReadout), font);

    // A new height makes a new font and deletes the old one.
    SendMessageA(ShotReadout, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, 20));
    HFONT smaller = fontOf(ShotReadout);
    ASSERT_NE(smaller, nullptr);
    EXPECT_NE(smaller, font);
    // GetObjectType returns 0 for a handle that no longer names a GDI object, which shows that the
    // old font was deleted and not leaked.
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(heightOf(smaller).lfHeight, 20);

    // The figures fill the band: taller in a taller window.
    UpdateShotReadout(88);
    // The resize reaches the read-out as WM_SIZE and changes its font before Painted takes the
    // picture. Counting rows with ink checks the visible result, where the checks above just look
    // at the font's description.
    SetWindowPos(ShotReadout, nullptr, 0, 0, 120, 48, SWP_NOMOVE | SWP_NOZORDER);
    const int tall = Painted(ShotReadout).InkRows();
    SetWindowPos(ShotReadout, nullptr, 0, 0, 120, 16, SWP_NOMOVE | SWP_NOZORDER);
    const int low = Painted(ShotReadout).InkRows();
    EXPECT_GT(tall, low + 10);
}

// The read-out's tool-tip: the top-level tool-tip window holding its tool.
HWND ToolTipOf(HWND readout, std::string& text) {
    // Carries the input and the result through the LPARAM of the enumeration, because a lambda
    // used as a Windows callback cannot capture anything.
    struct Search {
        HWND readout, found;
        std::string text;
    } search = {readout, nullptr, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::strcmp(name, TOOLTIPS_CLASSA) != 0) return TRUE;
            char text[256] = {};
            TOOLINFOA tool = {};
            tool.cbSize = TTTOOLINFOA_V2_SIZE;
            tool.hwnd = s->readout;
            // A tool registered with TTF_IDISHWND has the window handle as its id. Tool-tips that
            // do not hold this tool, such as the tool bar's own, answer with 0 and the search goes
            // on.
            tool.uId = reinterpret_cast<UINT_PTR>(s->readout);
            tool.lpszText = text;
            if (!SendMessageA(window, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool))) return TRUE;
            EXPECT_EQ(tool.uFlags & 0x23u, 0x23u);  // TTF_IDISHWND, TTF_CENTERTIP, TTF_TRACK
            s->found = window;
            s->text = text;
            // Ends the enumeration at the first match. If there is none, the caller gets a null
            // handle and an empty text.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    text = search.text;
    return search.found;
}

TEST_F(BarsWin, ReadoutToolTipsShowWhileTheMouseIsOver) {
    // Pointers to the global handles, because the loop also sets each one to null after destroying
    // its window.
    const struct {
        HWND* readout;
        const char* text;
    } cases[] = {
        {&ShotReadout, "Shot number of loaded image file"},
        {&TimeReadout, "Time of current frame"},
    };
    for (const auto& c : cases) {
        std::string text;
        HWND tip = ToolTipOf(*c.readout, text);
        ASSERT_NE(tip, nullptr) << c.text;
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(IsWindowVisible(tip));

        // The mouse messages are sent by hand, so the real pointer does not matter. A tracking
        // tool-tip appears when it is told to and not after a delay, so it can be checked straight
        // away.
        SendMessageA(*c.readout, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(IsWindowVisible(tip)) << c.text;
        RECT readout, shown;
        GetWindowRect(*c.readout, &readout);
        GetWindowRect(tip, &shown);
        // At the read-out's lower edge, beside the read-out.
        EXPECT_TRUE(shown.top <= readout.bottom && readout.bottom <= shown.bottom) << c.text;
        EXPECT_TRUE(shown.left < readout.right && readout.left < shown.right) << c.text;

        SendMessageA(*c.readout, WM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(IsWindowVisible(tip)) << c.text;

        // The tool-tip ends with its read-out.
        DestroyWindow(*c.readout);
        EXPECT_FALSE(IsWindow(tip)) << c.text;
        *c.readout = nullptr;
    }
}

}  // namespace
