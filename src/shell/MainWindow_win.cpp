#include "shell/MainWindow_win.h"

#include "movie/UserMessage.h"
#include "shell/RegistryStore_win.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;

namespace {

WindowRect g_startRect;  // window state read at creation

void OnCreate(HWND window) {
    OpenStartupMovie(CommandLineFile, ViewerSettings);
    const std::string title = MainWindowTitle(FileLoaded ? ViewerSettings.ImageFile : nullptr);
    SetWindowTextA(window, title.c_str());
}

void OnDestroy(HWND window) {
    RegistryStore store;
    SaveSettings(ViewerSettings, store);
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
            OnCreate(window);
            return 0;
        case WM_DESTROY:
            OnDestroy(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void ShowErrorBox(const char* text) {
    MessageBoxA(MainWindow, text, nullptr, MB_ICONERROR);
}

bool RegisterWindowClasses(HINSTANCE instance) {
    WNDCLASSA main = {};
    main.lpfnWndProc = MainWindowProc;
    main.hInstance = instance;
    main.hCursor = LoadCursor(nullptr, IDC_ARROW);
    main.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    main.lpszClassName = kMainClass;
    return RegisterClassA(&main) != 0;
}

HWND CreateMainWindow() {
    RegistryStore store;
    LoadWindowState(g_startRect, ViewMode, store);
    const bool stored = g_startRect.Width > 0 && g_startRect.Height > 0;
    return CreateWindowA(kMainClass, kTitleNoMovie, WS_OVERLAPPEDWINDOW, stored ? g_startRect.Left : CW_USEDEFAULT,
                         stored ? g_startRect.Top : 0, stored ? g_startRect.Width : CW_USEDEFAULT,
                         stored ? g_startRect.Height : 0, nullptr, nullptr, AppInstance, nullptr);
}
