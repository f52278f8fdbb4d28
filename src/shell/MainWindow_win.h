// The main window of the viewer: the window classes, the main window with
// its children, the start-up load, the layout and the exit steps.
#pragma once

#include <windows.h>

#include "base/ResourceIds.h"
#include "dialogs/ConfigDialog_win.h"
#include "display/AppWindows_win.h"
#include "movie/QmvMovie.h"
#include "display/ColourBar_win.h"
#include "shell/Commands_win.h"

inline constexpr const char* kMainClass = "DAZUzer";
inline constexpr int kColourBarId = IDW_COLOUR_BAR;
inline constexpr int kMainMenuId = IDR_MAIN_MENU;
inline constexpr int kAcceleratorsId = IDR_ACCELERATORS;
inline constexpr int kIconId = IDI_PROGRAM;

// Registers the six window classes in order; false at the first failure.
bool RegisterWindowClasses(HINSTANCE instance);

// Reads the window state, loads the menu and creates the main window (not
// yet shown); null when it cannot be created.
HWND CreateMainWindow();

// Places the bars, the image view and the colour bar in the client area.
void LayoutChildren(HWND mainWindow);

// Shows loader and start-up failures in an error box owned by the main
// window (no owner while it is being created).
void ShowErrorBox(const char* text);

// After an open attempt: title, menu, viewer and read-outs for `movie`,
// what the attempt opened (loaded while FileLoaded is 1, else refused or
// null).
void ShowOpenedMovie(SharedMovie movie);
// The title for the movie on screen: "DAZuzer - " and its path, or the
// plain title while none is loaded.
void ShowMainTitle();
