// The colour bar: the strip at the right edge of the main window that shows
// the intensity window on the palette, with a black line at ImageMax and a
// white line at ImageMin that the user drags with the mouse; a tracking tip
// shows the value. After a drag that set a limit it posts WM_USER to its
// parent, the main window, which maps the shown frame again. WM_USER sent
// to the bar says that the limits or the palette changed.
#pragma once

#include <windows.h>

// Window procedure of the QMVbcview class. There is one bar per process.
LRESULT CALLBACK ColourBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
