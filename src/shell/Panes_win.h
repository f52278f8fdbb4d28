// Movies side by side: the main window's view area holds one to four panes,
// each an image view with a viewer and a movie of its own. One pane is the
// active one: its viewer is TheViewer and its view ImageView, so every
// command, dialog and read-out acts on it; the others keep their own zoom,
// intensity window, palette, region and line, and follow the active pane's
// frame by time while Step by time is on.
#pragma once

#include <windows.h>

// The commands.
void OpenBesideCommand();   // File > Open beside...
void ClosePaneCommand();    // File > Close pane
void ToggleStepByTime();    // View > Step by time
void ToggleLinkViews();     // View > Link views
void RegionToAllPanes();    // Analysis > Region to all panes
