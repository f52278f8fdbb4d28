// The brightness and contrast window: a modeless window (dialog 5000) with
// the histogram of the shown frame's raw samples, the intensity window's
// limits as lines on it that the mouse drags, two fields to type them, and
// the buttons "Auto", "Full range" and "Reset". Every change is applied at
// once as the colour bar's drag is: the limits are set, the shown frame is
// mapped again and the colour bar redraws. A timer of the window follows
// the frame on screen, also during playback, counting each new frame on
// the user-interface thread at most a few times a second; it also takes up
// limits changed elsewhere (the colour bar, the brightness commands, a
// movie load).
#pragma once

#include <windows.h>

#include "dialogs/BrightnessWindow.h"

inline constexpr int kBrightnessDialogId = 5000;
inline constexpr int kBrightnessPlotId = 5010;
inline constexpr int kBrightnessLogId = 5011;
inline constexpr int kBrightnessMinId = 5012;
inline constexpr int kBrightnessMaxId = 5013;
inline constexpr int kBrightnessAutoId = 5014;
inline constexpr int kBrightnessFullId = 5015;
inline constexpr int kBrightnessResetId = 5016;
inline constexpr int kBrightnessInfoId = 5017;
inline constexpr const char* kHistogramClass = "QMVhistogram";
// How often the window looks for a new frame or new limits.
inline constexpr UINT kBrightnessRefreshMs = 250;

extern HWND BrightnessDialog;  // the window while it is open, else null

// Opens the window, or brings it to the front when it is open.
void ShowBrightnessWindow();

// Sets the automatic window of the frame on screen (AutoWindow), counted
// afresh from the shown slot, and applies it; nothing without a frame.
void ApplyAutoWindow();

// The message loop's hook: keys and dialog navigation for the window
// (Tab, Enter applies the typed limits, Esc closes it, Ctrl+Shift+A). True
// when the message was handled here.
bool BrightnessWindowMessage(MSG* message);

// What the window last counted, and from which frame.
const SampleHistogram& BrightnessHistogram();
const ShownFrameKey& BrightnessHistogramKey();
