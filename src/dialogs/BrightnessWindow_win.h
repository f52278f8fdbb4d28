// The brightness and contrast window: a modeless dialog window with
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

#include "base/ResourceIds.h"
#include "dialogs/BrightnessWindow.h"

inline constexpr int kBrightnessDialogId = IDD_BRIGHTNESS;
inline constexpr int kBrightnessPlotId = IDC_BRIGHTNESS_PLOT;
inline constexpr int kBrightnessLogId = IDC_BRIGHTNESS_LOG;
inline constexpr int kBrightnessMinId = IDC_BRIGHTNESS_MIN;
inline constexpr int kBrightnessMaxId = IDC_BRIGHTNESS_MAX;
inline constexpr int kBrightnessAutoId = IDC_BRIGHTNESS_AUTO;
inline constexpr int kBrightnessFullId = IDC_BRIGHTNESS_FULL;
inline constexpr int kBrightnessResetId = IDC_BRIGHTNESS_RESET;
inline constexpr int kBrightnessInfoId = IDC_BRIGHTNESS_INFO;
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
