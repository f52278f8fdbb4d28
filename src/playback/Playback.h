// Playback: the choice of the next frame, the absolute schedule on which
// frames are due, and the loop the playback thread runs. The platform's
// counter and sleep are behind PlaybackClock, filled by the Windows build
// and by a fake in tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "playback/FramePrefetch.h"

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

// A step of playback that keeps the set speed: the frame it goes to, the
// recorded time it covers (the intervals of every frame stepped over and of
// the frame itself) and how many frames it steps over.
struct KeptStep {
    int frame = 0;
    double interval = 0;
    int skipped = 0;
};

// The step from frame `current` that keeps the set speed. It moves
// `schedule` on as NextPlayStep's step does and then, frame by frame, on
// over each frame whose follower is due no later than `earliest` (the
// counter value at which the frame chosen can be shown at the soonest):
// such a frame would be out of date before it could be shown. It never
// steps over more than count - 2 frames, so that it never comes round to
// `current` again.
KeptStep NextKeptStep(int current, int direction, int count, const double* times, int32_t rate, int64_t earliest,
                      PlaybackSchedule& schedule);

// The slow-down playback reaches: counter ticks of real time against the
// recorded time of the frames shown, over about the last second.
class SpeedMeter {
public:
    // `frequency`: counter ticks per second (at least 1 is assumed).
    explicit SpeedMeter(int64_t frequency);
    // Measures afresh from counter value `start`, as recorded time 0.
    void Start(int64_t start);
    // A frame was shown at counter value `now`, `interval` recorded seconds
    // on from the frame before it.
    void Note(int64_t now, double interval);
    // Real seconds per recorded second from the newest point at least a
    // second before the last frame (the oldest kept when none is) to the
    // last frame. 0 while less than a second has been measured, or when no
    // recorded time passed.
    double Reached() const;

private:
    struct Point {
        int64_t at;
        double recorded;  // recorded seconds since Start
    };
    static constexpr size_t kPoints = 256;  // more than a second of frames: each takes at least one sleep
    std::array<Point, kPoints> points_{};
    size_t size_ = 0;
    size_t next_ = 0;  // where the next point goes
    int64_t frequency_;
    double recorded_ = 0;
};

// Playback reaches a slow-down that differs noticeably from `rate`: by
// more than this part of it.
inline constexpr double kSpeedTolerance = 0.05;

// The slow-down to show for `reached` (SpeedMeter::Reached) with `rate`
// set: `reached` when it is measured and differs from `rate` by more than
// kSpeedTolerance of it, else 0.
double NoticeableSlowDown(double reached, int32_t rate);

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
// least one per frame. Play, NumFrames, Rate and KeepSpeed are read at every
// step: the sign of Play gives the direction, and when Play is 0 the loop
// returns, also in the middle of a wait and after a read (that frame is not
// shown). When a frame cannot be read it calls StopPlay and returns. Never
// waits for the playback thread itself. The frames of a compressed movie are
// read and decoded ahead on worker threads of the loop's own (FramePrefetch,
// reading with `reader` when one is given, for tests) while it waits, and
// each is taken at its step as if read there; the workers have ended when
// the loop returns.
//
// With KeepSpeed the loop steps over the frames it cannot show in time
// (NextKeptStep), still waiting at least one sleep per frame shown; the
// frames stepped over are neither read nor read ahead. The steps are
// decided as many ahead as frames are read ahead, each from when the one
// before can be shown at the soonest.
//
// After each frame shown it tells the viewer the slow-down reached when
// that differs noticeably from Rate (NoticeableSlowDown), and 0 when it
// returns.
void RunPlayback(MovieViewer& viewer, PlaybackClock& clock, const FramePrefetch::Reader& reader = {});
