// The program's entry point: settings, window classes, the main window and
// the message loop.
#include <windows.h>
#include <commctrl.h>

#include "analysis/AnalysisCommands_win.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "base/UserMessage.h"
#include "dialogs/BrightnessWindow_win.h"
#include "dialogs/ExportFramesDialog_win.h"
#include "shell/CommandLine.h"
#include "display/PaneLayout.h"
#include "shell/MainWindow_win.h"
#include "shell/Panes_win.h"
#include "shell/RegistryStore_win.h"
#include "shell/Startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    AppInstance = instance;
    ParseCommandLineFile(commandLine ? commandLine : "", CommandLineFile);
    CommandLineBeside = ParseCommandLineBeside(commandLine ? commandLine : "", kMostPanes - 1);
    SetMessageSink(ShowErrorBox);

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);

    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    // Failing here ends the program with exit code 0; failing to create the main window below
    // gives 1.
    if (!RegisterWindowClasses(instance)) return 0;

    // The length passed leaves out the array's last byte. The next line then cuts the program's
    // file name off, so ProgramDir keeps the directory part alone.
    GetModuleFileNameA(nullptr, ProgramDir, sizeof ProgramDir - 1);
    ProgramDir[DirectoryPrefixLength(ProgramDir)] = '\0';

    if (!CreateMainWindow()) return 1;
    // A maximised state in ViewMode wins over the show command the program was started with.
    ShowWindow(MainWindow, (ViewMode & kViewMaximised) ? SW_SHOWMAXIMIZED : showCommand);
    UpdateWindow(MainWindow);

    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(kAcceleratorsId));
    // Missing accelerators are reported but not fatal: the loop tests the handle before
    // translating.
    if (!accelerators) MessageBoxA(MainWindow, "Can't load accels", "Error", MB_OK);

    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error, so comparing with > 0 ends the loop in
    // both cases.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // The brightness and contrast window's fields take their own keys
        // (arrows, Backspace, Enter) before the main window's accelerators.
        if (BrightnessWindowMessage(&message)) continue;
        // A message that one of these windows has handled must not be dispatched again, hence the
        // continue.
        if (AnalysisWindowMessage(&message)) continue;
        if (ExportProgressMessage(&message)) continue;
        if (accelerators && TranslateAcceleratorA(MainWindow, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // For WM_QUIT, wParam carries the exit code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}
