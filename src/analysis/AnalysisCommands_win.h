// What the shell calls of the analysis tools: their commands, their setting
// up and the message loop's hook for their windows. Without the core's
// types, so that it goes with any includes.
#pragma once

#include <windows.h>

// Puts the tools into the image view (its overlay) and shows the tool in use
// in the Analysis menu and the tool bar; once, after they were made and
// before the first frame is shown. The tools start without a region or a
// line.
void InstallAnalysisTools();

// The commands of the Analysis menu: the tool for the left button in the
// image (0 pointer, 1 rectangle, 2 line), the region's statistics to the
// clipboard, clearing the region and the line, the two windows.
void SelectToolCommand(int tool);
void CopyRegionStatistics();  // tab-separated; nothing without a region
void ClearDrawnShapes();      // Esc
void ShowTraceWindow();       // opens it (starting the trace) or brings it to the front
void ShowProfileWindow();

// The message loop's hook: dialog keys for the analysis windows. True when
// the message was handled.
bool AnalysisWindowMessage(MSG* message);
