// Playback: the choice of the next frame, the absolute schedule on which
// frames are due, and the loop the playback thread runs. The platform's
// counter and sleep are behind PlaybackClock, filled by the Windows build
// and by a fake in tests.
#pragma once

#include <cstdint>

class MovieViewer;

// The longest a frame waits for the next, in seconds of real time, however
// long its recorded interval and however large Rate: one day. It keeps the
// tick arithmetic in range for damaged frame times.
inline constexpr double kMaxFrameWait = 86400.0;

// Playback sleeps this long between looks at the counter and at Play.
inline constexpr int kPlaybackSleepMs = 10;

// The next frame of playback and the recorded time between the frame shown
// and it.
struct PlayStep {
    int frame = 0;
    double interval = 0;  // seconds, finite and >= 0
};

// The frame that follows `current` in a movie of `count` frames whose times
// are `times`, playing forward for `direction` > 0 and backward otherwise;
// past the last frame comes frame 0, before frame 0 the last frame. The
// interval is the later frame's time minus the earlier one's, whichever
// way playback goes. At a wrap it is that of the step into the end frame
// being left (the step playback made just before). A damaged interval (not
// a number, infinite, or negative because the times run backwards) counts
// as 0: that frame follows as soon as it may. A `current` outside the movie
// gives frame 0 with no wait.
PlayStep NextPlayStep(int current, int direction, int count, const double* times);

// When each frame is due, in ticks of the performance counter. Every
// interval is added to the previous due time, not to the time a frame
// appeared, and the part of a tick that rounding leaves over is carried to
// the next step, so neither late frames nor rounding add up over a run.
class PlaybackSchedule {
public:
    // `start` is the counter when playback began; `frequency` its ticks per
    // second (at least 1 is assumed).
    PlaybackSchedule(int64_t start, int64_t frequency);

    int64_t Due() const { return due_; }

    // Moves the due time on by `interval` recorded seconds slowed down
    // `rate` times and returns it. A negative rate or a damaged interval
    // adds nothing; the scaled wait is capped at kMaxFrameWait; the due time
    // stops at the counter's largest value instead of wrapping.
    int64_t Advance(double interval, int32_t rate);

private:
    int64_t due_;
    int64_t frequency_;
    double carry_ = 0;  // ticks of the exact schedule not yet in due_, within +-0.5
};

// The counter and the sleep the playback loop paces itself with.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual int64_t Now() = 0;        // counter value
    virtual int64_t Frequency() = 0;  // counter ticks per second
    virtual void Sleep(int milliseconds) = 0;
};

// The playback thread's work. Starting from the frame on screen (frame 0
// while none is), reads each frame into the hidden slot and shows it, then
// waits for the next frame's due time in sleeps of kPlaybackSleepMs, at
// least one per frame. Play, NumFrames and Rate are read at every step: the
// sign of Play gives the direction, and when Play is 0 the loop returns, also
// in the middle of a wait and after a read (that frame is not shown). When a
// frame cannot be read it calls StopPlay and returns. Never waits for the
// playback thread itself. The frames of a compressed movie are read and
// decoded ahead on worker threads of the loop's own (FramePrefetch) while it
// waits, and each is taken at its step as if read there; the workers have
// ended when the loop returns.
void RunPlayback(MovieViewer& viewer, PlaybackClock& clock);
