// The status bar, the rebar with the tool bar and the shot and time
// read-outs, and their update operations. Every update compares with the
// value it last showed and does nothing when it is unchanged; the frame,
// time and play-button updates are also called from the playback thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/ResourceIds.h"

inline constexpr int kStatusBarId = IDW_STATUS_BAR;
inline constexpr int kToolBarId = IDW_TOOL_BAR;
inline constexpr const char* kShotReadoutClass = "QMVshowshot";
inline constexpr const char* kTimeReadoutClass = "QMVshowtime";

extern HWND StatusBar;  // owned by the main window; null until created
extern HWND Rebar;
extern HWND ToolBar;
extern HWND ShotReadout;
extern HWND TimeReadout;

// Window procedures of the two read-out classes, registered by the shell.
LRESULT CALLBACK ShotReadoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TimeReadoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND CreateStatusBar(HWND mainWindow);
// Sets the part edges for a client area of `width` x `height`. The first
// time (the bar has had one part until then) parts 2 to 5 are written again
// with what they were last asked to show.
void SetStatusParts(int width, int height);
// Part 0 shows `shot` (the shot of the movie on screen).
void UpdateStatusShot(int32_t shot);
void UpdateStatusFrame(int frame);
// Some status bars repaint a pane at once when its text is set. Held, the
// bar takes new texts without drawing; released, it is painted once, with
// the thread's other painting. Only the bar's own thread holds it.
void HoldStatusBarDrawing(bool hold);
void UpdateStatusCursor(int column, int row);
void UpdateStatusValue(int value);
// The status bar's part 1, which takes the slack, shows the view's scale,
// or notes over it: why the frame on screen cannot be shown (while it is
// on screen), then the last message (until the scale changes, another
// message comes or another movie is opened; a message about the frame on
// screen also when a frame that cannot be shown comes or goes). The part's
// tip holds its whole text. Texts are UTF-8.
void UpdateStatusZoom(const char* text);
// Why the frame on screen cannot be shown; empty when it is shown.
void UpdateStatusFault(const std::string& text);
// What a message is about: the frame on screen (a single frame's export),
// or the movie (an export of frames, which ends whatever frame is shown).
enum class StatusScope { Frame, Movie };
// A message such as the file an export wrote; empty takes it away.
void ShowStatusMessage(const std::string& text, StatusScope scope = StatusScope::Frame);
// The movie changed: the message about the one before goes.
void ClearStatusMessage();
// The statistics of the region drawn on the image, for the frame on
// screen, in a part of their own at the right end (see StatusPartLayout):
// `shortText` there, the whole `text` as the part's tip; both empty while
// there are none. The text last set is kept for tests.
void UpdateStatusRegion(const std::string& text, const std::string& shortText);
const std::string& StatusRegionText();

HWND CreateRebar(HWND mainWindow);
void UpdatePlayButtons(int play);
// The shot read-out shows `shot` (the shot of the movie on screen).
void UpdateShotReadout(int32_t shot);
void UpdateTimeReadout(int frame);
// Any thread: the time read-out's tip tells afresh what it is about (the
// slow-down playback reaches changed).
void RefreshTimeReadout();

// WM_NOTIFY of the main window: tool-tip texts of the tool-bar buttons.
void SupplyToolTipText(NMHDR* notification);
