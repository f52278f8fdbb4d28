// The main window of the viewer: class registration, creation, the start-up
// load and the exit steps.
#pragma once

#include <windows.h>

inline constexpr const char* kMainClass = "DAZUzer";

extern HINSTANCE AppInstance;  // the program's module
extern HWND MainWindow;        // the DAZUzer window; null until created

// Registers the program's window classes; false when one fails.
bool RegisterWindowClasses(HINSTANCE instance);

// Reads the window state and creates the main window (not yet shown).
HWND CreateMainWindow();

// Shows loader and start-up failures in an error box owned by the main
// window (no owner while it is being created).
void ShowErrorBox(const char* text);
