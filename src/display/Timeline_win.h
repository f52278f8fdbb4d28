// The timeline band of the rebar: a row of its own under the tool bar with
// the frame position and precise time on the left and a slider across the
// rest of the window. Its window ("QMVtimeline") holds the slider and
// receives its scroll notices.
#pragma once

#include <windows.h>

#include <string>

#include "base/ResourceIds.h"

inline constexpr const char* kTimelineClass = "QMVtimeline";
inline constexpr int kTimelineId = IDW_TIMELINE;               // the band's window, also the band's id in the rebar
inline constexpr int kTimelineSliderId = IDW_TIMELINE_SLIDER;  // the slider inside it

extern HWND Timeline;        // the band's window; null until created
extern HWND TimelineSlider;  // the slider ("msctls_trackbar32")

// Adds the timeline band to `rebar` (the main window's), hidden when
// ViewMode asks so, and shows the movie loaded now. Null when its window
// cannot be made; the viewer then runs without a timeline.
HWND CreateTimeline(HWND rebar);

// Any thread: the frame now on screen (-1 for none, as at every set-up and
// clearing of a movie). The timeline follows on the user-interface thread.
void NoteTimelineFrame(int frame);

// Shows or hides the band in the rebar and its window; the caller lays the
// main window out again.
void ShowTimelineBand(bool shown);

// Where the band's text is drawn, in its window's client area: left of the
// slider, inside the margins.
RECT TimelineTextRect(HWND window);

// The smallest step between neighbouring frame times of the loaded movie (0
// without a movie or step); worked out once per movie.
double LoadedTimeResolution();

// The time read-out's tool-tip text for `frame` of the loaded movie.
std::string TimeReadoutTip(int frame);

// "slowed down 1,140 times (set: 100)" while playback reaches another
// slow-down than the one set, else empty.
std::string PlaybackSlowDownText();

// Any thread: the slow-down playback reaches changed; the timeline's text
// follows on the user-interface thread.
void ShowPlaybackSlowDown();
