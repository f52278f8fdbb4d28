// The image view window under Wine: what it paints at several zoom steps
// and scroll positions, its scroll bars, the pixel read-out, the right-click
// hand-over and the background colour.
#include <windowsx.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "WinTestSupport.h"
#include "imaging/ColourMaps.h"
#include "playback/FrameMapping.h"
#include "display/ImageView_win.h"
#include "display/ViewerHost_win.h"
#include "imaging/PixelMap.h"
#include "display/ViewGeometry.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "shell/MainWindow_win.h"
#include "base/Settings.h"
#include "shell/Startup.h"

namespace {

constexpr const char* kParentClass = "QMVimageviewtest";
constexpr COLORREF kBackground = RGB(200, 40, 90);  // no grey: never a frame's colour

// What the view reported to the status bar.
std::vector<std::pair<int, int>> g_positions;
std::vector<int> g_values;
std::vector<std::string> g_zooms;  // the scale's texts

void RecordPosition(int column, int row) {
    g_positions.emplace_back(column, row);
}
void RecordValue(int value) {
    g_values.push_back(value);
}
void RecordZoom(const char* text) {
    g_zooms.emplace_back(text);
}

// The client area of a window as painted, one 0x00RRGGBB value per pixel,
// top row first.
using Picture = wintest::ClientPicture;

uint32_t Rgb(COLORREF c) {
    return uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
}
uint32_t Grey(int v) {
    return uint32_t(v) * 0x010101u;
}

// The first parameter of a wheel message: the keys held and the turn.
WPARAM WheelTurn(int keys, int delta) {
    return MAKEWPARAM(keys, static_cast<WORD>(delta));
}

SCROLLINFO BarInfo(HWND window, int bar) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    return info;
}

Picture Capture(HWND window) {
    return wintest::CaptureClient(window);
}

// How many pixels of `window`'s picture change when it is painted afresh:
// 0 when a scroll left the same picture as a full repaint.
int PixelsUnlikeAFreshPaint(HWND window) {
    const Picture scrolled = Capture(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    const Picture fresh = Capture(window);
    EXPECT_FALSE(fresh.pixels.empty());
    EXPECT_EQ(fresh.pixels.size(), scrolled.pixels.size());
    int wrong = 0;
    for (size_t i = 0; i < fresh.pixels.size() && i < scrolled.pixels.size(); ++i)
        wrong += scrolled.pixels[i] != fresh.pixels[i];
    return wrong;
}

class ImageViewTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        saved_ = {ViewerSettings.Zoom, ViewerSettings.Background, ViewerSettings.ColMap};
        ViewerSettings.Zoom = 0;
        ViewerSettings.Background = static_cast<int32_t>(kBackground);
        ViewerSettings.ColMap = 0;  // grey
        savedScale_ = {ViewerSettings.Shrink, ViewerSettings.FitWindow};
        ViewerSettings.Shrink = 1;
        ViewerSettings.FitWindow = 0;
        FileLoaded = 0;
        g_positions.clear();
        g_values.clear();
        g_zooms.clear();
        savedReadouts_ = ViewReadouts;
        ViewReadouts = {RecordPosition, RecordValue, RecordZoom};

        ASSERT_TRUE(RegisterImageViewClass(GetModuleHandleA(nullptr)));
        ASSERT_NE(parent_, nullptr);
        MainWindow = parent_;
    }

    // One parent for all the tests: destroying a top-level window costs
    // Wine a wait of seconds without a window manager.
    static void SetUpTestSuite() {
        const HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA parent = {};
        parent.lpfnWndProc = DefWindowProcA;
        parent.hInstance = instance;
        parent.lpszClassName = kParentClass;
        RegisterClassA(&parent);
        parent_ = CreateWindowA(kParentClass, "image view test", WS_POPUP | WS_VISIBLE, 10, 10, 800, 700, nullptr,
                                nullptr, instance, nullptr);
    }
    static void TearDownTestSuite() {
        if (parent_) DestroyWindow(parent_);
        parent_ = nullptr;
        UnregisterClassA(kParentClass, GetModuleHandleA(nullptr));
    }

    void TearDown() override {
        if (view_) DestroyWindow(view_);  // destroys the viewer
        EXPECT_EQ(TheViewer, nullptr);
        EXPECT_EQ(ImageView, nullptr);
        EXPECT_TRUE(UnregisterClassA(kImageViewClass, GetModuleHandleA(nullptr)));
        MainWindow = nullptr;
        FileLoaded = 0;
        ViewReadouts = savedReadouts_;
        ViewerSettings.Zoom = saved_[0];
        ViewerSettings.Background = saved_[1];
        ViewerSettings.ColMap = saved_[2];
        ViewerSettings.Shrink = savedScale_[0];
        ViewerSettings.FitWindow = savedScale_[1];
        ScratchTest::TearDown();
    }

    // Creates the view with a client area of `width` x `height` once both
    // scroll bars show (less when they do not).
    void CreateView(int width, int height) {
        view_ = CreateWindowA(kImageViewClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0,
                              width + GetSystemMetrics(SM_CXVSCROLL), height + GetSystemMetrics(SM_CYHSCROLL), parent_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kImageViewId)), GetModuleHandleA(nullptr),
                              nullptr);
        ASSERT_NE(view_, nullptr);
        ASSERT_EQ(ImageView, view_);
        ASSERT_NE(TheViewer, nullptr);
    }

    // Opens a one-frame movie as the open command does and paints it.
    void Open(const std::string& path, int32_t imageMin, int32_t imageMax) {
        const SharedMovie movie = LoadMovie(path.c_str());
        ASSERT_EQ(FramesOf(movie), 1u);
        FileLoaded = 1;
        CopyText(ViewerSettings.ImageFile, path.c_str());
        ViewerSettings.ImageMin = imageMin;
        ViewerSettings.ImageMax = imageMax;
        TheViewer->SetupMovie(movie);
        ASSERT_TRUE(TheViewer->HasFrame());
        UpdateWindow(view_);
    }

    // A one-frame raw movie of `width` x `height` samples sample(x, y).
    template <typename Sample>
    std::string Movie(uint16_t width, uint16_t height, uint16_t depth, Sample sample, uint16_t colour = 0) {
        std::vector<uint16_t> samples;
        for (uint16_t y = 0; y < height; ++y)
            for (uint16_t x = 0; x < width; ++x) samples.push_back(sample(x, y));
        QmvHeader header = qmvwriter::MakeHeader(width, height, depth);
        header.Colour = colour;
        // A new file each time: the movie open now is never rewritten under
        // the viewer's readers.
        return Write("view-" + std::to_string(++movies_) + ".qmv",
                     qmvwriter::BuildMovie(header, {{0.0, qmvwriter::RawPayload(samples, depth)}}));
    }

    void Zoom(int32_t step) {
        while (ViewerSettings.Zoom < step) ZoomIn();
        while (ViewerSettings.Zoom > step) ZoomOut();
        ASSERT_EQ(ViewerSettings.Zoom, step);
        UpdateWindow(view_);
    }

    RECT Client() const {
        RECT r;
        GetClientRect(view_, &r);
        return r;
    }

    // Compares the painted client area with the viewer's layout: pixel
    // (cx, cy) inside the painting shows image pixel (ScrollX + (cx -
    // ImageLeft) / f, ScrollY + cy / f) at the whole-number factor f,
    // coloured by `expected` (column, row); everything else is background.
    template <typename Expected>
    void ExpectPainting(int factor, Expected expected, COLORREF background = kBackground) {
        const MovieViewer& v = *TheViewer;
        const Picture picture = Capture(view_);
        ASSERT_EQ(picture.width, v.ClientWidth);
        ASSERT_EQ(picture.height, v.ClientHeight);
        ASSERT_FALSE(picture.pixels.empty());
        int wrong = 0;
        for (int cy = 0; cy < picture.height; ++cy) {
            for (int cx = 0; cx < picture.width; ++cx) {
                const int dx = cx - v.ImageLeft;
                const bool image = dx >= 0 && dx < v.VisibleWidth * factor && cy < v.VisibleHeight * factor;
                const uint32_t want =
                    image ? expected(v.ScrollX + dx / factor, v.ScrollY + cy / factor) : Rgb(background);
                if (picture.At(cx, cy) != want && ++wrong <= 5)
                    ADD_FAILURE() << "client (" << cx << ", " << cy << "): " << std::hex << picture.At(cx, cy)
                                  << " instead of " << want;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels painted wrongly at step " << ViewerSettings.Zoom;
    }

    static inline HWND parent_ = nullptr;
    HWND view_ = nullptr;
    std::array<int32_t, 3> saved_ = {};
    std::array<int32_t, 2> savedScale_ = {};
    CursorReadouts savedReadouts_ = {};
    int movies_ = 0;
};

// A 12-bit frame whose neighbouring columns and rows all differ on screen.
uint16_t Pattern(int x, int y) {
    return static_cast<uint16_t>((x * 31 + y * 57) % 1250);
}

TEST_F(ImageViewTest, PaintsTheFrameThroughTheMapping) {
    CreateView(400, 300);
    Open(Movie(37, 23, 12, Pattern), 100, 1100);
    const auto shown = [](int lo, int hi) {
        return [lo, hi](int x, int y) { return Grey(DisplayValue(Pattern(x, y), lo, hi)); };
    };

    // Step 0: centred, at the top; the top row of the frame is on top.
    ASSERT_EQ(TheViewer->ImageLeft, (Client().right - 37) / 2);
    ASSERT_EQ(TheViewer->HScrolling + TheViewer->VScrolling, 0);
    ExpectPainting(1, shown(100, 1100));
    EXPECT_EQ(Capture(view_).At(TheViewer->ImageLeft, 0), Grey(DisplayValue(Pattern(0, 0), 100, 1100)));
    EXPECT_NE(Pattern(0, 0), Pattern(0, 22));

    // Step 3: each pixel a 3 x 3 square, still centred.
    Zoom(3);
    ASSERT_EQ(TheViewer->ImageLeft, (Client().right - 3 * 37) / 2);
    ExpectPainting(3, shown(100, 1100));

    // A new intensity window refreshes the bitmap in place.
    ViewerSettings.ImageMin = 400;
    ViewerSettings.ImageMax = 800;
    RefreshDisplay(*TheViewer);
    UpdateWindow(view_);
    ExpectPainting(3, shown(400, 800));
}

// A frame change's read-out message paints the new frame before it
// returns: under load the queue's paint could come only after the next
// frame, which would then never be seen.
TEST_F(ImageViewTest, AFrameChangePaintsAtOnce) {
    CreateView(400, 300);
    Open(Movie(37, 23, 12, Pattern), 100, 1100);
    UpdateWindow(view_);
    InvalidateRect(view_, nullptr, FALSE);
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(view_, &pending, FALSE));
    SendMessageA(view_, kFrameReadoutsMessage, 0, 0);
    EXPECT_FALSE(GetUpdateRect(view_, &pending, FALSE));
    ExpectPainting(1, [](int x, int y) { return Grey(DisplayValue(Pattern(x, y), 100, 1100)); });
}

// The shown frame keeps the palette it was mapped with until it is mapped
// again, also when the view is repainted meanwhile; the other slot, mapped
// afterwards, paints with the new one.
TEST_F(ImageViewTest, APaletteReachesThePaintingWithTheNextMapping) {
    CreateView(400, 300);
    Open(Movie(37, 23, 12, Pattern), 0, 1250);
    const uint8_t* energy = PaletteBytes(kEnergyColourMap);
    ASSERT_NE(energy, nullptr);
    const auto grey = [](int x, int y) { return Grey(DisplayValue(Pattern(x, y), 0, 1250)); };
    const auto inEnergy = [&](int x, int y) {
        const uint8_t* e = energy + 4 * DisplayValue(Pattern(x, y), 0, 1250);
        return uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    };

    LoadColourMap(true, 0, 1);
    InvalidateRect(view_, nullptr, FALSE);
    UpdateWindow(view_);
    ExpectPainting(1, grey);

    TheViewer->GoToFrame(0);  // into the other slot, with the new palette
    UpdateWindow(view_);
    ExpectPainting(1, inEnergy);
    LoadColourMap(true, 0, 0);
}

TEST_F(ImageViewTest, ScrolledPaintingFollowsEveryScrollStep) {
    // At step 15 the client area holds 18 x 12 pixels and a strip of
    // background right of and below them.
    CreateView(15 * 18 + 7, 15 * 12 + 7);
    Open(Movie(37, 23, 12, Pattern), 100, 1100);
    Zoom(15);
    const RECT client = Client();
    ASSERT_EQ(client.right, 15 * 18 + 7);
    ASSERT_EQ(client.bottom, 15 * 12 + 7);
    ASSERT_EQ(TheViewer->VisibleWidth, 18);
    ASSERT_EQ(TheViewer->VisibleHeight, 12);
    ASSERT_EQ(TheViewer->ScrollX, (37 - 18) / 2);
    ASSERT_EQ(TheViewer->ScrollY, (23 - 12) / 2);
    const auto shown = [](int x, int y) { return Grey(DisplayValue(Pattern(x, y), 100, 1100)); };
    ExpectPainting(15, shown);

    const struct {
        void (*command)();
        int dx, dy;
    } steps[] = {{ScrollRight, 1, 0}, {ScrollDown, 0, 1}, {ScrollRight, 1, 0},
                 {ScrollLeft, -1, 0}, {ScrollUp, 0, -1},  {ScrollUp, 0, -1}};
    for (const auto& step : steps) {
        const int x = TheViewer->ScrollX, y = TheViewer->ScrollY;
        step.command();
        ASSERT_EQ(TheViewer->ScrollX, x + step.dx);
        ASSERT_EQ(TheViewer->ScrollY, y + step.dy);
        ExpectPainting(15, shown);
    }

    // The thumb dragged to the end, then one step too far.
    SendMessageA(view_, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 37 - 18), 0);
    EXPECT_EQ(TheViewer->ScrollX, 37 - 18);
    ExpectPainting(15, shown);
    SendMessageA(view_, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 37 - 18 + 1), 0);
    EXPECT_EQ(TheViewer->ScrollX, 37 - 18);
    SendMessageA(view_, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(TheViewer->ScrollY, 0);
    ExpectPainting(15, shown);
}

// Whatever a scroll step moves and paints, the result is what a painting
// of the whole view shows; at step 1 too, where a column is one and a half
// client pixels.
TEST_F(ImageViewTest, ScrollingLeavesWhatAFreshPaintingShows) {
    CreateView(15 * 18 + 7, 15 * 12 + 7);
    Open(Movie(300, 200, 12, Pattern), 0, 1250);
    void (*const steps[])() = {ScrollRight, ScrollDown, ScrollRight, ScrollLeft, ScrollUp, ScrollDown};
    for (int32_t step : {0, 1, 2, 7}) {
        Zoom(step);
        ASSERT_EQ(TheViewer->HScrolling + TheViewer->VScrolling, 2);
        for (auto* command : steps) {
            command();
            EXPECT_EQ(PixelsUnlikeAFreshPaint(view_), 0)
                << "step " << step << " at " << TheViewer->ScrollX << ", " << TheViewer->ScrollY;
        }
    }
}

TEST_F(ImageViewTest, ScrollBarsOfAZoomedLargeImage) {
    CreateView(700, 500);
    Open(Movie(640, 480, 8, [](int x, int y) { return static_cast<uint16_t>((x + y) & 0xFF); }), 0, 255);
    // It fits at step 0: no bars.
    EXPECT_EQ(BarInfo(view_, SB_HORZ).nMax, 0);
    RECT window;
    GetWindowRect(view_, &window);
    EXPECT_EQ(Client().right, window.right - window.left);

    for (int32_t step : {1, 2}) {
        Zoom(step);
        const RECT client = Client();
        const int visibleWidth = static_cast<int>(ClientToImage(client.right, step));
        const int visibleHeight = static_cast<int>(ClientToImage(client.bottom, step));
        EXPECT_EQ(TheViewer->ClientWidth, client.right);
        EXPECT_EQ(TheViewer->ClientHeight, client.bottom);
        const struct {
            int bar, image, visible;
        } bars[] = {{SB_HORZ, 640, visibleWidth}, {SB_VERT, 480, visibleHeight}};
        for (const auto& bar : bars) {
            const SCROLLINFO got = BarInfo(view_, bar.bar);
            EXPECT_EQ(got.nMin, 0);
            EXPECT_EQ(got.nMax, bar.image);
            EXPECT_EQ(got.nPage, UINT(bar.visible));
            EXPECT_EQ(got.nPos, (bar.image - bar.visible) / 2) << "step " << step;
        }
    }

    // Scroll requests move the first column and row shown and the bars.
    const int lastX = 640 - TheViewer->VisibleWidth, lastY = 480 - TheViewer->VisibleHeight;
    const int pageX = TheViewer->VisibleWidth / 2, pageY = TheViewer->VisibleHeight / 2;
    const struct {
        UINT message;
        int code, position, x, y;
    } requests[] = {
        {WM_HSCROLL, SB_LEFT, 0, 0, lastY / 2},
        {WM_HSCROLL, SB_LINELEFT, 0, 0, lastY / 2},
        {WM_HSCROLL, SB_PAGERIGHT, 0, pageX, lastY / 2},
        {WM_HSCROLL, SB_RIGHT, 0, lastX, lastY / 2},
        {WM_HSCROLL, SB_LINERIGHT, 0, lastX, lastY / 2},
        {WM_HSCROLL, SB_THUMBPOSITION, 100, 100, lastY / 2},
        {WM_VSCROLL, SB_BOTTOM, 0, 100, lastY},
        {WM_VSCROLL, SB_PAGEUP, 0, 100, lastY - pageY},
        {WM_VSCROLL, SB_THUMBTRACK, lastY + 1, 100, lastY},
        {WM_VSCROLL, SB_ENDSCROLL, 7, 100, lastY},
    };
    for (const auto& r : requests) {
        SendMessageA(view_, r.message, MAKEWPARAM(r.code, r.position), 0);
        EXPECT_EQ(TheViewer->ScrollX, r.x) << "code " << r.code;
        EXPECT_EQ(TheViewer->ScrollY, r.y) << "code " << r.code;
        EXPECT_EQ(GetScrollPos(view_, SB_HORZ), r.x);
        EXPECT_EQ(GetScrollPos(view_, SB_VERT), r.y);
    }
    ScrollRight();
    ScrollDown();
    EXPECT_EQ(TheViewer->ScrollX, 101);
    EXPECT_EQ(GetScrollPos(view_, SB_HORZ), 101);
    EXPECT_EQ(TheViewer->ScrollY, lastY);  // at the bottom already
    ScrollLeft();
    ScrollUp();
    EXPECT_EQ(TheViewer->ScrollX, 100);
    EXPECT_EQ(TheViewer->ScrollY, lastY - 1);
    EXPECT_EQ(GetScrollPos(view_, SB_VERT), lastY - 1);

    // Back to step 0: the bars go and the frame is centred again.
    Zoom(0);
    EXPECT_EQ(BarInfo(view_, SB_HORZ).nMax, 0);
    EXPECT_EQ(BarInfo(view_, SB_VERT).nMax, 0);
    EXPECT_EQ(Client().right, window.right - window.left);
    EXPECT_EQ(TheViewer->ScrollX, 0);
    EXPECT_EQ(TheViewer->ImageLeft, (700 + GetSystemMetrics(SM_CXVSCROLL) - 640) / 2);
}

TEST_F(ImageViewTest, ZoomStaysWithinItsStepsAndNeedsAMovie) {
    CreateView(300, 200);
    ZoomIn();  // no movie
    EXPECT_EQ(ViewerSettings.Zoom, 0);
    Open(Movie(10, 10, 8, [](int, int) { return uint16_t{9}; }), 0, 255);
    Zoom(15);
    ZoomIn();
    EXPECT_EQ(ViewerSettings.Zoom, 15);
    EXPECT_EQ(TheViewer->ImageLeft, (Client().right - 150) / 2);
    Zoom(0);
    ZoomOut();
    EXPECT_EQ(ViewerSettings.Zoom, 0);
    Zoom(4);
    FileLoaded = 0;
    ZoomIn();
    ZoomOut();
    EXPECT_EQ(ViewerSettings.Zoom, 4);
}

TEST_F(ImageViewTest, CursorReadsTheRawSixteenBitValue) {
    CreateView(400, 300);
    // Full 16-bit values, far above what any display value could be.
    const auto sample = [](int x, int y) { return static_cast<uint16_t>(4095 + x * 1000 + y * 7); };
    Open(Movie(37, 23, 16, sample), 0, 65535);
    Zoom(3);
    const int left = TheViewer->ImageLeft;
    ASSERT_EQ(left, (Client().right - 111) / 2);

    const struct {
        int mx, my, x, y;
    } moves[] = {
        {left + 5, 0, 1, 0},     // ImageLeft + 5 is column 1
        {left - 1, 10, -1, -1},  // the margin left of the image
        {left, 0, 0, 0},
        {left + 110, 68, 36, 22},  // the last pixel
        {left + 111, 68, -1, -1},  // right of it
        {left + 3 * 5 + 2, 3 * 4 + 1, 5, 4},
        {left + 60, 69, -1, -1},  // below the last row
    };
    for (const auto& m : moves) {
        const size_t reports = g_values.size();
        SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(m.mx, m.my));
        EXPECT_EQ(TheViewer->CursorX, m.x) << m.mx << ", " << m.my;
        EXPECT_EQ(TheViewer->CursorY, m.y) << m.mx << ", " << m.my;
        ASSERT_EQ(g_values.size(), reports + 1) << m.mx << ", " << m.my;
        EXPECT_EQ(g_positions.back(), std::make_pair(m.x, m.y));
        EXPECT_EQ(g_values.back(), m.x < 0 ? -1 : sample(m.x, m.y)) << m.mx << ", " << m.my;
    }
    EXPECT_EQ(TheViewer->MouseTracked, 1);

    // Another point on the same pixel reports nothing new.
    SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(left + 3, 0));
    const size_t reports = g_values.size();
    SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(left + 5, 2));
    EXPECT_EQ(g_values.size(), reports);
    EXPECT_EQ(g_values.back(), sample(1, 0));

    // The mouse leaves: both read-outs blank.
    SendMessageA(view_, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(TheViewer->MouseTracked, 0);
    EXPECT_EQ(TheViewer->CursorX, -1);
    EXPECT_EQ(TheViewer->CursorY, -1);
    EXPECT_EQ(g_positions.back(), std::make_pair(-1, 0));
    EXPECT_EQ(g_values.back(), -1);

    // Without a loaded movie nothing is under the cursor.
    FileLoaded = 0;
    SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(left + 5, 0));
    EXPECT_EQ(TheViewer->CursorX, -1);
    EXPECT_EQ(g_values.back(), -1);
}

// The mouse stands still while the layout or the movie changes under it:
// the read-outs follow to whatever pixel is under it now, or to none.
TEST_F(ImageViewTest, CursorReadoutFollowsLayoutAndMovieChanges) {
    CreateView(400, 300);
    const auto first = [](int x, int y) { return static_cast<uint16_t>(1000 + x * 100 + y); };
    const auto second = [](int x, int y) { return static_cast<uint16_t>(30000 + x * 100 + y); };
    Open(Movie(37, 23, 16, first), 0, 65535);
    Zoom(3);
    const int mx = TheViewer->ImageLeft + 3 * 20 + 1, my = 3 * 10 + 1;
    SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(mx, my));
    ASSERT_EQ(g_positions.back(), std::make_pair(20, 10));
    ASSERT_EQ(g_values.back(), first(20, 10));

    uint16_t (*sample)(int, int) = first;
    ImagePoint before{20, 10};
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"zoom in", [] { ZoomIn(); }},
        {"zoom out twice", [] { ZoomOut(), ZoomOut(); }},
        {"resize", [&] { SetWindowPos(view_, nullptr, 0, 0, 360, 250, SWP_NOMOVE | SWP_NOZORDER); }},
        {"open a movie of another size", [&] { Open(Movie(45, 30, 16, second), 0, 65535), sample = second; }},
        {"clear", [] { FileLoaded = 0, TheViewer->ClearMovie(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const ImagePoint under = FileLoaded ? PixelAt(*TheViewer, mx, my, ViewerSettings.Zoom) : ImagePoint{};
        EXPECT_FALSE(under == before);  // each change moves the pixel under the mouse
        before = under;
        EXPECT_EQ(TheViewer->CursorX, under.X);
        EXPECT_EQ(TheViewer->CursorY, under.Y);
        ASSERT_FALSE(g_positions.empty());
        EXPECT_EQ(g_positions.back().first, under.X);
        if (under.X >= 0) {
            EXPECT_EQ(g_positions.back().second, under.Y);
        }
        EXPECT_EQ(g_values.back(), under.X < 0 ? -1 : sample(under.X, under.Y));
    }
}

// A 2048 x 2048 frame of one grey with a 64-pixel square of another grey in
// each corner.
uint16_t Cornered(int x, int y) {
    const bool left = x < 64, right = x >= 2048 - 64, top = y < 64, bottom = y >= 2048 - 64;
    if (top && left) return 250;
    if (top && right) return 190;
    if (bottom && left) return 60;
    if (bottom && right) return 0;
    return 120;
}

// Fitting shows the whole large frame, shrunk with averaging, and keeps
// doing so as the view is resized, until a zoom command sets a scale.
TEST_F(ImageViewTest, FitToWindowShowsTheWholeLargeFrame) {
    CreateView(700, 650);
    Open(Movie(2048, 2048, 8, Cornered), 0, 255);
    ASSERT_EQ(TheViewer->HScrolling, 1);  // 1:1 is far too large
    FitToWindow();
    UpdateWindow(view_);
    const auto expectWholeFrame = [&](const char* what) {
        SCOPED_TRACE(what);
        const RECT client = Client();
        ViewZoom fit;
        ASSERT_TRUE(FitZoom(2048, 2048, client.right, client.bottom, fit));
        EXPECT_EQ(ViewerSettings.Shrink, fit.Shrink);
        EXPECT_GT(ViewerSettings.Shrink, 1);
        EXPECT_EQ(ViewerSettings.Zoom, 0);
        EXPECT_EQ(BarInfo(view_, SB_HORZ).nMax, 0);  // no bars: nothing to scroll
        EXPECT_EQ(BarInfo(view_, SB_VERT).nMax, 0);
        const MovieViewer& v = *TheViewer;
        EXPECT_EQ(v.VisibleWidth, 2048);
        EXPECT_EQ(v.VisibleHeight, 2048);
        const int w = static_cast<int>(ImageToClient(2048, fit)), h = w;
        EXPECT_EQ(v.ImageLeft, (client.right - w) / 2);
        const Picture p = Capture(view_);
        ASSERT_EQ(p.width, client.right);
        const int l = v.ImageLeft, r = l + w - 1, b = h - 1;
        EXPECT_EQ(p.At(l, 0), Grey(250));
        EXPECT_EQ(p.At(r, 0), Grey(190));
        EXPECT_EQ(p.At(l, b), Grey(60));
        EXPECT_EQ(p.At(r, b), Grey(0));
        EXPECT_EQ(p.At(l + w / 2, h / 2), Grey(120));
        EXPECT_EQ(p.At(l - 1, 0), Rgb(kBackground));
        EXPECT_EQ(p.At(r + 1, b), Rgb(kBackground));
        if (b + 1 < p.height) {
            EXPECT_EQ(p.At(l, b + 1), Rgb(kBackground));
        }
        // Where the square's edge falls inside a client pixel, the pixel
        // mixes both greys rather than showing one of them.
        if (64 % fit.Shrink != 0) {
            const uint32_t mixed = p.At(l + static_cast<int>(ImageToClient(64, fit)), 0);
            EXPECT_NE(mixed, Grey(250));
            EXPECT_NE(mixed, Grey(120));
        }
        // The read-out gives a pixel of the corner square painted there.
        SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(r, b));
        const ImagePoint corner = PixelAt(v, r, b, fit);
        EXPECT_GE(corner.X, 2048 - 64);
        EXPECT_GE(corner.Y, 2048 - 64);
        EXPECT_EQ(g_positions.back(), std::make_pair(corner.X, corner.Y));
        EXPECT_EQ(g_values.back(), 0);
        EXPECT_EQ(g_zooms.back(), " Fit 1:" + std::to_string(fit.Shrink));
    };
    expectWholeFrame("fitted");
    SetWindowPos(view_, nullptr, 0, 0, 430, 300, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(view_);
    expectWholeFrame("resized smaller");
    SetWindowPos(view_, nullptr, 0, 0, 780, 690, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(view_);
    expectWholeFrame("resized larger");

    // A zoom command ends fitting; a resize keeps the scale it set.
    const int32_t shrink = ViewerSettings.Shrink;
    ZoomIn();
    EXPECT_EQ(ViewerSettings.FitWindow, 0);
    EXPECT_EQ(ViewerSettings.Shrink, shrink - 1);
    EXPECT_EQ(g_zooms.back(), " Zoom 1:" + std::to_string(shrink - 1));
    SetWindowPos(view_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ViewerSettings.Shrink, shrink - 1);
    ZoomOut();  // below 1:1 zooming out goes on
    EXPECT_EQ(ViewerSettings.Shrink, shrink);
    ActualSize();
    EXPECT_EQ(ViewerSettings.Shrink, 1);
    EXPECT_EQ(ViewerSettings.Zoom, 0);
    EXPECT_EQ(g_zooms.back(), " Zoom 1:1");
    EXPECT_EQ(TheViewer->ScrollX, (2048 - TheViewer->VisibleWidth) / 2);  // the middle
}

// Ctrl+wheel zooms in and out about the cursor: the image pixel under it
// stays there, in the read-out and on the screen.
TEST_F(ImageViewTest, CtrlWheelKeepsThePixelUnderTheCursor) {
    CreateView(400, 300);
    const auto sample = [](int x, int y) { return static_cast<uint16_t>((x * 7 + y * 13) & 0xFF); };
    Open(Movie(2000, 1600, 8, sample), 0, 255);
    const int mx = 180, my = 87;  // at every level here the image reaches far enough around
    SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(mx, my));
    const ImagePoint pixel = PixelAt(*TheViewer, mx, my, 0);
    ASSERT_EQ(pixel, (ImagePoint{TheViewer->ScrollX + mx, TheViewer->ScrollY + my}));
    POINT screen = {mx, my};
    ClientToScreen(view_, &screen);
    const auto wheel = [&](int delta, int keys) {
        SendMessageA(view_, WM_MOUSEWHEEL, WheelTurn(keys, delta), MAKELPARAM(screen.x, screen.y));
        UpdateWindow(view_);
    };
    const struct {
        int delta;
        int32_t level;
    } turns[] = {{120, 1}, {120, 2}, {240, 4}, {-120 * 5, -1}, {-120 * 2, -3}, {60, -3}, {60, -2}, {120 * 3, 1}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(testing::Message() << "turn " << turn.delta << " to level " << turn.level);
        wheel(turn.delta, MK_CONTROL);
        const ViewZoom zoom{ViewerSettings.Zoom, ViewerSettings.Shrink};
        ASSERT_EQ(ZoomLevel(zoom), turn.level);
        ASSERT_EQ(TheViewer->HScrolling + TheViewer->VScrolling, 2);
        EXPECT_EQ(PixelAt(*TheViewer, mx, my, zoom), pixel);
        EXPECT_EQ(g_positions.back(), std::make_pair(pixel.X, pixel.Y));
        EXPECT_EQ(g_values.back(), sample(pixel.X, pixel.Y));
        const SCROLLINFO h = BarInfo(view_, SB_HORZ);
        EXPECT_EQ(h.nPos, TheViewer->ScrollX);
        EXPECT_EQ(static_cast<int>(h.nPage), TheViewer->VisibleWidth);
        if (turn.level >= 2) {
            const Picture p = Capture(view_);
            EXPECT_EQ(p.At(mx, my), Grey(sample(pixel.X, pixel.Y)));
            ExpectPainting(turn.level, [&](int x, int y) { return Grey(sample(x, y)); });
        }
    }
    EXPECT_EQ(g_zooms.back(), " Zoom 3:2");

    // Without a movie the wheel does not zoom.
    FileLoaded = 0;
    wheel(120, MK_CONTROL);
    EXPECT_EQ(ViewerSettings.Zoom, 1);
}

// The wheel, Shift+wheel, Shift+arrows and dragging with the left button
// scroll; the painting follows each.
TEST_F(ImageViewTest, WheelDragAndShiftArrowsScroll) {
    CreateView(400, 300);
    const auto sample = [](int x, int y) { return static_cast<uint16_t>((x * 5 + y * 11) & 0xFF); };
    Open(Movie(1000, 900, 8, sample), 0, 255);
    const auto shown = [&](int x, int y) { return Grey(sample(x, y)); };
    const int x0 = TheViewer->ScrollX, y0 = TheViewer->ScrollY;
    const int tenthX = TheViewer->VisibleWidth / 10, tenthY = TheViewer->VisibleHeight / 10;
    const struct {
        const char* what;
        std::function<void()> act;
        int dx, dy;  // from the previous position
    } steps[] = {
        {"wheel towards the user", [&] { SendMessageA(view_, WM_MOUSEWHEEL, WheelTurn(0, -120), 0); }, 0, tenthY},
        {"wheel away twice", [&] { SendMessageA(view_, WM_MOUSEWHEEL, WheelTurn(0, 240), 0); }, 0, -2 * tenthY},
        {"half a notch", [&] { SendMessageA(view_, WM_MOUSEWHEEL, WheelTurn(0, -60), 0); }, 0, 0},
        {"the other half", [&] { SendMessageA(view_, WM_MOUSEWHEEL, WheelTurn(0, -60), 0); }, 0, tenthY},
        {"Shift+wheel", [&] { SendMessageA(view_, WM_MOUSEWHEEL, WheelTurn(MK_SHIFT, -120), 0); }, tenthX, 0},
        {"tilt left", [&] { SendMessageA(view_, WM_MOUSEHWHEEL, WheelTurn(0, -120), 0); }, -tenthX, 0},
        {"Shift+Right", [] { ScrollPageRight(); }, tenthX, 0},
        {"Shift+Down", [] { ScrollPageDown(); }, 0, tenthY},
        {"Shift+Left", [] { ScrollPageLeft(); }, -tenthX, 0},
        {"Shift+Up", [] { ScrollPageUp(); }, 0, -tenthY},
        {"Right, still one pixel", [] { ScrollRight(); }, 1, 0},
        {"drag",
         [&] {
             SendMessageA(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
             SendMessageA(view_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(170, 160));
             SendMessageA(view_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 130));
             SendMessageA(view_, WM_LBUTTONUP, 0, MAKELPARAM(150, 130));
         },
         50, 20},
        {"moving after the drag", [&] { SendMessageA(view_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)); }, 0, 0},
        {"drag past the start",
         [&] {
             SendMessageA(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
             SendMessageA(view_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-20000 + 65536, 399));
             SendMessageA(view_, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
         },
         0, 0},
    };
    int x = x0, y = y0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        UpdateWindow(view_);
        x += step.dx;
        y += step.dy;
        if (std::string(step.what) == "drag past the start") {
            x = TheViewer->ImageWidth - TheViewer->VisibleWidth;  // dragged far left: the right end shows
            y = 0;
        }
        EXPECT_EQ(TheViewer->ScrollX, x);
        EXPECT_EQ(TheViewer->ScrollY, y);
        EXPECT_EQ(BarInfo(view_, SB_HORZ).nPos, x);
        EXPECT_EQ(BarInfo(view_, SB_VERT).nPos, y);
        ExpectPainting(1, shown);
    }
    EXPECT_EQ(GetCapture(), nullptr);
}

// Shrunk, scrolling by one pixel repaints what a fresh painting shows.
TEST_F(ImageViewTest, ShrunkScrollingLeavesWhatAFreshPaintingShows) {
    CreateView(300, 200);
    Open(Movie(1300, 900, 12, Pattern), 0, 1250);
    ViewerSettings.Shrink = 3;
    RelayoutImageView(*TheViewer, Client().right, Client().bottom);
    UpdateWindow(view_);
    ASSERT_EQ(TheViewer->HScrolling + TheViewer->VScrolling, 2);
    void (*const steps[])() = {ScrollRight, ScrollDown, ScrollPageRight, ScrollLeft, ScrollPageUp};
    for (auto* command : steps) {
        const int x = TheViewer->ScrollX, y = TheViewer->ScrollY;
        command();
        EXPECT_NE(TheViewer->ScrollX * 10000 + TheViewer->ScrollY, x * 10000 + y);
        EXPECT_EQ(PixelsUnlikeAFreshPaint(view_), 0) << "at " << TheViewer->ScrollX << ", " << TheViewer->ScrollY;
    }
}

TEST_F(ImageViewTest, RightClickGoesToTheMainWindow) {
    CreateView(300, 200);
    SendMessageA(view_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 34));
    POINT expected = {12, 34};
    ClientToScreen(view_, &expected);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, MainWindow, WM_NCRBUTTONDOWN, WM_NCRBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(message.wParam, WPARAM{HTCLIENT});
    EXPECT_EQ(GET_X_LPARAM(message.lParam), expected.x);
    EXPECT_EQ(GET_Y_LPARAM(message.lParam), expected.y);
}

TEST_F(ImageViewTest, BackgroundChangesTheClassBrush) {
    CreateView(300, 200);
    const auto old = reinterpret_cast<HBRUSH>(GetClassLongPtrA(view_, GCLP_HBRBACKGROUND));
    LOGBRUSH brush = {};
    ASSERT_EQ(GetObjectA(old, sizeof brush, &brush), int(sizeof brush));
    EXPECT_EQ(brush.lbColor, kBackground);
    UpdateWindow(view_);
    EXPECT_EQ(Capture(view_).At(150, 100), Rgb(kBackground));

    const COLORREF green = RGB(10, 220, 30);
    ViewerSettings.Background = static_cast<int32_t>(green);
    ApplyBackground();
    const auto now = reinterpret_cast<HBRUSH>(GetClassLongPtrA(view_, GCLP_HBRBACKGROUND));
    ASSERT_NE(now, old);
    ASSERT_EQ(GetObjectA(now, sizeof brush, &brush), int(sizeof brush));
    EXPECT_EQ(brush.lbColor, green);
    EXPECT_EQ(GetObjectType(old), 0u);  // the old brush is deleted

    UpdateWindow(view_);
    const Picture picture = Capture(view_);
    for (int y = 0; y < picture.height; y += 7)
        for (int x = 0; x < picture.width; x += 7) ASSERT_EQ(picture.At(x, y), Rgb(green)) << x << ", " << y;

    // And under a frame, around it.
    Open(Movie(8, 6, 8, [](int x, int y) { return static_cast<uint16_t>(x * 30 + y); }), 0, 255);
    ExpectPainting(
        1, [](int x, int y) { return Grey(x * 30 + y); }, green);
}

TEST_F(ImageViewTest, ColourFramePaintsItsColourImage) {
    CreateView(200, 150);
    // A Bayer mosaic: the bitmap is made from the 24-bit image.
    Open(Movie(
             8, 6, 8, [](int x, int y) { return static_cast<uint16_t>(20 + x * 25 + y * 13); }, 2),
         0, 255);
    const MovieViewer& v = *TheViewer;
    const uint8_t* rgb = v.Rgb[v.Shown];
    const uint32_t stride = (3 * 8 + 3) & ~3u;
    const auto shown = [&](int x, int y) {
        const uint8_t* p = rgb + (5 - y) * stride + 3 * x;  // bottom row first, blue, green, red
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    };
    // The demosaic colours the frame: not every pixel is grey.
    bool coloured = false;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) coloured = coloured || shown(x, y) % 0x010101u != 0;
    EXPECT_TRUE(coloured);
    ExpectPainting(1, shown);
}

// Movies opened one after another in the same view: each paints its own
// frame, in its own size and kind, through the palette its header and the
// settings choose; nothing of an earlier movie shows through.
TEST_F(ImageViewTest, EachMovieOpenedInTheViewPaintsItself) {
    CreateView(400, 300);
    ViewerSettings.ColMap = 1;  // the Energy palette for monochrome movies
    const uint8_t* energy = PaletteBytes(kEnergyColourMap);
    ASSERT_NE(energy, nullptr);
    const auto other = [](int x, int y) { return static_cast<uint16_t>(1250 - (x * 13 + y * 41) % 1200); };
    uint16_t (*const pattern)(int, int) = Pattern;
    struct Case {
        const char* what;
        uint16_t width, height, colour;
        uint16_t (*sample)(int, int);
    } cases[] = {
        {"monochrome", 37, 23, 0, pattern},
        {"monochrome of another size", 20, 30, 0, other},
        {"monochrome of the same size", 20, 30, 0, pattern},
        {"colour mosaic after monochrome", 20, 30, 2, other},
        {"colour 3, which is no mosaic", 20, 30, 3, pattern},
        {"monochrome after colour", 20, 30, 0, other},
        {"monochrome of the first size", 37, 23, 0, pattern},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Movie(c.width, c.height, 12, c.sample, c.colour), 0, 1250);
        TheViewer->GoToFrame(0);  // both slots now hold this movie's frame
        UpdateWindow(view_);
        const MovieViewer& v = *TheViewer;
        ASSERT_EQ(v.ImageWidth, c.width);
        const uint8_t* rgb = v.Rgb[v.Shown];
        const uint32_t stride = (3u * c.width + 3u) & ~3u;
        ExpectPainting(1, [&](int x, int y) {
            const uint8_t value = DisplayValue(c.sample(x, y), 0, 1250);
            if (c.colour == 1 || c.colour == 2) {
                const uint8_t* p = rgb + (c.height - 1 - y) * stride + 3 * x;  // bottom row first
                return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            }
            if (c.colour != 0) return Grey(value);
            const uint8_t* e = energy + 4 * value;
            return uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
        });
    }
}

// A view made beside the one on screen gets a viewer of its own and leaves
// the first on screen; destroying it leaves the first as it was.
TEST_F(ImageViewTest, ViewsBesideTheFirstHaveTheirOwnViewer) {
    CreateView(300, 200);
    MovieViewer* first = TheViewer;
    HWND second = CreateWindowA(kImageViewClass, "", WS_CHILD, 0, 0, 10, 10, parent_, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TheViewer, first);
    EXPECT_EQ(ImageView, view_);
    EXPECT_EQ(ViewerOfView(view_), first);
    ASSERT_NE(ViewerOfView(second), nullptr);
    EXPECT_NE(ViewerOfView(second), first);
    EXPECT_EQ(ViewerOfView(parent_), nullptr);  // no view
    DestroyWindow(second);
    EXPECT_EQ(TheViewer, first);
    EXPECT_EQ(ImageView, view_);
    DestroyWindow(std::exchange(view_, nullptr));
    EXPECT_EQ(TheViewer, nullptr);
    EXPECT_EQ(ImageView, nullptr);
}

}  // namespace
