/*
 * Defines the program-wide handles and folder buffer, initially null or empty.
 */
#include "display/AppWindows_win.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HMENU MainMenu = nullptr;
HWND ColourBar = nullptr;
char ProgramDir[256] = {};
