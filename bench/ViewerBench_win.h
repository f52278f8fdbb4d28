// What a bench of the real viewer window does before it makes the window,
// as the program's start does: its folder for the movies it writes, the
// module, a message sink that prints, the common controls, the settings
// and the window classes.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "base/Paths.h"
#include "base/Settings.h"
#include "base/UserMessage.h"
#include "display/AppWindows_win.h"
#include "shell/MainWindow_win.h"
#include "shell/RegistryStore_win.h"

namespace viewerbench {

// `given`, or a folder named `name` in the temporary folder; made when
// missing.
inline std::string MovieFolder(std::string given, const char* name) {
    if (given.empty()) {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        given = std::string(temp) + name;
    }
    CreateDirectoryA(given.c_str(), nullptr);
    return given;
}

// Sets the process up as WinMain does, up to the main window; the loader's
// messages go to `sink`. False when the window classes cannot be
// registered. Settings changed afterwards apply to the window made next.
inline bool StartViewerProcess(MessageSink sink) {
    AppInstance = GetModuleHandleA(nullptr);
    SetMessageSink(sink);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
    RegistryStore store;
    LoadSettings(ViewerSettings, store);
    if (!RegisterWindowClasses(AppInstance)) return false;
    GetModuleFileNameA(nullptr, ProgramDir, sizeof ProgramDir - 1);
    ProgramDir[DirectoryPrefixLength(ProgramDir)] = '\0';
    return true;
}

}  // namespace viewerbench
