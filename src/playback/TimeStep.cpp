/*
 * Finds the frame of a movie nearest to a given time. The constructor scans the recorded times
 * once for the frames of smallest and greatest time, the mean interval and whether the times are
 * in order. Nearest uses these to settle times far outside the movie and leaves the rest to
 * Search, which halves ordered times and walks through the others. FollowMatch feeds it the time
 * of another movie's frame.
 */
#include "playback/TimeStep.h"

#include <cmath>

namespace {

// The distance between two times; 0 for equal ones, infinities included.
double Distance(double a, double b) {
    return a == b ? 0.0 : std::fabs(a - b);
}

}  // namespace

const char* TimeMatchText(TimeMatch::Where where) {
    switch (where) {
        case TimeMatch::Before: return "before its first frame";
        case TimeMatch::After: return "after its last frame";
        case TimeMatch::Inside: break;
    }
    return "";
}

TimeSteps::TimeSteps(const QmvMovie& movie)
    : times_(movie.FrameIndex.Times.data()),
      count_(movie.FrameCount()) {
    uint32_t timed = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        const double t = times_[i];
        // Written as a negated <= so that a NaN on either side also counts as out of order.
        if (i > 0 && !(times_[i - 1] <= t)) sorted_ = false;
        if (std::isnan(t)) continue;
        if (timed == 0 || t < times_[firstFrame_]) firstFrame_ = i;
        if (timed == 0 || t >= times_[lastFrame_]) lastFrame_ = i;
        ++timed;
    }
    timed_ = timed > 0;
    sorted_ = sorted_ && timed == count_;
    if (timed > 1) interval_ = (times_[lastFrame_] - times_[firstFrame_]) / static_cast<double>(timed - 1);
}

TimeMatch TimeSteps::Nearest(double time, double offsetSeconds) const {
    if (!timed_ || std::isnan(time)) return {};
    // More than one interval is needed: with times 0, 1 and 2, time -1 is still Inside and -1.5 is
    // Before.
    if ((times_[firstFrame_] + offsetSeconds) - time > interval_) return {firstFrame_, TimeMatch::Before};
    if (time - (times_[lastFrame_] + offsetSeconds) > interval_) return {lastFrame_, TimeMatch::After};
    return Search(time, offsetSeconds);
}

TimeMatch TimeSteps::Search(double time, double offsetSeconds) const {
    if (!sorted_) {
        uint32_t best = firstFrame_;
        double bestDistance = Distance(times_[best] + offsetSeconds, time);
        for (uint32_t i = 0; i < count_; ++i) {
            const double d = Distance(times_[i] + offsetSeconds, time);
            // A NaN distance fails both tests. The second keeps the earlier frame on a tie: times
            // 3 and 1 at time 2 start from frame 1, then frame 0 at the same distance replaces it.
            if (d < bestDistance || (d == bestDistance && i < best)) {
                best = i;
                bestDistance = d;
            }
        }
        return {best, TimeMatch::Inside};
    }
    // The first frame whose time is not below `time`, among frames [lo, hi).
    const auto firstNotBelow = [&](double t, uint32_t lo, uint32_t hi) {
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (times_[mid] + offsetSeconds < t) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    const uint32_t after = firstNotBelow(time, 0, count_);
    if (after == 0) return {0, TimeMatch::Inside};
    // The earliest frame of the time just below.
    const uint32_t before = firstNotBelow(times_[after - 1] + offsetSeconds, 0, after - 1);
    if (after == count_) return {before, TimeMatch::Inside};
    const double dBefore = Distance(times_[before] + offsetSeconds, time);
    const double dAfter = Distance(times_[after] + offsetSeconds, time);
    return {dAfter < dBefore ? after : before, TimeMatch::Inside};
}

TimeMatch NearestFrame(const QmvMovie& movie, double time, double offsetSeconds) {
    return TimeSteps(movie).Nearest(time, offsetSeconds);
}

TimeMatch FollowMatch(const QmvMovie& leader, uint32_t leaderFrame, double leaderOffsetSeconds,
                      const TimeSteps& follower, double followerOffsetSeconds) {
    return follower.Nearest(leader.Time(leaderFrame) + leaderOffsetSeconds, followerOffsetSeconds);
}
