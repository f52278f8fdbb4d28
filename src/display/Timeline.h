// The timeline: a slider across the window under the tool bar that shows
// which frame of how many is on screen and its time relative to the trigger,
// follows playback, and shows the frame under its thumb while it is dragged.
// What it shows and how slider positions map to frames is worked out here;
// Timeline_win.h only sends it to the controls.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/Settings.h"

// Whether `viewMode` shows the timeline band (inside the tool bar's rebar,
// so only while the tool bar is shown too).
inline bool TimelineShown(uint32_t viewMode) {
    return (viewMode & kViewTimeline) != 0;
}

// The smallest step between neighbouring frame times that a time text must
// resolve: the smallest positive difference of two neighbouring entries of
// `times`. 0 when there is none (fewer than two frames, all times equal, or
// no finite difference).
double TimeResolution(const double* times, uint32_t count);

// A frame time in seconds, relative to the trigger, in the unit that fits its
// size (s, ms, µs or ns; UTF-8) with as many decimals as `resolution` needs,
// so that two times at least `resolution` apart read differently: "+12.50 ms",
// "-3.2 µs", "0 ns". Without a resolution (0) three decimals. The sign shows
// on every time that does not read as zero. "???" for a time that is not a
// number or infinite.
std::string PreciseTimeText(double seconds, double resolution);

// "frame 7 of 25" for frame 7 of a movie of 25 frames, numbered from 0 as
// the status bar and the dialogs number frames; empty for a negative frame
// (none shown).
std::string FramePositionText(int32_t frame, uint32_t count);

// "slowed down 1,140 times (set: 100)": the slow-down playback reaches,
// `reached` (rounded to three significant digits, with one decimal below
// 10), beside the one set, `rate`. Empty when `reached` is not a positive
// number.
std::string SlowDownText(double reached, int32_t rate);

// The timeline's text: the frame position and, when the frame has a time, a
// wide gap and its precise time; then, when playback reaches another
// slow-down than the one set, another wide gap and `slowDown` (SlowDownText).
std::string TimelineText(int32_t frame, uint32_t count, std::optional<double> time, double resolution,
                         const std::string& slowDown = {});

// The tool-tip of the time read-out: "Time of current frame", followed by
// ": " and the precise time while a frame with a time is shown, and by ", "
// and `slowDown` (SlowDownText) when it is not empty.
std::string TimeTipText(std::optional<double> time, double resolution, const std::string& slowDown = {});

// The slider's positions are the frame indices 0 to count - 1 (at least one
// position, at most INT32_MAX + 1: frame indices are 32-bit).
int32_t TimelineLastPosition(uint32_t count);
// The frame under slider position `position`, clamped to the movie; -1 for a
// movie without frames.
int32_t FrameAtPosition(int32_t position, uint32_t count);
// The slider position showing `frame`; 0 for no frame (negative).
int32_t PositionOfFrame(int32_t frame, uint32_t count);
// Frames a page of the slider moves (Page Up/Down with the slider focused, a
// click beside the thumb): a twentieth of the movie, at least one.
int32_t TimelinePageSize(uint32_t count);

// Frames wanted by the slider while it is dragged, read one at a time: a
// request made while a read is still due only replaces the frame wanted, so
// reads never queue up behind a fast drag and the last position always wins.
class SeekCoalescer {
public:
    // Notes `frame` as the frame to show; true when no read was due yet, so
    // that the caller must schedule one.
    bool Request(int32_t frame);
    // The frame to read now (the latest request); the next Request schedules
    // again. -1 when nothing was requested.
    int32_t Take();
    bool Pending() const { return pending_; }

private:
    int32_t frame_ = -1;
    bool pending_ = false;
};

// The frames the viewer shows, handed from whichever thread shows them (the
// playback thread too) to the user-interface thread that moves the slider:
// only the latest frame counts and at most one hand-over is due at a time,
// so following playback costs the playback thread one atomic exchange per
// frame and a posted message only when none is waiting.
class FrameFollower {
public:
    // Any thread: notes the frame now on screen (-1: none, as at every
    // set-up or clearing of a movie, which also marks the movie as changed).
    // True when the user-interface thread must be told (nothing was due).
    bool Note(int32_t frame);

    struct Update {
        int32_t frame;      // latest frame noted
        bool movieChanged;  // a movie was set up or cleared since the last Take
    };
    // User-interface thread: takes the latest frame; the next Note tells
    // again.
    Update Take();

    // How many times a movie was set up or cleared so far: what was worked
    // out for one movie holds while this stays the same.
    uint32_t Movies() const { return movies_; }

private:
    std::atomic<int32_t> frame_{-1};
    std::atomic<uint32_t> movies_{0};
    std::atomic<bool> due_{false};
    uint32_t moviesSeen_ = 0;
};
