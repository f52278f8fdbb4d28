// Movies side by side in the main window's view area: where each pane, its
// one-line label and its image view go, which pane a point falls in, and
// what a pane's label says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback/TimeStep.h"

// The most movies shown side by side.
inline constexpr int kMostPanes = 4;

struct PaneBox {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

// A pane's place: its cell (with the frame that marks the active pane along
// its edge), the label across the top inside the frame, the view below.
struct PaneRects {
    PaneBox Cell;
    PaneBox Label;  // empty for a single pane
    PaneBox View;
};

// The places of `count` panes (1 to kMostPanes; others are taken as the
// nearest) in a view area of `width` x `height` pixels: one pane is the whole
// area, with neither label nor frame, exactly the single view; two stand
// side by side; three or four two by two, row by row (the fourth cell of
// three stays empty). Each cell of several keeps a frame of `border` pixels
// on every side and a label `labelHeight` pixels high; cells share out the
// odd pixels from the left and the top, and no box is ever negative.
std::vector<PaneRects> LayOutPanes(int count, int32_t width, int32_t height, int32_t labelHeight, int32_t border);

// The pane whose cell holds (x, y); -1 for none.
int PaneAt(const std::vector<PaneRects>& panes, int32_t x, int32_t y);

// A pane's label: "Shot 40123 | CAMERA | frame 0012 | 0.0125 s", then
// " | before its first frame" or " | after its last frame" when the pane
// follows a time outside its frames, and " | " + `fault` when its frame
// cannot be shown. The camera is the header's name (up to its first NUL,
// control characters shown as spaces; left out when empty); frame and time
// are left out while no frame is shown.
std::string PaneLabelText(int32_t shot, const char (&camera)[64], int32_t frame, std::optional<double> time,
                          TimeMatch::Where where, const std::string& fault);
