// The main window driven in-process: start-up, layout, commands and the
// state it leaves in the registry.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "display/ImageView_win.h"
#include "display/ViewGeometry.h"
#include "movie/MovieLoader.h"
#include "base/UserMessage.h"
#include "playback/MovieViewer.h"
#include "display/Bars_win.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/RecentMovies.h"
#include "base/Settings.h"
#include "dialogs/HelpText.h"
#include "dialogs/SmallDialogs_win.h"
#include "shell/Startup.h"
#include "base/Version.h"
#include "base/Handles_win.h"

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) {
    g_messages.push_back(text);
}

bool Pump(DWORD milliseconds = 50) {
    return wintest::Pump(milliseconds, true);
}

RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The File menu as shown: each item's command (0 for a separator) and text.
struct MenuItem {
    UINT command;
    std::string text;
    bool operator==(const MenuItem&) const = default;
};

std::vector<MenuItem> FileMenu() {
    HMENU file = GetSubMenu(MainMenu, 0);
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
        char text[300] = {};
        GetMenuStringA(file, i, text, sizeof text, MF_BYPOSITION);
        const bool separator = GetMenuState(file, i, MF_BYPOSITION) & MF_SEPARATOR;
        items.push_back({separator ? 0u : GetMenuItemID(file, i), text});
    }
    return items;
}

void Drop(const std::vector<std::string>& files) {
    wintest::DropFiles(files);
}

std::string StatusText(int part) {
    char text[256] = {};
    SendMessageA(StatusBar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

class MainWindowTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        g_messages.clear();
        previous_ = SetMessageSink(Collect);
        CommandLineFile[0] = '\0';
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
    }
    void TearDown() override {
        if (MainWindow) Close();
        wintest::UnregisterViewerClasses();
        SetMessageSink(previous_);
        ScratchTest::TearDown();
    }

    // Starts the main window as the program does, with `commandLine`.
    void Start(const std::string& commandLine = "", int width = 800, int height = 600) {
        wintest::StartMainWindow(commandLine, width, height);
    }

    void Close() { wintest::CloseMainWindow(); }
    void Command(int command) { wintest::RunCommand(command); }

    std::string Title() {
        char text[512] = {};
        GetWindowTextA(MainWindow, text, sizeof text);
        return text;
    }

    // A raw 12-bit movie; frame i holds samples equal to base + i and is
    // taken at start + i * 0.0125 s.
    std::string Movie(const char* name, uint32_t frames, int32_t shot = 42, double start = 0, uint16_t base = 0) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back(
                {start + i * 0.0125,
                 qmvwriter::RawPayload(std::vector<uint16_t>(64 * 48, static_cast<uint16_t>(base + i)), 12)});
        QmvHeader h = qmvwriter::MakeHeader(64, 48, 12);
        h.Shot = shot;
        return Write(name, qmvwriter::BuildMovie(h, records));
    }

    MessageSink previous_ = nullptr;
};

TEST_F(MainWindowTest, StartsWithTheCommandLineMovie) {
    const std::string movie = Movie("one.qmv", 1, -123);
    Start(movie);
    EXPECT_EQ(Title(), "DAZuzer - " + movie);
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(std::string(ViewerSettings.ImageFile), movie);
    ASSERT_NE(TheViewer, nullptr);
    EXPECT_EQ(TheViewer->CurFrame, 0);
    EXPECT_EQ(TheViewer->Play, 0);  // one frame: nothing to play
    EXPECT_EQ(StatusText(0), " Shot z123");
    EXPECT_EQ(StatusText(2), " 0000");
    EXPECT_TRUE(g_messages.empty());
}

// Settings of a build without the scales below 1:1 start the view as they
// always did; the new scales are kept in values of their own, beside a
// "Zoom" that such a build reads as 1:1.
TEST_F(MainWindowTest, ScalesBelowOneToOneAndFittingPersist) {
    const int32_t stored = 2;
    wintest::WriteValue(HKEY_CURRENT_USER, "Zoom", REG_BINARY, &stored, 4);
    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    const std::string movie = Movie("scales.qmv", 1);
    Start(movie);
    ASSERT_NE(TheViewer, nullptr);
    EXPECT_EQ(ViewerSettings.Zoom, 2);
    EXPECT_EQ(ViewerSettings.Shrink, 1);
    EXPECT_EQ(ViewerSettings.FitWindow, 0);
    EXPECT_EQ(TheViewer->ImageLeft, (TheViewer->ClientWidth - 128) / 2);
    EXPECT_EQ(TheViewer->VisibleWidth, 64);
    EXPECT_EQ(StatusText(1), " Zoom 2:1");

    Command(cmd::FitWindow);
    ViewZoom fit;
    ASSERT_TRUE(FitZoom(64, 48, TheViewer->ClientWidth, TheViewer->ClientHeight, fit));
    EXPECT_EQ(ViewerSettings.Zoom, fit.Zoom);
    EXPECT_GT(ViewerSettings.Zoom, 2);
    EXPECT_EQ(StatusText(1), " Fit " + std::to_string(fit.Zoom) + ":1");
    Command(cmd::ActualSize);
    EXPECT_EQ(ViewerSettings.Zoom, 0);
    EXPECT_EQ(ViewerSettings.FitWindow, 0);
    // The wheel reaches the main window, which hands it to the view.
    SendMessageA(MainWindow, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(ViewerSettings.Shrink, 3);
    EXPECT_EQ(StatusText(1), " Zoom 1:3");
    Close();
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "Zoom"), 0);
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "Shrink"), 3);
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "FitWindow"), 0);

    LoadSettings(ViewerSettings, store);
    Start(movie);
    EXPECT_EQ(ViewerSettings.Shrink, 3);
    EXPECT_EQ(TheViewer->ImageLeft, (TheViewer->ClientWidth - 64 / 3) / 2);
    Command(cmd::FitWindow);
    Close();
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "FitWindow"), 1);
}

// Config > Keep the set speed: off with an older build's settings, flipped
// by its command with the check mark, and kept in a value of its own.
TEST_F(MainWindowTest, KeepTheSetSpeedTogglesAndPersists) {
    const auto checked = [] { return (GetMenuState(MainMenu, cmd::KeepSpeed, MF_BYCOMMAND) & MF_CHECKED) != 0; };
    wintest::ClearSettingsKeys();
    const int32_t rate = 300;
    wintest::WriteValue(HKEY_CURRENT_USER, "Rate", REG_BINARY, &rate, 4);
    RegistryStore store;
    // Each start finds what the one before stored: off, then on.
    for (const int32_t before : {0, 1}) {
        SCOPED_TRACE(before);
        LoadSettings(ViewerSettings, store);
        Start();
        EXPECT_EQ(ViewerSettings.KeepSpeed, before);
        EXPECT_EQ(checked(), before == 1);
        Command(cmd::KeepSpeed);
        EXPECT_EQ(ViewerSettings.KeepSpeed, 1 - before);
        EXPECT_EQ(checked(), before == 0);
        Close();
        EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "KeepSpeed"), 1 - before);
    }
    LoadSettings(ViewerSettings, store);
    EXPECT_EQ(ViewerSettings.KeepSpeed, 0);
}

TEST_F(MainWindowTest, StartsWithoutAMovie) {
    Start();
    EXPECT_EQ(Title(), "QMV file viewer");
    EXPECT_EQ(FileLoaded, 0);
    EXPECT_TRUE(g_messages.empty());
    // Commands that need a movie do nothing; the limits still move.
    const int zoom = ViewerSettings.Zoom;
    Command(cmd::ZoomIn);
    EXPECT_EQ(ViewerSettings.Zoom, zoom);
    const int32_t imageMax = ViewerSettings.ImageMax;
    Command(cmd::IncBrightness);
    EXPECT_LT(ViewerSettings.ImageMax, imageMax);
}

TEST_F(MainWindowTest, FailedStartupLoadForgetsTheMovie) {
    const std::string remembered = Movie("remembered.qmv", 1);
    CopyText(ViewerSettings.ImageFile, remembered.c_str());
    const std::string missing = dir_ + "missing.qmv";
    Start(missing);
    EXPECT_EQ(Title(), "QMV file viewer");
    EXPECT_EQ(FileLoaded, 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Can't open file (" + missing + ")");
    EXPECT_STREQ(ViewerSettings.ImageFile, "");
    Close();
    EXPECT_EQ(wintest::ReadText(HKEY_CURRENT_USER, "ImageFile"), "");
}

TEST_F(MainWindowTest, LayoutFollowsTheBars) {
    Start("", 800, 600);
    RECT client;
    const int rebarHeight = ChildRect(Rebar).bottom - ChildRect(Rebar).top;
    const int statusHeight = ChildRect(StatusBar).bottom - ChildRect(StatusBar).top;
    ASSERT_GT(rebarHeight, 0);
    ASSERT_GT(statusHeight, 0);
    // The tool bar keeps to its band: the read-outs beside it, or wrapped
    // below it, stay visible.
    RECT tools, shot, time;
    GetWindowRect(ToolBar, &tools);
    GetWindowRect(ShotReadout, &shot);
    GetWindowRect(TimeReadout, &time);
    EXPECT_TRUE(tools.right <= shot.left || tools.bottom <= shot.top);
    EXPECT_TRUE(shot.right <= time.left || shot.bottom <= time.top);  // side by side, or the time band wrapped
    EXPECT_GT(shot.right - shot.left, 100);

    struct Case {
        int toggle;  // command flipping a bar before the check, 0 for none
        bool toolbar, status;
    } cases[] = {{0, true, true},
                 {cmd::ToolBar, false, true},
                 {cmd::StatusBar, false, false},
                 {cmd::ToolBar, true, false},
                 {cmd::StatusBar, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        if (c.toggle) Command(c.toggle);
        GetClientRect(MainWindow, &client);
        const int top = c.toolbar ? rebarHeight : 0;
        const int bottom = client.bottom - (c.status ? statusHeight : 0);
        const RECT view = ChildRect(ImageView), bar = ChildRect(ColourBar);
        EXPECT_EQ(bar.left, client.right - 10);
        EXPECT_EQ(bar.right - bar.left, 10);
        EXPECT_EQ(bar.top, top);
        EXPECT_EQ(bar.bottom, bottom);
        EXPECT_EQ(view.left, 0);
        EXPECT_EQ(view.right, client.right - 10);
        EXPECT_EQ(view.top, top);
        EXPECT_EQ(view.bottom, bottom);
        EXPECT_EQ(IsWindowVisible(Rebar) != 0, c.toolbar);
        EXPECT_EQ(IsWindowVisible(StatusBar) != 0, c.status);
    }

    // The menu bar comes and goes with its command; the check marks follow.
    Command(cmd::MenuBar);
    EXPECT_EQ(GetMenu(MainWindow), nullptr);
    EXPECT_FALSE(GetMenuState(MainMenu, cmd::MenuBar, MF_BYCOMMAND) & MF_CHECKED);
    Command(cmd::MenuBar);
    EXPECT_EQ(GetMenu(MainWindow), MainMenu);
    Command(cmd::ToolBar);
    Close();
    EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "ViewMode"), 5);  // the tool bar stays hidden next time
}

// The bars, the menu bar and the check marks as the stored ViewMode has
// them, hidden ones included; ViewMode goes back unchanged at exit.
TEST_F(MainWindowTest, StartsWithTheBarsOfTheStoredViewMode) {
    struct Case {
        int32_t viewMode, colMap;
    } cases[] = {{0, 1}, {2, 0}, {5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ViewMode " + std::to_string(c.viewMode));
        wintest::ClearSettingsKeys();
        wintest::WriteValue(HKEY_CURRENT_USER, "ViewMode", REG_BINARY, &c.viewMode, 4);
        wintest::WriteValue(HKEY_CURRENT_USER, "ColMap", REG_BINARY, &c.colMap, 4);
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        Start();
        const bool menu = c.viewMode & 1, toolbar = c.viewMode & 2, status = c.viewMode & 4;
        EXPECT_EQ(GetMenu(MainWindow) == MainMenu, menu);
        EXPECT_EQ(GetMenu(MainWindow) == nullptr, !menu);
        EXPECT_EQ(IsWindowVisible(Rebar) != 0, toolbar);
        EXPECT_EQ(IsWindowVisible(StatusBar) != 0, status);
        const struct {
            int command;
            bool checked;
        } marks[] = {{cmd::MenuBar, menu},
                     {cmd::ToolBar, toolbar},
                     {cmd::StatusBar, status},
                     {cmd::ColourMap, (c.colMap & 1) != 0}};
        for (const auto& m : marks)
            EXPECT_EQ((GetMenuState(MainMenu, m.command, MF_BYCOMMAND) & MF_CHECKED) != 0, m.checked) << m.command;
        RECT client;
        GetClientRect(MainWindow, &client);
        const int top = toolbar ? ChildRect(Rebar).bottom - ChildRect(Rebar).top : 0;
        const int bottom = client.bottom - (status ? ChildRect(StatusBar).bottom - ChildRect(StatusBar).top : 0);
        EXPECT_EQ(ChildRect(ImageView).top, top);
        EXPECT_EQ(ChildRect(ImageView).bottom, bottom);
        EXPECT_EQ(ChildRect(ColourBar).top, top);
        EXPECT_EQ(ChildRect(ColourBar).bottom, bottom);
        Close();
        EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "ViewMode"), c.viewMode);
    }
}

// At exit the window's state is saved as it stands: its rectangle and
// ViewMode's low bits while restored, only ViewMode with the maximised bit
// while maximised (the rectangle of the restored window stays), nothing
// while minimised.
TEST_F(MainWindowTest, WindowStateSavedAtExit) {
    const int32_t stored[4] = {11, 22, 333, 244};
    const int32_t storedMode = 0x10007;  // with a bit the program does not know
    struct Case {
        const char* what;
        int show;
        int32_t viewMode;  // in the registry afterwards
        bool rectangle;    // the window's rectangle written
    } cases[] = {
        {"restored", SW_SHOWNORMAL, 0x07, true},
        {"maximised", SW_MAXIMIZE, 0x10107, false},
        {"minimised", SW_MINIMIZE, storedMode, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wintest::ClearSettingsKeys();
        wintest::WriteValue(HKEY_CURRENT_USER, "Window", REG_BINARY, stored, sizeof stored);
        wintest::WriteValue(HKEY_CURRENT_USER, "ViewMode", REG_BINARY, &storedMode, 4);
        Start();
        ShowWindow(MainWindow, c.show);
        Pump();
        ASSERT_EQ(IsZoomed(MainWindow) != 0, c.show == SW_MAXIMIZE);
        ASSERT_EQ(IsIconic(MainWindow) != 0, c.show == SW_MINIMIZE);
        RECT r;
        GetWindowRect(MainWindow, &r);
        Close();
        DWORD type = 0;
        std::vector<uint8_t> data;
        ASSERT_TRUE(wintest::ReadValue(HKEY_CURRENT_USER, "Window", type, data));
        ASSERT_EQ(data.size(), 16u);
        int32_t saved[4];
        memcpy(saved, data.data(), sizeof saved);
        const std::vector<int32_t> expected =
            c.rectangle ? std::vector<int32_t>{r.left, r.top, r.right - r.left, r.bottom - r.top}
                        : std::vector<int32_t>(stored, stored + 4);
        EXPECT_EQ(std::vector<int32_t>(saved, saved + 4), expected);
        EXPECT_EQ(wintest::ReadNumber(HKEY_CURRENT_USER, "ViewMode"), c.viewMode);
    }
}

TEST_F(MainWindowTest, FrameCommands) {
    Start(Movie("many.qmv", 25));
    ASSERT_EQ(FileLoaded, 1);
    // A movie of several frames plays at once.
    EXPECT_NE(TheViewer->Play, 0);
    Command(cmd::PlayStop);
    EXPECT_EQ(TheViewer->Play, 0);
    Command(cmd::Rewind);
    EXPECT_EQ(TheViewer->CurFrame, 0);
    struct Step {
        int command, frame;
        const char* item;  // its text in the menu
    } steps[] = {{cmd::NextFrame, 1, "Next image\tPgDn"},  {cmd::Forward10, 11, "Next +10\tCtl_PgDn"},
                 {cmd::Back10, 1, "Prev -10\tCtl_PgUp"},   {cmd::PrevFrame, 0, "Prev image\tPgUp"},
                 {cmd::PrevFrame, 24, "Prev image\tPgUp"}, {cmd::NextFrame, 0, "Next image\tPgDn"}};
    for (const Step& s : steps) {
        Command(s.command);
        EXPECT_EQ(TheViewer->CurFrame, s.frame) << s.command;
        EXPECT_EQ(StatusText(2), (s.frame < 10 ? " 000" : " 00") + std::to_string(s.frame));
        char item[64] = {};
        GetMenuStringA(MainMenu, s.command, item, sizeof item, MF_BYCOMMAND);
        EXPECT_STREQ(item, s.item);
    }
    const int zoom = ViewerSettings.Zoom;
    Command(cmd::ZoomIn);
    EXPECT_EQ(ViewerSettings.Zoom, zoom + 1);
    Command(cmd::ZoomOut);
    EXPECT_EQ(ViewerSettings.Zoom, zoom);
    Command(cmd::PlayBackward);
    EXPECT_EQ(TheViewer->Play, -1);
    Command(cmd::PlayStop);
    EXPECT_EQ(TheViewer->Play, 0);
}

// Opening a movie after another of the same size whose only frame has the
// same index: nothing of the first may stay, whether the new frame can be
// read or not.
TEST_F(MainWindowTest, AnOpenLeavesNothingOfThePreviousMovie) {
    struct Case {
        const char* what;
        bool readable;
        const char *frame, *time;  // status parts 2 and 3 afterwards
    } cases[] = {{"readable", true, " 0000", " 0.2500"}, {"unreadable", false, " ", " "}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = Movie("first.qmv", 1, 42, 0.5, 4095);
        SharedMovie movie;
        ASSERT_TRUE(OpenChosenMovie(first.c_str(), ViewerSettings, movie));
        ShowOpenedMovie(movie);
        Pump();
        ASSERT_EQ(StatusText(3), " 0.5000");
        const std::string second = Movie("second.qmv", 1, 42, 0.25, 0);
        ASSERT_TRUE(OpenChosenMovie(second.c_str(), ViewerSettings, movie));
        if (!c.readable) {
            ASSERT_TRUE(DeleteFileA(second.c_str()));  // the frame is read at the set-up
        }
        ShowOpenedMovie(movie);
        Pump();
        EXPECT_EQ(Title(), "DAZuzer - " + second);
        EXPECT_EQ(TheViewer->HasFrame(), c.readable);
        EXPECT_EQ(StatusText(2), c.frame);
        EXPECT_EQ(StatusText(3), c.time);
        // What shows equals what a fresh painting of everything shows.
        const auto view = wintest::CaptureClient(ImageView).pixels;
        const auto time = wintest::CaptureClient(TimeReadout).pixels;
        RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(view == wintest::CaptureClient(ImageView).pixels);
        EXPECT_TRUE(time == wintest::CaptureClient(TimeReadout).pixels);
    }
}

std::wstring StatusTextW(int part) {
    wchar_t text[512] = {};
    SendMessageW(StatusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    return text;
}

// A frame whose JPEG-2000 data is damaged is stepped onto and past: the view
// shows its background, the status bar says why, the exports refuse it with
// the same words, and playback passes it on its schedule.
TEST_F(MainWindowTest, AnUnreadableFrameShowsTheBackgroundAndSaysWhy) {
    std::vector<qmvwriter::Frame> records;
    for (uint16_t i = 0; i < 5; ++i) {
        std::vector<uint16_t> samples(64 * 48);
        for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint16_t>((k * 37 + i * 500) % 4096);
        records.push_back({i * 0.01, i == 2 ? qmvwriter::Bytes(300, 0x5A)
                                            : qmvwriter::EncodeJpeg2000(samples, 64, 48, 12, {.jp2File = false})});
    }
    Start(Write("damaged.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(64, 48, 12, "JPC"), records)));
    ASSERT_EQ(FileLoaded, 1);
    CopyText(ViewerSettings.OutputDir, dir_.c_str());
    Command(cmd::PlayStop);
    Command(cmd::Rewind);
    Command(cmd::NextFrame);
    ASSERT_EQ(TheViewer->CurFrame, 1);
    const std::wstring scale = StatusTextW(1);
    const uint32_t bgr = static_cast<uint32_t>(ViewerSettings.Background) & 0xFFFFFF;
    const uint32_t background = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | bgr >> 16;
    auto allBackground = [&] {
        RedrawWindow(ImageView, nullptr, nullptr, RDW_UPDATENOW);
        const auto picture = wintest::CaptureClient(ImageView);
        return !picture.pixels.empty() && std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                                      [&](uint32_t p) { return (p & 0xFFFFFF) == background; });
    };
    EXPECT_FALSE(allBackground());

    const std::wstring reason = L"frame 2 cannot be shown: the JPEG-2000 data is damaged";
    Command(cmd::NextFrame);
    EXPECT_EQ(TheViewer->CurFrame, 2);
    EXPECT_EQ(StatusText(2), " 0002");
    EXPECT_TRUE(StatusTextW(1) == reason) << wintest::Utf8(StatusTextW(1));
    EXPECT_TRUE(allBackground());
    for (int command : {cmd::WriteBmp, cmd::WritePng, cmd::WriteBin}) Command(command);
    EXPECT_TRUE(StatusTextW(1) == reason);
    EXPECT_TRUE(wintest::FilesInW(wintest::Wide(dir_), L"0_*").empty());

    Command(cmd::NextFrame);
    EXPECT_EQ(TheViewer->CurFrame, 3);
    EXPECT_TRUE(StatusTextW(1) == scale) << wintest::Utf8(StatusTextW(1));
    EXPECT_FALSE(allBackground());
    Command(cmd::PrevFrame);
    EXPECT_EQ(TheViewer->CurFrame, 2);
    Command(cmd::PrevFrame);
    EXPECT_EQ(TheViewer->CurFrame, 1);

    // Played from frame 1 at 10 ms a frame, playback passes frame 2 and
    // comes round to frame 1 again.
    ViewerSettings.Rate = 1;
    Command(cmd::PlayStop);
    bool passed = false;  // a frame after the unreadable one came
    for (int i = 0; i < 2000 && !passed; ++i) {
        Pump(5);
        const int frame = TheViewer->CurFrame;
        passed = frame == 3 || frame == 4;
    }
    EXPECT_NE(TheViewer->Play, 0);
    Command(cmd::PlayStop);
    TheViewer->StopAndWait();
    EXPECT_TRUE(passed);
}

// The mouse held still over the image while a bar is hidden or shown: the
// image moves under it, and the read-out follows as if the mouse had moved.
TEST_F(MainWindowTest, PixelReadoutFollowsTheImageWhenTheBarsChange) {
    std::vector<qmvwriter::Frame> records;
    std::vector<uint16_t> rows(300 * 200);
    for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<uint16_t>(k / 300);  // each row its number
    records.push_back({0, qmvwriter::RawPayload(rows, 12)});
    Start(Write("rows.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(300, 200, 12), records)));
    ASSERT_EQ(FileLoaded, 1);
    for (int command : {cmd::ToolBar, cmd::MenuBar, cmd::ToolBar, cmd::MenuBar}) {
        SCOPED_TRACE(command);
        POINT held = {TheViewer->ImageLeft + 30, 100};  // over the image
        ClientToScreen(ImageView, &held);               // on the screen, where the mouse stays
        POINT client = held;
        ScreenToClient(ImageView, &client);
        SendMessageA(ImageView, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        const std::string before = StatusText(5);
        Command(command);
        Pump();
        client = held;
        ScreenToClient(ImageView, &client);
        const std::string after = StatusText(5);
        EXPECT_NE(after, before);
        // What a mouse move at the same screen point shows now.
        SendMessageA(ImageView, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        EXPECT_EQ(after, StatusText(5));
    }
}

std::vector<std::string> g_opened;
int g_openResult = 0;  // what the recorder answers
int RecordOpened(const char* path) {
    g_opened.push_back(path);
    return g_openResult;
}

// F1 and Help > Contents hand the shell the help page's whole path, which
// names a file that is there.
TEST_F(MainWindowTest, HelpOpensThePageByItsWholePath) {
    // The program's folder, as the program finds it at start-up.
    GetModuleFileNameA(nullptr, ProgramDir, sizeof ProgramDir - 1);
    ProgramDir[std::string(ProgramDir).rfind('\\') + 1] = '\0';
    Start();
    g_opened.clear();
    g_openResult = 0;
    const DocumentOpener previous = SetDocumentOpener(RecordOpened);
    Command(cmd::Help);
    SetDocumentOpener(previous);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], std::string(ProgramDir) + "man\\dazuzer.html");
    EXPECT_NE(GetFileAttributesA(g_opened[0].c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    char item[64] = {};
    GetMenuStringA(MainMenu, cmd::Help, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "&Contents\tF1");
}

// A help page the shell cannot open: the user is told why, with the page's
// whole path; nothing is said when it opened.
TEST_F(MainWindowTest, HelpThatCannotOpenNamesThePage) {
    GetModuleFileNameA(nullptr, ProgramDir, sizeof ProgramDir - 1);
    ProgramDir[std::string(ProgramDir).rfind('\\') + 1] = '\0';
    Start();
    const std::string page = std::string(ProgramDir) + "man\\dazuzer.html";
    const DocumentOpener previous = SetDocumentOpener(RecordOpened);
    for (int result : {SE_ERR_NOASSOC, SE_ERR_FNF, 0}) {
        SCOPED_TRACE(result);
        g_messages.clear();
        g_openResult = result;
        Command(cmd::Help);
        if (result == 0) {
            EXPECT_TRUE(g_messages.empty()) << g_messages.front();
            continue;
        }
        EXPECT_EQ(g_messages.size(), 1u);
        if (g_messages.empty()) continue;
        EXPECT_EQ(g_messages[0], HelpPageFailureText(page, result));
        EXPECT_NE(g_messages[0].find(page), std::string::npos);
    }
    SetDocumentOpener(previous);
}

// Under Wine, in a prefix made as the tests' (and ./run.sh's) is, the
// shell finds a program for the help page and hands it over. The prefix's
// browser list is set to a program that does nothing, so no browser opens.
TEST_F(MainWindowTest, HelpPageOpensThroughTheShell) {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "would open a browser on Windows";
    GetModuleFileNameA(nullptr, ProgramDir, sizeof ProgramDir - 1);
    ProgramDir[std::string(ProgramDir).rfind('\\') + 1] = '\0';
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    char before[512] = {};
    DWORD size = sizeof before;
    const bool had = RegQueryValueExA(key, "Browsers", nullptr, nullptr, reinterpret_cast<BYTE*>(before), &size) ==
                     ERROR_SUCCESS;
    RegSetValueExA(key, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>("true"), 5);
    Start();
    Command(cmd::Help);
    EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    EXPECT_EQ(OpenDocument((std::string(ProgramDir) + "man\\dazuzer.html").c_str()), 0);
    // The browser helpers started read the list when they run: it is put
    // back once they have ended.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, "winebrowser.exe") != 0) continue;
        if (HANDLE helper = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
            EXPECT_EQ(WaitForSingleObject(helper, 20000), WAIT_OBJECT_0) << "the browser helper did not end";
            CloseHandle(helper);
        }
    }
    CloseHandle(snapshot);
    if (had)
        RegSetValueExA(key, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(before), size);
    else
        RegDeleteValueA(key, "Browsers");
    RegCloseKey(key);
}

// The folder browser opens at the folder the exports go to now: the test
// hears the folder it is told to select once it is up, and closes it.
std::string g_browserStart;
void RecordBrowserStart(HWND browser, const char* folder) {
    g_browserStart = folder;
    PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
}

// Should the browser never report, it is cancelled after half a minute so
// that the test fails instead of hanging.
struct BrowserWatch {
    DWORD thread = GetCurrentThreadId();
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool fired = false;
};
DWORD WINAPI CancelBrowserLate(void* parameter) {
    auto* watch = static_cast<BrowserWatch*>(parameter);
    if (WaitForSingleObject(watch->done, 30000) != WAIT_TIMEOUT) return 0;
    watch->fired = true;
    EnumThreadWindows(
        watch->thread,
        [](HWND window, LPARAM) -> BOOL {
            char kind[16] = {};
            GetClassNameA(window, kind, sizeof kind);
            if (std::string(kind) == "#32770") PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        },
        0);
    return 0;
}

TEST_F(MainWindowTest, FolderBrowserStartsAtTheOutputFolder) {
    Start();
    const std::string folder = dir_ + "exports here";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    FolderBrowserStarted = RecordBrowserStart;
    for (bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "a folder chosen" : "no folder chosen");
        // No folder chosen: the current one, where the exports go.
        if (chosen) {
            CopyText(ViewerSettings.OutputDir, folder.c_str());
        } else {
            ViewerSettings.OutputDir[0] = '\0';
        }
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        if (!chosen) SetCurrentDirectoryA(folder.c_str());
        g_browserStart.clear();
        BrowserWatch watch;
        HANDLE watcher = CreateThread(nullptr, 0, CancelBrowserLate, &watch, 0, nullptr);
        ASSERT_NE(watcher, nullptr);
        Command(cmd::OutputFolder);  // returns once the browser is closed
        SetEvent(watch.done);
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
        CloseHandle(watch.done);
        EXPECT_FALSE(watch.fired) << "the browser did not tell where it starts";
        SetCurrentDirectoryA(current);
        EXPECT_EQ(g_browserStart, folder);
        EXPECT_EQ(std::string(ViewerSettings.OutputDir), chosen ? folder : "") << "cancelled: unchanged";
    }
    FolderBrowserStarted = nullptr;
    RemoveDirectoryA(folder.c_str());
}

// A status bar hidden at start-up and shown later shows every part.
TEST_F(MainWindowTest, StatusBarShownLaterShowsTheMovie) {
    const int32_t mode = 3;  // menu and tool bar, no status bar
    wintest::WriteValue(HKEY_CURRENT_USER, "ViewMode", REG_BINARY, &mode, 4);
    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    Start(Movie("one.qmv", 1, 42, 0.0125));
    ASSERT_FALSE(IsWindowVisible(StatusBar));
    Command(cmd::StatusBar);
    ASSERT_TRUE(IsWindowVisible(StatusBar));
    EXPECT_EQ(StatusText(0), " Shot 42");
    EXPECT_EQ(StatusText(2), " 0000");
    EXPECT_EQ(StatusText(3), " 0.0125");
}

// Showing or hiding the menu bar resizes the client area; the status bar
// must still show its parts on screen afterwards, not just hold them.
TEST_F(MainWindowTest, MenuBarToggleKeepsTheStatusBarPainted) {
    Start(Movie("one.qmv", 1, 42));
    ASSERT_EQ(StatusText(0), " Shot 42");
    RECT shot;
    SendMessageA(StatusBar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&shot));
    const auto inkInShot = [&] {
        const wintest::ClientPicture picture = wintest::CaptureClient(StatusBar);
        int ink = 0;
        for (int y = shot.top; y < shot.bottom && y < picture.height; ++y)
            for (int x = shot.left; x < shot.right && x < picture.width; ++x) {
                const uint32_t p = picture.At(x, y);
                ink += (p >> 16 & 0xFF) < 96 && (p >> 8 & 0xFF) < 96 && (p & 0xFF) < 96;
            }
        return ink;
    };
    ASSERT_GT(inkInShot(), 0);
    for (bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "menu shown again" : "menu hidden");
        Command(cmd::MenuBar);
        ASSERT_EQ(GetMenu(MainWindow) != nullptr, menu);
        const auto painted = wintest::CaptureClient(StatusBar).pixels;
        EXPECT_GT(inkInShot(), 0);
        RedrawWindow(StatusBar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(painted == wintest::CaptureClient(StatusBar).pixels);
    }
}

// Notes a dialog of this thread that a command opened, and cancels it.
bool g_dialogOpened = false;
BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770" && IsWindowVisible(window)) {
        g_dialogOpened = true;
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}
void CALLBACK CancelDialogs(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

// With one frame, the frame commands neither play, nor read a frame (every
// read goes into the hidden slot and makes it the shown one), nor open the
// go-to dialog.
TEST_F(MainWindowTest, OneFrameMovieIgnoresFrameCommands) {
    Start(Movie("one.qmv", 1));
    ASSERT_EQ(TheViewer->CurFrame, 0);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CancelDialogs);
    for (int command : {cmd::PlayBackward, cmd::PlayStop, cmd::NextFrame, cmd::PrevFrame, cmd::Rewind, cmd::GoToFrame,
                        cmd::Forward10, cmd::Back10}) {
        SCOPED_TRACE(command);
        const int shown = TheViewer->Shown;
        g_dialogOpened = false;
        Command(command);
        EXPECT_EQ(TheViewer->Play, 0);
        EXPECT_EQ(TheViewer->CurFrame, 0);
        EXPECT_EQ(TheViewer->Shown, shown);
        EXPECT_FALSE(g_dialogOpened);
        TheViewer->StopAndWait();
    }
    KillTimer(nullptr, timer);
}

// Ctrl+Up while the movie plays: the limits move, the command returns
// without waiting for the playback thread, and playback goes on; the frames
// that follow are mapped with the new limits.
DWORD WINAPI StopPlaybackAfter30s(void* done) {
    if (WaitForSingleObject(done, 30000) == WAIT_TIMEOUT) TheViewer->StopPlay();
    return 0;
}

TEST_F(MainWindowTest, BrightnessDuringPlaybackKeepsPlaying) {
    Start(Movie("many.qmv", 25));
    ASSERT_EQ(TheViewer->Play, 1);
    const int32_t imageMax = ViewerSettings.ImageMax;
    // Should the command wait for the playback thread, which plays on, it
    // could only return once this stops playback (after 30 s, so that the
    // test fails instead of hanging): playback then no longer runs. How long
    // the command took is not measured: a slow machine may take its time.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE watchdog = CreateThread(nullptr, 0, StopPlaybackAfter30s, done, 0, nullptr);
    ASSERT_NE(watchdog, nullptr);
    SendMessageA(MainWindow, WM_COMMAND, cmd::IncBrightness, 0);
    SetEvent(done);
    while (WaitForSingleObject(watchdog, 0) == WAIT_TIMEOUT) Pump(10);
    CloseHandle(watchdog);
    CloseHandle(done);
    EXPECT_EQ(TheViewer->Play, 1);
    EXPECT_LT(ViewerSettings.ImageMax, imageMax);
}

// Types a name into the movie chooser's file-name field and presses OK, as a
// user would; a chooser whose field never shows within 60 s is cancelled
// and reported.
std::wstring g_typedName;
int g_chooserTicks = 0;
void CALLBACK TypeIntoChooser(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND chooser = FindWindowA("#32770", "Load image file");
    if (!chooser) return;
    if (++g_chooserTicks > 1200) {
        ADD_FAILURE() << "the movie chooser stayed open";
        KillTimer(nullptr, timer);
        PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND field = GetDlgItem(chooser, edt1);
    if (!field) field = GetDlgItem(chooser, cmb13);
    if (!field || !IsWindowVisible(chooser)) return;
    KillTimer(nullptr, timer);
    SetWindowTextW(field, g_typedName.c_str());
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
}

// Paths in other scripts through the program's own steps: the movie chooser
// and the open command, frame reading, export into such a folder and the
// path saved at exit.
TEST_F(MainWindowTest, ForeignPathsOpenReadAndExport) {
    ASSERT_EQ(GetACP(), 65001u) << "the test program runs with the UTF-8 code page";
    Start();
    for (const wintest::ForeignName& name : wintest::kForeignNames) {
        const std::wstring folder = wintest::Wide(dir_) + name.folder;
        wintest::RemoveFolderW(folder);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        const std::wstring wide = folder + L"\\" + name.movie;
        ASSERT_TRUE(wintest::WriteFileW(wide, SmallMovieBytes(3)));
        const std::string movie = wintest::Utf8(wide);
        SCOPED_TRACE(movie);

        g_typedName = wide;
        g_chooserTicks = 0;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, TypeIntoChooser);
        Command(cmd::Open);  // returns once the chooser is closed and the movie open
        KillTimer(nullptr, timer);
        EXPECT_TRUE(g_messages.empty()) << g_messages.front();
        g_messages.clear();
        ASSERT_EQ(FileLoaded, 1);
        EXPECT_EQ(std::string(ViewerSettings.ImageFile), movie);
        EXPECT_EQ(Title(), "DAZuzer - " + movie);
        wchar_t title[512] = {};
        GetWindowTextW(MainWindow, title, 512);
        EXPECT_TRUE(title == L"DAZuzer - " + wide);

        // Every frame read opens the file again by its path.
        Command(cmd::Rewind);
        EXPECT_EQ(TheViewer->CurFrame, 0);
        Command(cmd::NextFrame);
        EXPECT_EQ(TheViewer->CurFrame, 1);
        EXPECT_EQ(StatusText(2), " 0001");

        CopyText(ViewerSettings.OutputDir, wintest::Utf8(folder).c_str());
        for (int command : {cmd::WriteBmp, cmd::WritePng, cmd::WriteBin}) {
            Command(cmd::Rewind);
            Command(command);
        }
        // The status bar names the file last written, whole, in any script.
        EXPECT_TRUE(StatusTextW(1) == L"wrote " + folder + L"\\0_0000.bin") << wintest::Utf8(StatusTextW(1));
        std::vector<std::wstring> written = wintest::FilesInW(folder, L"0_*");
        std::sort(written.begin(), written.end());
        EXPECT_TRUE(written == (std::vector<std::wstring>{L"0_0000.bin", L"0_0000.bmp", L"0_0000.png"}))
            << written.size() << " files written";
        TheViewer->StopAndWait();
    }
    Close();
    // The last movie is remembered in the registry as its own name.
    const wintest::ForeignName& last = wintest::kForeignNames[std::size(wintest::kForeignNames) - 1];
    EXPECT_TRUE(wintest::ReadTextW(HKEY_CURRENT_USER, "ImageFile") ==
                wintest::Wide(dir_) + last.folder + L"\\" + last.movie);
    for (const wintest::ForeignName& name : wintest::kForeignNames)
        wintest::RemoveFolderW(wintest::Wide(dir_) + name.folder);
}

// The About box lists the libraries the program carries and its version,
// and closes on OK.
std::string g_aboutLine, g_versionLine;
bool g_aboutLineFits = false;
long g_aboutExtent = 0, g_aboutWidth = 0;
void CALLBACK CloseAbout(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowA("#32770", "About");
    if (!box) return;
    char text[256] = {};
    GetDlgItemTextA(box, 101, text, sizeof text);
    g_aboutLine = text;
    // The line is drawn in the dialog's font on one line of its control.
    HWND line = GetDlgItem(box, 101);
    RECT client{};
    GetClientRect(line, &client);
    {
        WindowDC dc(line);
        const HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(line, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc.get(), text, static_cast<int>(std::strlen(text)), &extent);
        SelectObject(dc.get(), old);
        g_aboutLineFits = extent.cx <= client.right;
        g_aboutExtent = extent.cx;
        g_aboutWidth = client.right;
    }
    GetDlgItemTextA(box, kAboutVersionLine, text, sizeof text);
    g_versionLine = text;
    KillTimer(nullptr, timer);
    SendMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(MainWindowTest, AboutBoxNamesTheLibraries) {
    Start();
    g_aboutLine.clear();
    SetTimer(nullptr, 0, 50, CloseAbout);
    Command(cmd::About);  // returns once the box is closed
    char expected[128];
    LibraryVersionLine(expected, sizeof expected);
    EXPECT_EQ(g_aboutLine, expected);
    EXPECT_EQ(g_aboutLine.rfind("Uses OpenJPEG 2.", 0), 0u) << g_aboutLine;
    EXPECT_NE(g_aboutLine.find("libpng 1.6."), std::string::npos);
    EXPECT_NE(g_aboutLine.find(", libtiff 4."), std::string::npos) << g_aboutLine;
    EXPECT_TRUE(g_aboutLineFits) << "the library line is " << g_aboutExtent << " pixels wide, its control " << g_aboutWidth;
    EXPECT_EQ(g_versionLine, "Version " QMV_VERSION);
}

// One movie dropped on the single view replaces its movie (several open
// side by side: the panes' tests).
TEST_F(MainWindowTest, DroppedFileOpensInTheView) {
    const std::string playing = Movie("playing.qmv", 25, 1);
    const std::string one = Movie("one.qmv", 1, 7);
    const std::string many = Movie("many.qmv", 25, 8);
    const std::string notes = Write("notes.txt", qmvwriter::Bytes(40, 'n'));
    const std::wstring folder = wintest::Wide(dir_) + wintest::kForeignNames[0].folder;
    wintest::RemoveFolderW(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring wide = folder + L"\\" + wintest::kForeignNames[0].movie;
    ASSERT_TRUE(wintest::WriteFileW(wide, SmallMovieBytes(1)));
    const std::string foreign = wintest::Utf8(wide);
    Start(playing);
    ASSERT_NE(TheViewer->Play, 0);
    EXPECT_TRUE(GetWindowLongA(MainWindow, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    struct Case {
        std::vector<std::string> dropped;
        std::string title, shot, imageFile;
        int play;
        std::vector<std::string> messages;
    } cases[] = {
        {{one}, "DAZuzer - " + one, " Shot 7", one, 0, {}},
        {{many}, "DAZuzer - " + many, " Shot 8", many, 1, {}},
        {{foreign}, "DAZuzer - " + foreign, " Shot 0", foreign, 0, {}},
        // Not a movie: the loader's message, and no movie is shown; the
        // remembered movie stays the one opened before.
        {{notes}, "QMV file viewer", " Shot 0", foreign, 0, {"'" + notes + "' is not an QMV file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped[0]);
        g_messages.clear();
        Drop(c.dropped);
        Pump();
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(FileLoaded, c.messages.empty() ? 1 : 0);
        EXPECT_EQ(StatusText(0), c.shot);
        EXPECT_EQ(std::string(ViewerSettings.ImageFile), c.imageFile);
        EXPECT_EQ(TheViewer->Play, c.play);
        EXPECT_EQ(g_messages, c.messages);
    }
    EXPECT_EQ(RecentList.Paths(), (std::vector<std::string>{foreign, many, one, playing}));
    Close();
    wintest::RemoveFolderW(folder);
}

TEST_F(MainWindowTest, RecentMoviesInTheFileMenu) {
    // The newest lies in a folder named in another script.
    const wintest::ForeignName& foreign = wintest::kForeignNames[1];
    const std::wstring folder = wintest::Wide(dir_) + foreign.folder;
    wintest::RemoveFolderW(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(wintest::WriteFileW(folder + L"\\" + foreign.movie, SmallMovieBytes(1)));
    const std::string movies[] = {Movie("first.qmv", 1), Movie("second.qmv", 1),
                                  wintest::Utf8(folder + L"\\" + foreign.movie)};
    Start();
    const std::vector<MenuItem> plain = FileMenu();
    ASSERT_EQ(plain.back().command, static_cast<UINT>(cmd::Exit));  // nothing listed yet
    for (const std::string& m : movies) ASSERT_TRUE(OpenMoviePath(m.c_str()));
    EXPECT_EQ(Title(), "DAZuzer - " + movies[2]);
    Close();

    // The next start lists them, newest first, after the menu's own items.
    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    const auto listed = [&](std::vector<std::string> paths) {
        std::vector<MenuItem> expected = plain;
        if (!paths.empty()) expected.push_back({0, ""});
        for (size_t i = 0; i < paths.size(); ++i)
            expected.push_back({static_cast<UINT>(cmd::Recent1 + i), RecentMenuLabel(static_cast<int>(i), paths[i])});
        return expected;
    };
    Start();
    EXPECT_EQ(FileMenu(), listed({movies[2], movies[1], movies[0]}));
    ASSERT_EQ(FileMenu().size(), plain.size() + 4);
    // A long path shows its root, "..." and its end, in its own letters.
    wchar_t shown[300] = {};
    GetMenuStringW(MainMenu, cmd::Recent1, shown, 300, MF_BYCOMMAND);
    EXPECT_TRUE(std::wstring(shown) == L"&1 C:\\...\\" + std::wstring(foreign.folder) + L"\\" + foreign.movie)
        << wintest::Utf8(shown);

    // A movie that is gone: the loader's message, and it leaves the list.
    ASSERT_TRUE(DeleteFileA(movies[1].c_str()));
    g_messages.clear();
    Command(cmd::Recent1 + 1);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Can't open file (" + movies[1] + ")"});
    EXPECT_EQ(Title(), "QMV file viewer");
    EXPECT_EQ(FileMenu(), listed({movies[2], movies[0]}));

    // Choosing an entry opens its movie and moves it first.
    Command(cmd::Recent1 + 1);
    EXPECT_EQ(Title(), "DAZuzer - " + movies[0]);
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(FileMenu(), listed({movies[0], movies[2]}));
    Close();
    EXPECT_EQ(wintest::ReadText(HKEY_CURRENT_USER, "Recent1"), movies[0]);
    EXPECT_EQ(wintest::ReadText(HKEY_CURRENT_USER, "Recent2"), movies[2]);
    EXPECT_EQ(wintest::ReadText(HKEY_CURRENT_USER, "Recent3"), "");
    EXPECT_EQ(wintest::ReadText(HKEY_CURRENT_USER, "ImageFile"), movies[0]);
    wintest::RemoveFolderW(folder);
}

}  // namespace
