// The brightness and contrast window in the running main window: opened by
// its command, Auto from the key and from the button setting the window the
// native percentile function computes, Full range and Reset, typed limits
// applied by Enter (and the fields keeping their keys from the main
// window's accelerators), a dragged line, and the histogram following the
// frame on screen when stepping and during playback.
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "dialogs/BrightnessWindow.h"
#include "dialogs/BrightnessWindow_win.h"
#include "imaging/Histogram.h"
#include "display/ColourBar_win.h"
#include "display/ImageView_win.h"
#include "imaging/PixelMap.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "base/Settings.h"
#include "shell/Startup.h"

namespace {

constexpr int32_t kPixelMax = 4095;
constexpr uint16_t kWidth = 40, kHeight = 30;  // 1200 samples: one left out at each end
constexpr uint32_t kFrames = 3;

using wintest::Pump;

// Frame i: a spread of values that moves up with i, and one sample at 0
// and one at PixelMax that the automatic window leaves out.
std::vector<uint16_t> FrameSamples(uint32_t i) {
    std::vector<uint16_t> s(size_t{kWidth} * kHeight);
    for (size_t j = 0; j < s.size(); ++j) s[j] = static_cast<uint16_t>(200 + 600 * i + (j * 37) % 1000);
    s[0] = 0;
    s[1] = kPixelMax;
    return s;
}

SampleHistogram Counted(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> raw;
    for (uint16_t v : samples) raw.insert(raw.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    SampleHistogram h;
    h.Count(raw.data(), kWidth, kHeight, 12);
    return h;
}

WindowLimits Limits() {
    return {ViewerSettings.ImageMin, ViewerSettings.ImageMax};
}

std::string ItemText(int id) {
    char text[128] = {};
    GetDlgItemTextA(BrightnessDialog, id, text, sizeof text);
    return text;
}

class BrightnessWindowTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        ViewerSettings.Rate = 5;
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < kFrames; ++i)
            records.push_back({i * 0.002, qmvwriter::RawPayload(FrameSamples(i), 12)});
        ASSERT_NO_FATAL_FAILURE(wintest::StartMainWindow(
            Write("bc.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(kWidth, kHeight, 12), records)), 800, 600,
            true));
        ASSERT_EQ(FileLoaded, 1);
        ASSERT_EQ(ViewerSettings.PixelMax, kPixelMax);
        // The movie starts playing: stop on frame 0.
        TheViewer->StopAndWait();
        SendMessageA(MainWindow, WM_COMMAND, cmd::Rewind, 0);
        ASSERT_EQ(TheViewer->CurFrame, 0);
        ASSERT_EQ(TheViewer->Play, 0);
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        if (MainWindow) {
            DestroyWindow(MainWindow);
            EXPECT_TRUE(Pump(2000));
            MainWindow = nullptr;
        }
        EXPECT_EQ(BrightnessDialog, nullptr);  // went with its owner
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    void Open() {
        SendMessageA(MainWindow, WM_COMMAND, cmd::BrightnessContrast, 0);
        ASSERT_NE(BrightnessDialog, nullptr);
        Pump();
    }

    void Click(int id) { SendMessageA(GetDlgItem(BrightnessDialog, id), BM_CLICK, 0, 0); }

    // A key pressed in a control of the window, through the message loop's
    // hook; true when the hook took it.
    bool Key(int id, WPARAM key) {
        MSG m = {};
        m.hwnd = GetDlgItem(BrightnessDialog, id);
        m.message = WM_KEYDOWN;
        m.wParam = key;
        m.lParam = 1;
        return BrightnessWindowMessage(&m);
    }

    // Waits up to 2 s for the window to have counted frame `frame`.
    bool WaitForCount(int32_t frame) {
        for (int i = 0; i < 40; ++i) {
            if (BrightnessHistogramKey().Loaded && BrightnessHistogramKey().Frame == frame) return true;
            Pump(50);
        }
        return false;
    }

    // The shown frame is mapped with the limits now set.
    void ExpectMappedWith(const WindowLimits& w, uint32_t frame) {
        const std::vector<uint16_t> samples = FrameSamples(frame);
        const uint8_t* mapped = TheViewer->Mapped[TheViewer->Shown];
        const uint32_t stride = (kWidth + 3u) & ~3u;
        int wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (mapped[(kHeight - 1 - y) * stride + x] !=
                    DisplayValue(samples[y * kWidth + x], w.ImageMin, w.ImageMax))
                    ++wrong;
        EXPECT_EQ(wrong, 0) << "limits " << w.ImageMin << ", " << w.ImageMax;
    }
};

TEST_F(BrightnessWindowTest, OpensOnceOwnedByTheMainWindowWithTheShownFrame) {
    Open();
    char title[64] = {};
    GetWindowTextA(BrightnessDialog, title, sizeof title);
    EXPECT_STREQ(title, "Brightness & Contrast");
    EXPECT_TRUE(IsWindowVisible(BrightnessDialog));
    EXPECT_EQ(GetWindow(BrightnessDialog, GW_OWNER), MainWindow);
    const HWND first = BrightnessDialog;
    SendMessageA(MainWindow, WM_COMMAND, cmd::BrightnessContrast, 0);
    EXPECT_EQ(BrightnessDialog, first);  // the same window again

    const SampleHistogram expected = Counted(FrameSamples(0));
    const SampleHistogram& got = BrightnessHistogram();
    EXPECT_EQ(BrightnessHistogramKey().Frame, 0);
    ASSERT_EQ(got.Total(), expected.Total());
    EXPECT_TRUE(std::equal(got.Counts(), got.Counts() + got.Entries(), expected.Counts()));
    EXPECT_EQ(ItemText(kBrightnessMinId), std::to_string(ViewerSettings.ImageMin));
    EXPECT_EQ(ItemText(kBrightnessMaxId), std::to_string(ViewerSettings.ImageMax));
    EXPECT_EQ(ItemText(kBrightnessInfoId), "Frame 0: values 0 to 4095");

    SendMessageA(BrightnessDialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(BrightnessDialog, nullptr);
}

// Grey bars of the counts, linear or log; the ImageMin line blue and the
// ImageMax line red over the whole height.
TEST_F(BrightnessWindowTest, DrawsTheHistogramAndTheLimits) {
    ViewerSettings.ImageMin = 1000;
    ViewerSettings.ImageMax = 3000;
    Open();
    HWND plot = GetDlgItem(BrightnessDialog, kBrightnessPlotId);
    const SampleHistogram counted = Counted(FrameSamples(0));
    for (bool logCount : {false, true}) {
        SCOPED_TRACE(logCount ? "log count" : "linear count");
        if (logCount) Click(kBrightnessLogId);
        EXPECT_EQ(IsDlgButtonChecked(BrightnessDialog, kBrightnessLogId) == BST_CHECKED, logCount);
        RedrawWindow(plot, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const wintest::ClientPicture picture = wintest::CaptureClient(plot);
        ASSERT_GT(picture.width, 100);
        ASSERT_GT(picture.height, 50);
        const PlotScale scale = {picture.width, kPixelMax};
        std::vector<int32_t> heights;
        std::vector<uint64_t> columnCounts;
        PlotHeights(counted, scale, picture.height, logCount, heights, columnCounts);
        const int32_t lower = PlotColumn(scale, 1000), upper = PlotColumn(scale, 3000);
        int wrong = 0, bars = 0;
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t line = x == lower ? 0x0000FF : x == upper ? 0xFF0000 : 0;
            int grey = 0, greyAbove = 0, lineRows = 0;
            for (int y = 0; y < picture.height; ++y) {
                const uint32_t pixel = picture.At(x, y) & 0xFFFFFF;
                if (pixel == 0x808080) ++(y < picture.height - heights[x] ? greyAbove : grey);
                if (line && pixel == line) ++lineRows;
            }
            // The ramp from black to white may cross a bar in one row.
            const bool right =
                line ? lineRows == picture.height : greyAbove == 0 && (grey == heights[x] || grey == heights[x] - 1);
            if (!right && ++wrong <= 5)
                ADD_FAILURE() << "column " << x << ": " << grey << " grey rows (" << greyAbove << " above) for "
                              << heights[x] << ", " << lineRows << " line rows";
            bars += heights[x] > 1;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(bars, 10);
    }
    Click(kBrightnessLogId);  // as it was
}

TEST_F(BrightnessWindowTest, AutoFromTheKeyAndTheButtonSetsThePercentileWindow) {
    const WindowLimits atStart = Limits();
    const WindowLimits auto0 = AutoWindow(Counted(FrameSamples(0)), kPixelMax, atStart);
    const WindowLimits auto1 = AutoWindow(Counted(FrameSamples(1)), kPixelMax, atStart);
    ASSERT_NE(auto0, atStart);
    ASSERT_NE(auto0, auto1);
    EXPECT_EQ(auto0, (WindowLimits{200, 1199}));  // the two outliers left out

    // Ctrl+Shift+A through the accelerator table, without the window.
    HACCEL accelerators = LoadAcceleratorsA(AppInstance, MAKEINTRESOURCEA(kAcceleratorsId));
    ASSERT_NE(accelerators, nullptr);
    BYTE keys[256] = {}, saved[256] = {};
    GetKeyboardState(saved);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    MSG m = {};
    m.hwnd = MainWindow;
    m.message = WM_KEYDOWN;
    m.wParam = 'A';
    m.lParam = 1;
    const bool translated = TranslateAcceleratorA(MainWindow, accelerators, &m) != 0;
    SetKeyboardState(saved);
    EXPECT_TRUE(translated);
    EXPECT_EQ(BrightnessDialog, nullptr);
    EXPECT_EQ(Limits(), auto0);
    ExpectMappedWith(auto0, 0);

    // The buttons: full range, then Auto on the next frame, then back to the
    // limits the window was opened with.
    Open();
    Click(kBrightnessFullId);
    EXPECT_EQ(Limits(), (WindowLimits{0, kPixelMax}));
    ExpectMappedWith(Limits(), 0);
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    ASSERT_TRUE(WaitForCount(1));
    Click(kBrightnessAutoId);
    EXPECT_EQ(Limits(), auto1);
    ExpectMappedWith(auto1, 1);
    EXPECT_EQ(ItemText(kBrightnessMinId), std::to_string(auto1.ImageMin));
    EXPECT_EQ(ItemText(kBrightnessMaxId), std::to_string(auto1.ImageMax));
    Click(kBrightnessResetId);
    EXPECT_EQ(Limits(), auto0);
    ExpectMappedWith(auto0, 1);

    // The key within the window.
    BYTE both[256] = {};
    both[VK_CONTROL] = both[VK_SHIFT] = 0x80;
    SetKeyboardState(both);
    EXPECT_TRUE(Key(kBrightnessMinId, 'A'));
    SetKeyboardState(saved);
    EXPECT_EQ(Limits(), auto1);
}

TEST_F(BrightnessWindowTest, TypedLimitsApplyOnEnter) {
    Open();
    SetDlgItemTextA(BrightnessDialog, kBrightnessMinId, "1500");
    SetDlgItemTextA(BrightnessDialog, kBrightnessMaxId, "2500");
    EXPECT_TRUE(Key(kBrightnessMaxId, VK_RETURN));
    EXPECT_EQ(Limits(), (WindowLimits{1500, 2500}));
    ExpectMappedWith(Limits(), 0);

    // Past PixelMax, and too close to the other limit: the colour bar's
    // rules, shown in the fields.
    SetDlgItemTextA(BrightnessDialog, kBrightnessMaxId, "99999");
    EXPECT_TRUE(Key(kBrightnessMaxId, VK_RETURN));
    EXPECT_EQ(Limits(), (WindowLimits{1500, kPixelMax}));
    EXPECT_EQ(ItemText(kBrightnessMaxId), "4095");
    SetDlgItemTextA(BrightnessDialog, kBrightnessMinId, "4093");
    EXPECT_TRUE(Key(kBrightnessMinId, VK_RETURN));
    EXPECT_EQ(Limits(), (WindowLimits{4088, kPixelMax}));
    EXPECT_EQ(ItemText(kBrightnessMinId), "4088");
    // Not a number: the field shows its limit again.
    SetDlgItemTextA(BrightnessDialog, kBrightnessMinId, "abc");
    EXPECT_TRUE(Key(kBrightnessMinId, VK_RETURN));
    EXPECT_EQ(Limits(), (WindowLimits{4088, kPixelMax}));
    EXPECT_EQ(ItemText(kBrightnessMinId), "4088");

    // Keys in a field stay there: Backspace and the arrows are the main
    // window's play-backward and scroll keys.
    EXPECT_TRUE(Key(kBrightnessMinId, VK_BACK));
    EXPECT_TRUE(Key(kBrightnessMinId, VK_LEFT));
    Pump();
    EXPECT_EQ(TheViewer->Play, 0);

    // Limits moved elsewhere reach the fields.
    SendMessageA(MainWindow, WM_COMMAND, cmd::DecContrast, 0);
    ASSERT_NE(ViewerSettings.ImageMin, 4088);
    Pump(2 * kBrightnessRefreshMs + 100);
    EXPECT_EQ(ItemText(kBrightnessMinId), std::to_string(ViewerSettings.ImageMin));

    // Leaving a field applies it; Esc closes the window without applying.
    HWND minField = GetDlgItem(BrightnessDialog, kBrightnessMinId);
    SetFocus(minField);
    ASSERT_EQ(GetFocus(), minField);
    SetDlgItemTextA(BrightnessDialog, kBrightnessMinId, "3000");
    SetFocus(MainWindow);
    EXPECT_EQ(Limits(), (WindowLimits{3000, kPixelMax}));
    SetFocus(minField);
    SetDlgItemTextA(BrightnessDialog, kBrightnessMinId, "100");
    EXPECT_TRUE(Key(kBrightnessMinId, VK_ESCAPE));
    EXPECT_EQ(BrightnessDialog, nullptr);
    EXPECT_EQ(Limits(), (WindowLimits{3000, kPixelMax}));
}

TEST_F(BrightnessWindowTest, DraggingALineSetsItsLimit) {
    ViewerSettings.ImageMin = 1000;
    ViewerSettings.ImageMax = 3000;
    Open();
    HWND plot = GetDlgItem(BrightnessDialog, kBrightnessPlotId);
    RECT client;
    GetClientRect(plot, &client);
    const PlotScale scale = {client.right, kPixelMax};
    ASSERT_GT(scale.Width, 100);
    const auto drag = [&](int32_t from, int32_t to) {
        SendMessageA(plot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 20));
        SendMessageA(plot, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from + to) / 2, 20));
        SendMessageA(plot, WM_LBUTTONUP, 0, MAKELPARAM(to, 20));
    };
    const int32_t upper = PlotColumn(scale, 3000), target = scale.Width * 9 / 10;
    drag(upper + 2, target);
    EXPECT_EQ(Limits(), (WindowLimits{1000, PlotValue(scale, target)}));
    ExpectMappedWith(Limits(), 0);
    // The lower line past the upper one stops 7 below it.
    drag(PlotColumn(scale, 1000) - 1, scale.Width - 2);
    EXPECT_EQ(Limits(), (WindowLimits{PlotValue(scale, target) - 7, PlotValue(scale, target)}));
    // A press away from both lines moves nothing.
    const WindowLimits before = Limits();
    drag(2, scale.Width / 3);
    EXPECT_EQ(Limits(), before);
}

// A closed window keeps nothing of what it counted. Opened again it counts
// the frame on screen at once, and Reset goes back to the limits set when
// it opened again; the choice of log counts stays for the next opening.
TEST_F(BrightnessWindowTest, ReopensWithTheFrameAndLimitsOfItsOpening) {
    Open();
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    ASSERT_TRUE(WaitForCount(1));
    Click(kBrightnessFullId);
    Click(kBrightnessLogId);
    ASSERT_EQ(IsDlgButtonChecked(BrightnessDialog, kBrightnessLogId), BST_CHECKED);
    SendMessageA(BrightnessDialog, WM_CLOSE, 0, 0);
    ASSERT_EQ(BrightnessDialog, nullptr);
    EXPECT_FALSE(BrightnessHistogramKey().Loaded);
    EXPECT_EQ(BrightnessHistogram().Total(), 0u);

    // While it is closed: another frame and other limits.
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    ASSERT_EQ(TheViewer->CurFrame, 2);
    ViewerSettings.ImageMin = 1000;
    ViewerSettings.ImageMax = 3000;
    IntensityLimitsChanged();

    SendMessageA(MainWindow, WM_COMMAND, cmd::BrightnessContrast, 0);
    ASSERT_NE(BrightnessDialog, nullptr);
    const SampleHistogram expected = Counted(FrameSamples(2));
    EXPECT_TRUE(BrightnessHistogramKey().Loaded);
    EXPECT_EQ(BrightnessHistogramKey().Frame, 2);
    ASSERT_EQ(BrightnessHistogram().Total(), expected.Total());
    EXPECT_TRUE(std::equal(BrightnessHistogram().Counts(), BrightnessHistogram().Counts() + expected.Entries(),
                           expected.Counts()));
    EXPECT_EQ(ItemText(kBrightnessInfoId), "Frame 2: values 0 to 4095");
    EXPECT_EQ(ItemText(kBrightnessMinId), "1000");
    EXPECT_EQ(ItemText(kBrightnessMaxId), "3000");
    EXPECT_EQ(IsDlgButtonChecked(BrightnessDialog, kBrightnessLogId), BST_CHECKED);
    Click(kBrightnessFullId);
    ASSERT_EQ(Limits(), (WindowLimits{0, kPixelMax}));
    Click(kBrightnessResetId);
    EXPECT_EQ(Limits(), (WindowLimits{1000, 3000}));
    Click(kBrightnessLogId);  // as it was
}

TEST_F(BrightnessWindowTest, FollowsTheFrameOnScreen) {
    Open();
    ASSERT_TRUE(WaitForCount(0));
    SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
    ASSERT_EQ(TheViewer->CurFrame, 1);
    ASSERT_TRUE(WaitForCount(1));
    const SampleHistogram expected = Counted(FrameSamples(1));
    EXPECT_TRUE(std::equal(BrightnessHistogram().Counts(), BrightnessHistogram().Counts() + 65536, expected.Counts()));
    EXPECT_EQ(ItemText(kBrightnessInfoId), "Frame 1: values 0 to 4095");

    // During playback each count is of one whole frame, and the counts move
    // on with the frames.
    SendMessageA(MainWindow, WM_COMMAND, cmd::PlayStop, 0);
    ASSERT_NE(TheViewer->Play, 0);
    std::set<int32_t> framesCounted;
    for (int i = 0; i < 12; ++i) {
        Pump(kBrightnessRefreshMs);
        const ShownFrameKey& key = BrightnessHistogramKey();
        ASSERT_TRUE(key.Loaded);
        ASSERT_GE(key.Frame, 0);
        ASSERT_LT(key.Frame, static_cast<int32_t>(kFrames));
        const SampleHistogram whole = Counted(FrameSamples(key.Frame));
        EXPECT_TRUE(std::equal(BrightnessHistogram().Counts(), BrightnessHistogram().Counts() + 65536, whole.Counts()))
            << "frame " << key.Frame;
        framesCounted.insert(key.Frame);
    }
    TheViewer->StopAndWait();
    EXPECT_GE(framesCounted.size(), 2u);
}

}  // namespace
