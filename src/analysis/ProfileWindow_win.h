// The line profile window (Analysis > Line profile): the raw samples along
// the line drawn on the image, for the frame on screen, redrawn with every
// frame shown; Save as CSV and Copy give the same text.
#pragma once

// The core's headers before the system's (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"

#include "analysis/AnalysisCommands_win.h"
#include "base/ResourceIds.h"

#include <vector>


class MovieViewer;

inline constexpr const char* kProfileWindowClass = "QMVprofile";

extern HWND ProfileWindow;  // while it is open, else null

// The frame on screen changed, or the line did: the profile is taken again.
void ProfileFrameShown(const MovieViewer& viewer);
void ProfileShapesChanged(const MovieViewer& viewer);

// Writes the profile's CSV text to `path` (Save as CSV after its file
// chooser); false without a profile or when it could not be written.
bool SaveProfileCsv(const char* path);

// The profile shown and the frame it was taken from (-1: none).
const std::vector<ProfileSample>& ShownProfile();
int ShownProfileFrame();

// The message loop's hook: dialog keys for the window (Tab, Esc closes).
bool ProfileWindowMessage(MSG* message);
