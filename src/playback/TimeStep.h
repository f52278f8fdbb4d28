// Movies shown side by side in step by time: while one movie shows a frame
// of time t, every other movie shows its frame nearest in time to t.
//
// Each movie has an offset o in seconds: its recorded times plus o are the
// times compared with t. A movie shows the frame whose time (plus o) is
// nearest to t, the earlier frame on a tie. When t lies before its first
// frame's time (plus o) by more than one of its intervals (its mean frame
// interval: last time minus first time over frames minus one, 0 for a
// one-frame movie), it shows its first frame, "before its first frame";
// after its last frame's time by more than one interval, its last frame,
// "after its last frame".
//
// The frame is found by binary search on the recorded times, so irregular
// times give exactly the nearest frame. Times of a damaged movie may be out
// of order or NaN: such a movie is searched frame by frame instead (decided
// once per movie), a NaN time is never chosen, its first and last frames
// are those of the smallest and greatest time (the earliest and the latest
// of equal ones), and its interval spans those times over the frames that
// have a time, minus one. A movie whose times are all NaN, and any movie
// at a time t that is NaN, shows frame 0.
#pragma once

#include <cstdint>

#include "movie/QmvMovie.h"

struct TimeMatch {
    enum Where : uint8_t { Inside, Before, After };
    uint32_t frame = 0;
    Where where = Inside;
};

// "before its first frame", "after its last frame"; "" for Inside.
const char* TimeMatchText(TimeMatch::Where where);

// A movie's times as the search needs them, worked out once: every search
// after that is O(log n) for times in order and allocates nothing. Holds
// the movie by reference: it must outlive this.
class TimeSteps {
public:
    explicit TimeSteps(const QmvMovie& movie);

    // The frame the movie shows at time `time` (seconds) with its times
    // shifted by `offsetSeconds`.
    TimeMatch Nearest(double time, double offsetSeconds = 0) const;

    // The times are in order (none NaN): the search is binary.
    bool Sorted() const { return sorted_; }
    // The mean frame interval in seconds (see above).
    double Interval() const { return interval_; }

private:
    TimeMatch Search(double time, double offsetSeconds) const;

    const double* times_ = nullptr;
    uint32_t count_ = 0;
    bool sorted_ = true;
    bool timed_ = false;  // at least one time is no NaN
    uint32_t firstFrame_ = 0, lastFrame_ = 0;  // of the smallest and the greatest time
    double interval_ = 0;
};

// The same for a single look-up: works the movie's times out on every call
// (O(n)); hold a TimeSteps to look up many times.
TimeMatch NearestFrame(const QmvMovie& movie, double time, double offsetSeconds = 0);

// The frame a movie following another shows while that one shows
// `leaderFrame` (below its FrameCount()): the follower's frame nearest to
// the leader's time plus `leaderOffsetSeconds`, its own times shifted by
// `followerOffsetSeconds`.
TimeMatch FollowMatch(const QmvMovie& leader, uint32_t leaderFrame, double leaderOffsetSeconds,
                      const TimeSteps& follower, double followerOffsetSeconds);

// An offset given in microseconds, in seconds, as qmvtool and the Python
// module both turn it.
inline double OffsetSeconds(double microseconds) {
    return microseconds / 1e6;
}

// The most an offset may be, in microseconds, either way.
inline constexpr double kMostOffsetMicroseconds = 1e9;
