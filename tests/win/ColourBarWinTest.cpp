// The colour bar in the running main window: what it paints for the
// intensity window and the palette, dragging the ImageMax line with the
// mouse (the frame is mapped again), the brightness command moving the
// lines, and a drag that ends without a release changing nothing.
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "imaging/ColourMaps.h"
#include "display/ImageView_win.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "display/Bars_win.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "base/Settings.h"
#include "shell/Startup.h"

namespace {

constexpr int32_t kPixelMax = 4095;  // the 12-bit movie's range
constexpr uint16_t kSample = 2000;   // every sample of the movie

using wintest::Pump;

int Nearest(double x) {
    return static_cast<int>(x + 0.5);
}

uint32_t PaletteColour(int palette, int entry) {
    const uint8_t* p = PaletteBytes(palette) + 4 * entry;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The bar's tool tip: the tooltip window with a tool for the bar.
HWND FindLimitTip() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            TTTOOLINFOA tool = {};
            tool.cbSize = TTTOOLINFOA_V1_SIZE;
            tool.hwnd = ColourBar;
            tool.uId = 1;
            if (std::string(name) != TOOLTIPS_CLASSA ||
                !SendMessageA(window, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)))
                return TRUE;
            reinterpret_cast<Search*>(data)->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class ColourBarTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        AppInstance = GetModuleHandleA(nullptr);
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(RegisterWindowClasses(AppInstance));
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        ViewerSettings.PixelMax = kPixelMax;
        ViewerSettings.ImageMax = 3000;
        ViewerSettings.ImageMin = 1000;
        ViewerSettings.ColMap = 1;  // Energy

        const std::vector<qmvwriter::Frame> frame = {
            {0.0, qmvwriter::RawPayload(std::vector<uint16_t>(64, kSample), 12)}};
        ASSERT_NO_FATAL_FAILURE(wintest::StartMainWindow(
            Write("bar.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(8, 8, 12), frame)), 800, 600, true));
        ASSERT_EQ(FileLoaded, 1);
        ASSERT_EQ(ViewerSettings.PixelMax, kPixelMax);
        RECT client;
        GetClientRect(ColourBar, &client);
        height_ = client.bottom;
        ASSERT_GT(height_, 300);
        tip_ = FindLimitTip();
        ASSERT_NE(tip_, nullptr);
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        if (MainWindow) {
            DestroyWindow(MainWindow);
            EXPECT_TRUE(Pump(2000));
            MainWindow = nullptr;
        }
        for (const char* name : {kMainClass, kImageViewClass, kShotReadoutClass, kTimeReadoutClass, kColourBarClass,
                                 kColourMapPreviewClass})
            UnregisterClassA(name, AppInstance);
        ScratchTest::TearDown();
    }

    // The row of a line at `value`.
    int LineRow(int32_t value) const { return height_ - Nearest(value * (double(height_) / ViewerSettings.PixelMax)); }

    // Every pixel of the bar for the current limits and `palette`: white
    // above the ImageMax line, the line black, the palette between the
    // lines from entry 0 at the bottom, the ImageMin line white, black below.
    void ExpectBar(int palette) {
        const int upper = LineRow(ViewerSettings.ImageMax), lower = LineRow(ViewerSettings.ImageMin);
        ASSERT_LT(upper, lower);
        const wintest::ClientPicture bar = wintest::CaptureClient(ColourBar);
        ASSERT_EQ(bar.height, height_);
        ASSERT_EQ(bar.width, 10);
        int wrong = 0;
        for (int y = 0; y < bar.height; ++y) {
            uint32_t expected = 0;
            if (y < upper || y == lower)
                expected = 0xFFFFFF;
            else if (y > upper && y < lower)
                expected = PaletteColour(palette, Nearest((lower - y) * (255.0 / (lower - upper))));
            for (int x = 0; x < bar.width; ++x) {
                const uint32_t got = bar.At(x, y) & 0xFFFFFF;
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "row " << y << " column " << x << ": " << std::hex << got << " instead of "
                                  << expected << std::dec << " (lines at " << upper << ", " << lower << ")";
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The mouse over the bar at `row`: the pointer itself goes there (what
    // the window system makes of that is handled first), then the message.
    void Mouse(UINT message, int row) {
        POINT at = {5, row};
        ClientToScreen(ColourBar, &at);
        SetCursorPos(at.x, at.y);
        Pump();
        SendMessageA(ColourBar, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(5, row));
    }

    // Takes the pointer off the bar to the middle of the image view.
    void MouseAway() {
        RECT view;
        GetWindowRect(ImageView, &view);
        SetCursorPos((view.left + view.right) / 2, (view.top + view.bottom) / 2);
        Pump();
    }

    // The text the bar hands its tip.
    std::string TipText() {
        NMTTDISPINFOA info = {};
        info.hdr.hwndFrom = tip_;
        info.hdr.code = TTN_GETDISPINFOA;
        EXPECT_EQ(SendMessageA(ColourBar, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 1);
        return info.lpszText ? info.lpszText : "<none>";
    }

    // The display value of the shown frame's samples.
    int Mapped() const { return TheViewer->Mapped[TheViewer->Shown][0]; }

    int height_ = 0;
    HWND tip_ = nullptr;
};

TEST_F(ColourBarTest, PaintsTheWindowInThePalette) {
    ExpectBar(kEnergyColourMap);
    // The brightness command moves both lines down the scale by 40.
    SendMessageA(MainWindow, WM_COMMAND, cmd::IncBrightness, 0);
    Pump();
    ASSERT_EQ(ViewerSettings.ImageMax, 2960);
    ASSERT_EQ(ViewerSettings.ImageMin, 960);
    ExpectBar(kEnergyColourMap);
    // The colour-map command repaints the bar in grey.
    SendMessageA(MainWindow, WM_COMMAND, cmd::ColourMap, 0);
    Pump();
    ExpectBar(kGreyColourMap);
    // An 8-bit movie without frames is refused, but only after its depth
    // rescaled the limits: the lines follow.
    const std::string empty = Write("empty.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(8, 8, 8), {}));
    SharedMovie refused;
    OpenChosenMovie(empty.c_str(), ViewerSettings, refused);
    ShowOpenedMovie(refused);
    Pump();
    ASSERT_EQ(FileLoaded, 0);
    ASSERT_EQ(ViewerSettings.PixelMax, 255);
    ASSERT_EQ(ViewerSettings.ImageMax, 2960 * 255 / 4095);
    ExpectBar(kGreyColourMap);
}

TEST_F(ColourBarTest, DraggingTheUpperLineSetsImageMax) {
    const int before = Mapped();
    ASSERT_GT(before, 0);
    ASSERT_LT(before, 255);
    const int upper = LineRow(3000), target = LineRow(1500);
    const double scale = double(height_) / kPixelMax;

    // Three rows off the line picks it up: the mouse is the bar's, the tip shows.
    Mouse(WM_MOUSEMOVE, upper + 3);
    EXPECT_EQ(GetCapture(), ColourBar);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZENS));
    EXPECT_TRUE(IsWindowVisible(tip_));
    EXPECT_EQ(TipText(), "Upper limit " + std::to_string(Nearest((height_ - upper - 3) / scale)) + " of 4095");

    const wintest::ClientPicture still = wintest::CaptureClient(ColourBar);
    Mouse(WM_LBUTTONDOWN, upper + 3);
    Mouse(WM_MOUSEMOVE, target);
    // The dragged line shows inverted at the mouse row; the line itself stays.
    const wintest::ClientPicture dragging = wintest::CaptureClient(ColourBar);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(dragging.At(x, target) & 0xFFFFFF, ~still.At(x, target) & 0xFFFFFF) << x;
        EXPECT_EQ(dragging.At(x, upper) & 0xFFFFFF, 0u) << x;
    }
    EXPECT_EQ(TipText(), "Upper limit " + std::to_string(Nearest((height_ - target) / scale)) + " of 4095");

    Mouse(WM_LBUTTONUP, target);
    EXPECT_NE(GetCapture(), ColourBar);
    EXPECT_FALSE(IsWindowVisible(tip_));
    const int32_t expected = static_cast<int32_t>((height_ - target) / scale);  // truncated
    EXPECT_EQ(ViewerSettings.ImageMax, expected);
    EXPECT_EQ(ViewerSettings.ImageMin, 1000);
    ASSERT_LT(expected, kSample);

    // The main window maps the frame again: every sample is now above ImageMax.
    MouseAway();
    EXPECT_EQ(Mapped(), 255);
    ExpectBar(kEnergyColourMap);
    EXPECT_EQ(LineRow(expected), target);
}

TEST_F(ColourBarTest, ADragThatEndsWithoutAReleaseChangesNothing) {
    const int upper = LineRow(3000), lower = LineRow(1000), target = LineRow(2000);
    const wintest::ClientPicture still = wintest::CaptureClient(ColourBar);
    struct Case {
        const char* what;
        int line;
        void (*end)();
    } cases[] = {
        {"the mouse leaves", upper, [] { SendMessageA(ColourBar, WM_MOUSELEAVE, 0, 0); }},
        {"another window takes the mouse", upper, [] { SetCapture(ImageView); }},
        {"leaving the lower line", lower, [] { SendMessageA(ColourBar, WM_MOUSELEAVE, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int mapped = Mapped();
        Mouse(WM_MOUSEMOVE, c.line);
        Mouse(WM_LBUTTONDOWN, c.line);
        Mouse(WM_MOUSEMOVE, target);
        ASSERT_EQ(GetCapture(), ColourBar);
        ASSERT_TRUE(IsWindowVisible(tip_));
        const wintest::ClientPicture dragging = wintest::CaptureClient(ColourBar);
        ASSERT_NE(dragging.pixels, still.pixels);  // the inverted line shows
        // ... and stays through a repaint.
        InvalidateRect(ColourBar, nullptr, TRUE);
        UpdateWindow(ColourBar);
        EXPECT_EQ(wintest::CaptureClient(ColourBar).pixels, dragging.pixels);

        c.end();
        EXPECT_NE(GetCapture(), ColourBar);
        EXPECT_FALSE(IsWindowVisible(tip_));
        EXPECT_NE(GetCursor(), LoadCursorA(nullptr, IDC_SIZENS));
        if (GetCapture()) ReleaseCapture();
        // A release afterwards is no end of a drag either.
        SendMessageA(ColourBar, WM_LBUTTONUP, 0, MAKELPARAM(5, target));
        Pump();
        EXPECT_EQ(ViewerSettings.ImageMax, 3000);
        EXPECT_EQ(ViewerSettings.ImageMin, 1000);
        EXPECT_EQ(Mapped(), mapped);
        EXPECT_EQ(wintest::CaptureClient(ColourBar).pixels, still.pixels);  // the inverted line is gone
        MouseAway();
    }
}

}  // namespace
