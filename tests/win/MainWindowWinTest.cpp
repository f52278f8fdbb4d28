// The main window driven in-process: start-up, layout, commands and the
// state it leaves in the registry.
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "display/ImageView_win.h"
#include "movie/MovieLoader.h"
#include "movie/UserMessage.h"
#include "playback/MovieViewer.h"
#include "shell/Bars_win.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/Settings.h"
#include "shell/SmallDialogs_win.h"
#include "shell/Startup.h"

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) {
    g_messages.push_back(text);
}

// Handles what is queued for this thread; stops at WM_QUIT (the main
// window's exit posts it) and returns whether one came.
bool Pump(DWORD milliseconds = 50) {
    const DWORD end = GetTickCount() + milliseconds;
    bool quit = false;
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) quit = true;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (!quit) Sleep(5);
    } while (!quit && GetTickCount() < end);
    return quit;
}

RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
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
        CopyText(CommandLineFile, commandLine.c_str());
        ASSERT_NE(CreateMainWindow(), nullptr);
        SetWindowPos(MainWindow, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
        ShowWindow(MainWindow, SW_SHOWNORMAL);
        UpdateWindow(MainWindow);
        Pump();
    }

    void Close() {
        DestroyWindow(MainWindow);
        EXPECT_TRUE(Pump(2000));
        MainWindow = nullptr;
    }

    void Command(int command) {
        SendMessageA(MainWindow, WM_COMMAND, command, 0);
        Pump();
    }

    std::string Title() {
        char text[512] = {};
        GetWindowTextA(MainWindow, text, sizeof text);
        return text;
    }

    // A raw 12-bit movie; frame i holds samples equal to i.
    std::string Movie(const char* name, uint32_t frames, int32_t shot = 42) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back(
                {i * 0.0125, qmvwriter::RawPayload(std::vector<uint16_t>(64 * 48, static_cast<uint16_t>(i)), 12)});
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
    // The tool bar keeps to its band: the read-outs beside it stay visible.
    RECT tools, shot, time;
    GetWindowRect(ToolBar, &tools);
    GetWindowRect(ShotReadout, &shot);
    GetWindowRect(TimeReadout, &time);
    EXPECT_LE(tools.right, shot.left);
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

TEST_F(MainWindowTest, WindowStateFromTheRegistry) {
    const int32_t mode = 0;
    wintest::WriteValue(HKEY_CURRENT_USER, "ViewMode", REG_BINARY, &mode, 4);
    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    Start();
    EXPECT_EQ(GetMenu(MainWindow), nullptr);
    EXPECT_FALSE(IsWindowVisible(Rebar));
    EXPECT_FALSE(IsWindowVisible(StatusBar));
    RECT client;
    GetClientRect(MainWindow, &client);
    EXPECT_EQ(ChildRect(ImageView).top, 0);
    EXPECT_EQ(ChildRect(ImageView).bottom, client.bottom);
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
    } steps[] = {{cmd::NextFrame, 1}, {cmd::Forward10, 11}, {cmd::Back10, 1},
                 {cmd::PrevFrame, 0}, {cmd::PrevFrame, 24}, {cmd::NextFrame, 0}};
    for (const Step& s : steps) {
        Command(s.command);
        EXPECT_EQ(TheViewer->CurFrame, s.frame) << s.command;
        EXPECT_EQ(StatusText(2), (s.frame < 10 ? " 000" : " 00") + std::to_string(s.frame));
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

TEST_F(MainWindowTest, OneFrameMovieIgnoresFrameCommands) {
    Start(Movie("one.qmv", 1));
    for (int command : {cmd::PlayStop, cmd::PlayBackward, cmd::NextFrame, cmd::Rewind}) {
        Command(command);
        EXPECT_EQ(TheViewer->Play, 0);
        EXPECT_EQ(TheViewer->CurFrame, 0);
    }
}

// The About box lists the libraries the program carries, and closes on OK.
std::string g_aboutLine;
void CALLBACK CloseAbout(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowA("#32770", "About");
    if (!box) return;
    char text[256] = {};
    GetDlgItemTextA(box, 101, text, sizeof text);
    g_aboutLine = text;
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
}

}  // namespace
