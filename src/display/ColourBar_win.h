// The colour bar: the strip at the right edge of the main window that shows
// the intensity window on the palette, with a black line at ImageMax and a
// white line at ImageMin that the user drags with the mouse; a tracking tip
// shows the value. After a drag that set a limit it posts WM_USER to its
// parent, the main window, which maps the shown frame again. WM_USER sent
// to the bar says that the limits or the palette changed.
#pragma once

#include <windows.h>

inline constexpr const char* kColourBarClass = "QMVbcview";

// Window procedure of the QMVbcview class. There is one bar per process.
LRESULT CALLBACK ColourBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The step after the intensity limits changed: the shown frame is mapped
// again with them (when a viewer exists and may map it now) and the colour
// bar is told to redraw.
void IntensityLimitsChanged();

// The step after the palette choice changed: the palette the settings
// choose is loaded, the shown frame mapped again with it and the colour bar
// told to redraw.
void ColourMapChanged();
