// The main window of the viewer: the window classes, the main window with
// its children, the start-up load, the layout and the exit steps.
#pragma once

#include <windows.h>

inline constexpr const char* kMainClass = "DAZUzer";
inline constexpr const char* kColourBarClass = "QMVbcview";
inline constexpr const char* kColourMapPreviewClass = "PICshowCM";
inline constexpr int kColourBarId = 1002;
inline constexpr int kMainMenuId = 1000;
inline constexpr int kAcceleratorsId = 1003;
inline constexpr int kIconId = 1001;

extern HINSTANCE AppInstance;  // the program's module
extern HWND MainWindow;        // the DAZUzer window; null until created
extern HMENU MainMenu;         // menu 1000, loaded once; attached while ViewMode has bit 0x1
extern HWND ColourBar;         // the colour-bar strip at the right edge
extern char ProgramDir[256];   // the program's folder with its trailing separator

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

// After an open attempt: title, menu, viewer and read-outs for the movie
// now loaded, or for none.
void ShowOpenedMovie();

// Opens the movie at `path` as the open command does once its file chooser
// has given the path: playback stops, the movie is loaded (the loader
// reports its failures) and shown, or no movie is shown after a failure; an
// opened movie goes first in the recent movies. True when it was opened.
bool OpenMoviePath(const char* path);

// Handles a command number from the menu, an accelerator or a button.
void DispatchCommand(int command);
