// What the status bar, the shot and time read-outs and the play buttons of
// the tool bar show: the part edges of the status bar, the texts of its
// parts and of the read-outs, and the button states for a play state.
// The Win32 side (Bars_win.h) only sends what is computed here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "movie/QmvMovie.h"

inline constexpr int kStatusParts = 6;

// Right edges of the six status-bar parts for a client width `width` and a
// character unit `unit` (the status bar's widest character); -1 runs to the
// right end of the bar. In a wide window part 0 is 6 units, part 1 takes the
// slack, parts 2 and 3 are 4 units, part 4 is 6 units and part 5 the last 5
// units; narrower windows drop parts 2, then 0 and 1, then all but part 3.
// A unit below 1 is taken as 1.
std::array<int32_t, kStatusParts> StatusPartEdges(int32_t width, int32_t unit);

// While a region is drawn its statistics get a seventh part at the right
// end, `regionWidth` pixels wide or as much as part 1 (the view's scale and
// the messages) has in the wide layout, whichever is less: the six parts
// keep their widths, and part 1 gives up its slack. With no width for it
// (no region, or no slack) the bar keeps its six parts as above.
inline constexpr int kRegionPart = kStatusParts;
struct StatusLayout {
    std::array<int32_t, kStatusParts + 1> edges;  // right edges, -1 to the end
    int parts;                                    // 6, or 7 with the region's part
};
StatusLayout StatusPartLayout(int32_t width, int32_t unit, int32_t regionWidth);

// The time of frame `frame` of `movie`; none when the frame is negative or
// not indexed.
std::optional<double> FrameTimeOf(const QmvMovie& movie, int32_t frame);

// Status-bar parts. Part 0: " Shot 42", " Shot z123" for shot -123.
std::string StatusShotText(int32_t shot);
// Part 2: " 0007"; " " for a negative frame (none).
std::string StatusFrameText(int32_t frame);
// Part 3: " 0.0125"; " ???" from 1000 s on and for a time that is not a
// number or infinite (a damaged record); " " without a time.
std::string StatusTimeText(std::optional<double> time);
// Part 4: "  12, 34"; " " for a negative column (outside the image).
std::string StatusCursorText(int32_t column, int32_t row);
// Part 5: "  4095"; " " for a negative value (none).
std::string StatusValueText(int32_t value);

// The shot read-out: "42", "z123" for shot -123.
std::string ShotReadoutText(int32_t shot);
// The time read-out: "0.01"; "???" as for StatusTimeText; " " without a
// time.
std::string TimeReadoutText(std::optional<double> time);

// Tool-bar images of the play button (IDM_PLAY_STOP).
inline constexpr int kPlayImage = 15;  // triangle: stopped
inline constexpr int kStopImage = 14;  // square: playing either way

// The play button's image and whether the step buttons (IDM_NEXT_FRAME, IDM_PREV_FRAME) are
// indeterminate (greyed) for play state `play` (1 forward, -1 backward,
// 0 stopped). Stepping is refused only while playing forward.
struct PlayButtonStates {
    int PlayImage;
    bool StepsIndeterminate;
};
PlayButtonStates PlayButtonsFor(int32_t play);
