#include "shell/MainWindow_win.h"

#include <shellapi.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisCommands_win.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "base/TimeOffsets.h"
#include "dialogs/ConfigDialog_win.h"
#include "dialogs/ExportFramesDialog_win.h"
#include "display/Bars_win.h"
#include "display/ColourBar_win.h"
#include "display/ImageView_win.h"
#include "display/Timeline.h"
#include "display/Timeline_win.h"
#include "movie/MovieLoader.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"
#include "display/PaneLayout.h"
#include "shell/Commands.h"
#include "shell/Panes_win.h"
#include "shell/RecentMenu_win.h"
#include "shell/RecentMovies.h"
#include "shell/RegistryStore_win.h"
#include "shell/Startup.h"

namespace {

bool g_creating = false;  // the main window is handling WM_CREATE

struct WindowClass {
    const char* name;
    WNDPROC procedure;
    UINT style;
    const char* cursor;
    int stockBrush;
    bool icon;
    bool (*registerOwn)(HINSTANCE);  // a class that registers itself
};

// The program's window classes, registered in this order.
const WindowClass kClasses[] = {
    {kMainClass, nullptr, 0, IDC_ARROW, LTGRAY_BRUSH, true, nullptr},
    {kImageViewClass, nullptr, 0, nullptr, 0, false, RegisterImageViewClass},
    {kShotReadoutClass, ShotReadoutProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, WHITE_BRUSH, false, nullptr},
    {kTimeReadoutClass, TimeReadoutProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, WHITE_BRUSH, false, nullptr},
    {kColourBarClass, ColourBarProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, WHITE_BRUSH, false, nullptr},
    {kColourMapPreviewClass, ColourMapPreviewProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, WHITE_BRUSH, false, nullptr},
};


// The children in their order; false when one that the window cannot do
// without is missing.
bool CreateChildren(HWND window) {
    StatusBar = CreateStatusBar(window);
    if (StatusBar && !(ViewMode & kViewStatus)) ShowWindow(StatusBar, SW_HIDE);
    ImageView = CreateWindowA(kImageViewClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kImageViewId)), AppInstance, nullptr);
    ColourBar = CreateWindowA(kColourBarClass, "", WS_CHILD | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kColourBarId)),
                              AppInstance, nullptr);
    Rebar = CreateRebar(window);
    if (Rebar && !(ViewMode & kViewToolbar)) ShowWindow(Rebar, SW_HIDE);
    CreateTimeline(Rebar);
    return StatusBar && ImageView && Rebar && TheViewer;
}

LRESULT OnCreate(HWND window) {
    MainWindow = window;
    if (!CreateChildren(window)) {
        MessageBoxA(window, "Can't create childs", nullptr, MB_ICONERROR);
        return -1;  // the window is destroyed; settings are saved on the way
    }
    // The view draws the analysis tools' region and line from the first
    // frame on; the menu and the tool bar show the tool in use.
    InstallAnalysisTools();
    // The view made with the window is the first of the panes.
    InstallPanes();
    // The status bar needs its parts before the start-up movie shows its
    // first frame in them.
    LayoutChildren(window);
    g_creating = true;
    SharedMovie movie;
    OpenStartupMovie(CommandLineFile, ViewerSettings, movie);
    g_creating = false;
    ShowOpenedMovie(std::move(movie));
    if (FileLoaded) NoteOpenedMovie(ViewerSettings.ImageFile);
    g_creating = true;
    OpenCommandLineBeside(std::exchange(CommandLineBeside, {}));
    g_creating = false;
    // Files dropped on the window arrive as WM_DROPFILES.
    DragAcceptFiles(window, TRUE);
    return 0;
}

// Files dropped on the window: the first is opened in the pane under the
// drop point as the open command opens a chosen file, the others beside it.
void OpenDroppedMovie(HDROP drop) {
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> paths;
    for (UINT i = 0; i < count && paths.size() < static_cast<size_t>(kMostPanes); ++i) {
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        if (!path.empty()) paths.push_back(std::move(path));
    }
    POINT at = {};
    DragQueryPoint(drop, &at);
    DragFinish(drop);
    OpenDroppedMovies(paths, at);
}

void OnDestroy(HWND window) {
    UninstallPanes();
    RegistryStore store;
    SaveSettings(ViewerSettings, store);
    RecentList.Save(store);
    TimeOffsets.Save(store);
    if (!IsIconic(window)) {
        ViewMode = ViewModeForExit(ViewMode, IsZoomed(window) != 0);
        RECT r;
        GetWindowRect(window, &r);
        SaveWindowState({r.left, r.top, r.right - r.left, r.bottom - r.top}, ViewMode, store);
    }
    PostQuitMessage(0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(window);
        case WM_SIZE:
            if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) LayoutChildren(window);
            return 0;
        case WM_USER:
            if (TheViewer) RefreshDisplay(*TheViewer);
            return 0;
        case WM_NCRBUTTONDOWN:
            // Also posted by the image view for a right click: the bars and the
            // menu can be brought back from here while the menu bar is hidden.
            TrackPopupMenuEx(GetSubMenu(MainMenu, 1), TPM_CENTERALIGN | TPM_RIGHTBUTTON,
                             static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), window, nullptr);
            return 0;
        case WM_COMMAND:
            DispatchCommand(LOWORD(wParam));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                PaintPaneFrames(dc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case kFollowPanesMessage:
            FollowPanesNow();
            return 0;
        case WM_DROPFILES:
            OpenDroppedMovie(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_NOTIFY:
            SupplyToolTipText(reinterpret_cast<NMHDR*>(lParam));
            return 0;
        case WM_DESTROY:
            OnDestroy(window);
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // The wheel reaches the window with the focus; it works the view.
            if (ImageView) SendMessageA(ImageView, message, wParam, lParam);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void ShowErrorBox(const char* text) {
    MessageBoxA(g_creating ? nullptr : MainWindow, text, nullptr, MB_ICONERROR);
}

void ShowMainTitle() {
    SetWindowTextA(MainWindow, MainWindowTitle(FileLoaded ? ViewerSettings.ImageFile : nullptr).c_str());
}

void ShowOpenedMovie(SharedMovie movie) {
    ShowMainTitle();
    if (FileLoaded) {
        EnableMenuItem(MainMenu, cmd::ColourMap,
                       MF_BYCOMMAND | (movie->MovieHeader.Colour != 0 ? MF_GRAYED : MF_ENABLED));
        TheViewer->SetupMovie(std::move(movie));
    } else {
        TheViewer->ClearMovie(std::move(movie));
    }
    // A load that failed after reading the header has rescaled the limits too.
    PostMessageA(ColourBar, WM_USER, 0, 0);
    UpdateShotReadout(TheViewer->Movie().ShotNumber);
    UpdateStatusShot(TheViewer->Movie().ShotNumber);
    ClearStatusMessage();  // it told of the movie before
}

bool RegisterWindowClasses(HINSTANCE instance) {
    for (const WindowClass& c : kClasses) {
        if (c.registerOwn) {
            if (!c.registerOwn(instance)) return false;
            continue;
        }
        WNDCLASSA wc = {};
        wc.style = c.style;
        wc.lpfnWndProc = c.procedure ? c.procedure : MainWindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, c.cursor);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(c.stockBrush));
        wc.hIcon = c.icon ? LoadIconA(instance, MAKEINTRESOURCEA(kIconId)) : nullptr;
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc)) return false;
    }
    return true;
}

HWND CreateMainWindow() {
    RegistryStore store;
    WindowRect rect;
    LoadWindowState(rect, ViewMode, store);
    RecentList.Load(store);
    TimeOffsets.Load(store);
    ForgetLastExportFolder();
    MainMenu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(kMainMenuId));
    ShowRecentMovies(MainMenu);
    CheckMenuItem(MainMenu, cmd::MenuBar, MF_BYCOMMAND | ((ViewMode & kViewMenu) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(MainMenu, cmd::ToolBar, MF_BYCOMMAND | ((ViewMode & kViewToolbar) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(MainMenu, cmd::StatusBar, MF_BYCOMMAND | ((ViewMode & kViewStatus) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(MainMenu, cmd::Timeline, MF_BYCOMMAND | (TimelineShown(ViewMode) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(MainMenu, cmd::ColourMap, MF_BYCOMMAND | ((ViewerSettings.ColMap & 1) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(MainMenu, cmd::KeepSpeed, MF_BYCOMMAND | (ViewerSettings.KeepSpeed != 0 ? MF_CHECKED : MF_UNCHECKED));
    const bool stored = rect.Width > 0 && rect.Height > 0;
    // WS_CLIPCHILDREN: erasing the main window's background (its client area
    // grows when the menu bar goes) must not paint over the bars, which are
    // not repainted when their own contents did not change.
    HWND window =
        CreateWindowA(kMainClass, kTitleNoMovie, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      stored ? rect.Left : CW_USEDEFAULT, stored ? rect.Top : 0, stored ? rect.Width : CW_USEDEFAULT,
                      stored ? rect.Height : 0, nullptr, nullptr, AppInstance, nullptr);
    MainWindow = window;
    if (window && (ViewMode & kViewMenu)) SetMenu(window, MainMenu);
    return window;
}

void LayoutChildren(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right;
    int height = client.bottom;
    int top = 0;
    if ((ViewMode & kViewToolbar) && Rebar) {
        SendMessageA(Rebar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        RECT r;
        GetWindowRect(Rebar, &r);
        top = r.bottom - r.top;
        height -= top;
    }
    if ((ViewMode & kViewStatus) && StatusBar) {
        SetStatusParts(width, height);
        RECT r;
        GetWindowRect(StatusBar, &r);
        height -= r.bottom - r.top;
    }
    MoveWindow(ColourBar, width - 10, top, 10, height, TRUE);
    LayOutPaneWindows(0, top, width - 10, height);
}
