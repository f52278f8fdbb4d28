// Movies side by side: the main window's view area holds one to four panes,
// each an image view with a viewer and a movie of its own. One pane is the
// active one: its viewer is TheViewer and its view ImageView, so every
// command, dialog and read-out acts on it; the others keep their own zoom,
// intensity window, palette, region and line, and follow the active pane's
// frame by time while Step by time is on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>


// Posted to the main window: the panes follow the active pane's frame now
// (FollowPanesNow).
inline constexpr UINT kFollowPanesMessage = WM_APP + 0x60;
void FollowPanesNow();

// The commands.
void OpenBesideCommand();   // File > Open beside...
void ClosePaneCommand();    // File > Close pane
void ToggleStepByTime();    // View > Step by time
void ToggleLinkViews();     // View > Link views
void RegionToAllPanes();    // Analysis > Region to all panes

// Takes the image view made with the main window (ImageView) as the first
// pane and hooks the panes into the views, the analysis tools and the
// offset dialog; once, after the main window's children were made.
void InstallPanes();

// The main window goes: no pane any more, nothing hooked.
void UninstallPanes();

// Lays the panes out in the view area (left, top, width, height) of the
// main window's client area: a single pane's view fills it, as the one view
// always did; several get a label each and a frame.
void LayOutPaneWindows(int left, int top, int width, int height);
// Draws the frames round the panes (the active one in the highlight colour)
// into the main window's client area.
void PaintPaneFrames(HDC dc);

// The panes as tests and the main window see them.
int PaneCount();
int ActivePaneIndex();
HWND PaneView(int index);   // null for no such pane
HWND PaneLabel(int index);  // the label window; its text is the label
bool StepByTimeOn();
// Puts pane `index` on screen (as a click in it does).
void ActivatePane(int index);
// The pane under a point of the main window's client area; -1 for none.
int PaneAtPoint(POINT client);

// Opens `path` in a new pane beside the others, which becomes the active
// one; an empty single view takes it instead. False, with the loader's
// message, when it cannot be opened (the panes stay as they were), or when
// four panes are shown already.
bool OpenBeside(const char* path);
// The movies named on the command line after the first, as WinMain found
// them.
extern std::vector<std::string> CommandLineBeside;
// The movies named on the command line after the first, each beside the
// ones before; the first pane is then the active one and plays.
void OpenCommandLineBeside(std::vector<std::string> paths);
// Files dropped on the main window at `client`: the first replaces the
// movie of the pane under that point, the others open beside it.
void OpenDroppedMovies(const std::vector<std::string>& paths, POINT client);
