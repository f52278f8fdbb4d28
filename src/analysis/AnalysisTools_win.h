// The analysis tools in the viewer: the tool the left button works with in
// the image (pointer, rectangle, line), the region and the line drawn over
// the picture, the region's statistics of the frame on screen in the status
// bar, and the hand-over of every frame shown and every change of the
// shapes to the time trace and line profile windows.
#pragma once

// The core's headers before the system's (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"

#include "analysis/AnalysisCommands_win.h"

#include <string>


// The tool for the left button; the Analysis menu shows it checked.
void SelectAnalysisTool(AnalysisTool tool);
AnalysisTool CurrentAnalysisTool();

// The region and the line of the movie size on screen.
const ImageShapes& DrawnShapes();
// Sets them (clipped to the frame), as a drag would leave them.
void SetDrawnShapes(const ImageShapes& shapes);

// Movies side by side: each pane keeps its own region and line. The pane
// put on screen hands its editor over here, and takes the one of the pane
// that leaves the screen (the two are exchanged); the statistics, the
// picture and the windows follow.
void ExchangeShapeEditor(ShapeEditor& kept);
// The shapes painted over a view beside the one on screen (null: none);
// set by the panes.
extern const ImageShapes* (*PaneShapesHook)(const MovieViewer& viewer);

// The region's statistics of the frame on screen as last worked out; pixels
// 0 while there is no region or no frame.
const RegionStats& ShownRegionStats();

// Puts `text` on the clipboard; false when it could not.
bool CopyTextToClipboard(HWND owner, const std::string& text);

// Asks for a file name to save a CSV file under, `suggested` the name
// offered; false when the user cancelled.
bool ChooseCsvPath(HWND owner, const char* suggested, std::string& path);

// Writes `text` to `path` (the file is replaced; one that cannot be written
// completely is removed and the user told). False when it was not written.
bool WriteCsvFile(HWND owner, const char* path, const std::string& text);
