// The program's module and its main windows, known to every window and
// dialog: set by the main window as it makes them, null until then.
#pragma once

#include <windows.h>

extern HINSTANCE AppInstance;  // the program's module
extern HWND MainWindow;        // the DAZUzer window; null until created
extern HMENU MainMenu;         // the main menu, loaded once; attached while ViewMode has bit 0x1
extern HWND ColourBar;         // the colour-bar strip at the right edge
extern char ProgramDir[256];   // the program's folder with its trailing separator
