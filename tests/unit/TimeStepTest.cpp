// The frame another movie shows at a time: the nearest by its recorded
// times, the first or last one when the time lies well outside them, for
// regular, irregular, shifted and damaged times, and against a search of
// every frame for many random movies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "playback/TimeStep.h"

namespace {

// Stands for a damaged time. A NaN compares false with everything, so code that looks for a
// smallest, greatest or nearest time has to test for it explicitly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The offsets and sizes are zeros that only keep the index arrays as long as NumFrames. No frame
// data lies behind them, so such a movie serves for time look-ups and nothing else.
QmvMovie MovieOfTimes(const std::vector<double>& times) {
    QmvMovie movie;
    movie.MovieHeader.NumFrames = static_cast<uint32_t>(times.size());
    movie.FrameIndex.Offsets.assign(times.size(), 0);
    movie.FrameIndex.Sizes.assign(times.size(), 0);
    movie.FrameIndex.Times = times;
    return movie;
}

// The frame the movie shows at `t`, worked out as the rule says it, frame
// by frame.
TimeMatch EveryFrame(const std::vector<double>& times, double t, double offset) {
    // Indices into `times`, with -1 for none found yet. `timed` counts the frames whose time is
    // not NaN.
    int first = -1, last = -1, timed = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        if (std::isnan(times[i])) continue;
        ++timed;
        // The strict comparison keeps the earliest of several equal smallest times, while >= in
        // the next line keeps the latest of equal greatest ones. Times {0.5, 0.5} give first 0 and
        // last 1.
        if (first < 0 || times[i] < times[first]) first = static_cast<int>(i);
        if (last < 0 || times[i] >= times[last]) last = static_cast<int>(i);
    }
    // Leaves before `first` and `last` could be used as -1. The empty result has to equal what the
    // table below expects for all-NaN times: frame 0, Inside.
    if (timed == 0 || std::isnan(t)) return {};
    // The mean step between the smallest and greatest time, over timed frames only. {0, NaN, 0.5,
    // 0.75} gives 0.75 / 2 = 0.375. With one timed frame it is 0, so any time beside that frame
    // lies outside.
    const double interval = timed > 1 ? (times[last] - times[first]) / (timed - 1) : 0.0;
    // Exactly one interval away still counts as Inside. With times 0 to 0.75 in steps of 0.25,
    // -0.25 is Inside and -0.3 is Before.
    if ((times[first] + offset) - t > interval) return {static_cast<uint32_t>(first), TimeMatch::Before};
    if (t - (times[last] + offset) > interval) return {static_cast<uint32_t>(last), TimeMatch::After};
    int best = -1;
    for (size_t i = 0; i < times.size(); ++i) {
        if (std::isnan(times[i])) continue;
        // A tie keeps the frame with the lower index, even in unsorted times: for {0.5, 0.25, ...}
        // and t = 0.375 both are 0.125 away and frame 0 stays.
        if (best < 0 || std::fabs(times[i] + offset - t) < std::fabs(times[best] + offset - t))
            best = static_cast<int>(i);
    }
    return {static_cast<uint32_t>(best), TimeMatch::Inside};
}

TEST(TimeStep, NearestFrameByRecordedTimes) {
    // Times in seconds as exact binary fractions, so that ties are ties.
    const std::vector<double> regular = {0, 0.25, 0.5, 0.75};
    const std::vector<double> thrice = {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5};
    const std::vector<double> third = {0, 0.75, 1.5};
    const std::vector<double> irregular = {0, 0.25, 0.375, 1, 1.0625};
    const std::vector<double> repeated = {0, 0.25, 0.25, 0.5};
    // The mean interval is 0.75 / 4 = 0.1875, taken from the extremes and not from the first and
    // last entries. So -0.3 is Before at frame 4, which holds the smallest time, and 1.1 is After
    // at frame 2.
    const std::vector<double> unsorted = {0.5, 0.25, 0.75, 0.25, 0};
    const std::vector<double> gaps = {0, kNaN, 0.5, 0.75};
    const struct Case {
        const char* what;
        // Rows written with a braced list bind this reference to a temporary vector. Brace
        // initialisation of the aggregate keeps it alive as long as `cases`; a constructor in Case
        // would end that.
        const std::vector<double>& times;
        // The offset shifts the movie's own times, not `t`: with -0.375 the regular times become
        // -0.375, -0.125, 0.125 and 0.375, so t = 0 ties and frame 1 wins. The rows give the
        // offset before the time, the reverse of NearestFrame's arguments.
        double offset, t;
        uint32_t frame;
        TimeMatch::Where where;
    } cases[] = {
        {"equal rates", regular, 0, 0.5, 2, TimeMatch::Inside},
        {"three frames to one: the lead's second", thrice, 0, 0.75, 3, TimeMatch::Inside},
        {"three frames to one: the lead's third", thrice, 0, 1.5, 6, TimeMatch::Inside},
        {"one frame to three, nearer the later", third, 0, 0.5, 1, TimeMatch::Inside},
        {"one frame to three, nearer the earlier", third, 0, 0.25, 0, TimeMatch::Inside},
        {"irregular, nearer the later", irregular, 0, 0.75, 3, TimeMatch::Inside},
        {"irregular, nearer the earlier", irregular, 0, 0.3, 1, TimeMatch::Inside},
        {"irregular, between close frames", irregular, 0, 1.04, 4, TimeMatch::Inside},
        {"offset later", regular, 0.25, 0.5, 1, TimeMatch::Inside},
        {"offset earlier", regular, -0.25, 0.5, 3, TimeMatch::Inside},
        {"offset to a tie", regular, -0.375, 0, 1, TimeMatch::Inside},
        {"offset puts the time before", regular, 1, 0.5, 0, TimeMatch::Before},
        {"offset puts the time after", regular, -1, 0.5, 3, TimeMatch::After},
        {"tie, earlier wins", regular, 0, 0.125, 0, TimeMatch::Inside},
        {"tie in the middle", regular, 0, 0.625, 2, TimeMatch::Inside},
        {"equal times, the earlier from below", repeated, 0, 0.2, 1, TimeMatch::Inside},
        {"equal times, the earlier from above", repeated, 0, 0.3, 1, TimeMatch::Inside},
        {"before by less than an interval", regular, 0, -0.2, 0, TimeMatch::Inside},
        {"before by exactly an interval", regular, 0, -0.25, 0, TimeMatch::Inside},
        {"before by more than an interval", regular, 0, -0.3, 0, TimeMatch::Before},
        {"after by less than an interval", regular, 0, 0.9, 3, TimeMatch::Inside},
        {"after by exactly an interval", regular, 0, 1, 3, TimeMatch::Inside},
        {"after by more than an interval", regular, 0, 1.01, 3, TimeMatch::After},
        {"equal times at the end, after", repeated, 0, 2, 3, TimeMatch::After},
        {"one frame, at its time", {{0.5}}, 0, 0.5, 0, TimeMatch::Inside},
        {"one frame, earlier", {{0.5}}, 0, 0.4, 0, TimeMatch::Before},
        {"one frame, later", {{0.5}}, 0, 0.6, 0, TimeMatch::After},
        {"unsorted", unsorted, 0, 0.7, 2, TimeMatch::Inside},
        {"unsorted, equal times", unsorted, 0, 0.2, 1, TimeMatch::Inside},
        {"unsorted, tie, earlier wins", unsorted, 0, 0.375, 0, TimeMatch::Inside},
        {"unsorted, before: the smallest time", unsorted, 0, -0.3, 4, TimeMatch::Before},
        {"unsorted, after: the greatest time", unsorted, 0, 1.1, 2, TimeMatch::After},
        {"NaN never chosen", gaps, 0, 0.3, 2, TimeMatch::Inside},
        {"NaN beside a tie", gaps, 0, 0.25, 0, TimeMatch::Inside},
        {"NaN: interval over the timed frames", gaps, 0, -0.3, 0, TimeMatch::Inside},
        {"NaN: outside by more", gaps, 0, -0.4, 0, TimeMatch::Before},
        {"NaN last", {{0, 0.25, kNaN}}, 0, 1, 1, TimeMatch::After},
        {"all NaN", {{kNaN, kNaN}}, 0, 0, 0, TimeMatch::Inside},
        {"at a NaN time", regular, 0, kNaN, 0, TimeMatch::Inside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QmvMovie movie = MovieOfTimes(c.times);
        const TimeMatch match = NearestFrame(movie, c.t, c.offset);
        EXPECT_EQ(match.frame, c.frame);
        EXPECT_EQ(match.where, c.where);
    }
}

// Equal neighbours still count as sorted, but a single NaN does not. The intervals can be compared
// exactly because the times are binary fractions; {0.25, 0, 0.5} gives 0.5 / 2 = 0.25.
TEST(TimeStep, SearchIsBinaryOnlyForTimesInOrder) {
    const struct Case {
        std::vector<double> times;
        bool sorted;
        double interval;
    } cases[] = {
        {{0, 0.25, 0.5, 1.5}, true, 0.5},
        {{0, 0.25, 0.25, 0.75}, true, 0.25},
        {{0.5}, true, 0},
        {{0.25, 0, 0.5}, false, 0.25},
        {{0, kNaN, 0.5}, false, 0.5},
    };
    for (const Case& c : cases) {
        const QmvMovie movie = MovieOfTimes(c.times);
        const TimeSteps steps(movie);
        EXPECT_EQ(steps.Sorted(), c.sorted) << c.times.size();
        EXPECT_EQ(steps.Interval(), c.interval) << c.times.size();
    }
}

TEST(TimeStep, WordsForTheFramesOutside) {
    EXPECT_STREQ(TimeMatchText(TimeMatch::Before), "before its first frame");
    EXPECT_STREQ(TimeMatchText(TimeMatch::After), "after its last frame");
    // EXPECT_STREQ tells an empty string from a null pointer, so Inside must give a real, empty
    // text.
    EXPECT_STREQ(TimeMatchText(TimeMatch::Inside), "");
}

TEST(TimeStep, AgreesWithASearchOfEveryFrame) {
    // The fixed seed makes a failing round come up again on the next run with the same standard
    // library.
    std::mt19937 random(20261217);
    // Times on a grid of 1/64 s, so that many are equal or tie.
    const auto onGrid = [&](int low, int high) {
        // Multiples of 1/64 are exact in a double, and so are their sums and differences here, so
        // both searches see the same ties.
        return std::uniform_int_distribution<int>(low, high)(random) / 64.0;
    };
    // Count must stay last: `round % Count` deals the rounds out evenly, 400 to each of the five
    // kinds.
    enum Kind { Regular, Irregular, Repeated, Unsorted, WithNaN, Count };
    for (int round = 0; round < 2000; ++round) {
        const Kind kind = static_cast<Kind>(round % Count);
        const int frames = std::uniform_int_distribution<int>(1, 40)(random);
        std::vector<double> times(static_cast<size_t>(frames));
        // The step is at least 1/64, so Regular times strictly increase.
        const double start = onGrid(-64, 64), step = onGrid(1, 16);
        double t = start;
        for (double& time : times) {
            switch (kind) {
                case Regular: time = t, t += step; break;
                case Irregular: time = t, t += onGrid(1, 32); break;
                // A step of 0 is among the three possible ones, which gives runs of equal times
                // that are still in order.
                case Repeated: time = t, t += onGrid(0, 2); break;
                case Unsorted: time = onGrid(-64, 64); break;
                // About one time in four is NaN, so a short movie may have no usable time at all.
                case WithNaN: time = random() % 4 == 0 ? kNaN : onGrid(-64, 64); break;
                case Count: break;
            }
        }
        const QmvMovie movie = MovieOfTimes(times);
        const TimeSteps steps(movie);
        for (int look = 0; look < 50; ++look) {
            // The range of 4 s either way reaches well beyond many of the movies, which brings up
            // Before and After. Every third look is moved off the grid, so not all distances are
            // multiples of 1/64.
            const double at = onGrid(-256, 256) + (look % 3 == 0 ? 0.001 : 0.0);
            // Odd looks have an offset and even ones none. Together with the shift on every third
            // look, six looks in a row cover all four combinations.
            const double offset = look % 2 ? onGrid(-64, 64) : 0.0;
            const TimeMatch want = EveryFrame(times, at, offset);
            const TimeMatch got = steps.Nearest(at, offset);
            // ASSERT ends the test at the first mismatch, so the message names the one look that
            // failed.
            ASSERT_EQ(got.frame, want.frame) << "round " << round << " at " << at << " offset " << offset;
            ASSERT_EQ(got.where, want.where) << "round " << round << " at " << at << " offset " << offset;
        }
    }
}

}  // namespace

namespace {

// A following movie takes the leader's time plus the leader's offset, and
// compares it with its own times plus its own offset.
TEST(TimeStep, FollowerMatchesTheLeadersTimeWithBothOffsets) {
    // The follower has three frames to each step of the leader, so leader frame 1 at 0.003 s falls
    // on follower frame 3.
    const QmvMovie leader = MovieOfTimes({0.0, 0.003, 0.006, 0.009});
    const QmvMovie follower = MovieOfTimes({0.0, 0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009});
    const TimeSteps steps(follower);
    struct Case {
        uint32_t leaderFrame;
        double leaderOffset, followerOffset;
        uint32_t frame;
        TimeMatch::Where where;
    };
    // Leader frame 1 with offset 0.002 asks for 0.005 s, frame 5. Given to the follower instead,
    // the same offset moves its frame 1 to 0.003 s. In the last row 0.013 s lies 0.004 s past the
    // end, more than the interval of 0.001 s, hence After. These decimals are not exact in binary,
    // so the Inside rows aim at a frame's own time, far from a tie.
    for (const Case c : {Case{1, 0, 0, 3, TimeMatch::Inside}, Case{2, 0, 0, 6, TimeMatch::Inside},
                         Case{1, 0.002, 0, 5, TimeMatch::Inside}, Case{1, 0, 0.002, 1, TimeMatch::Inside},
                         Case{0, 0, 0.005, 0, TimeMatch::Before}, Case{3, 0.004, 0, 9, TimeMatch::After}}) {
        const TimeMatch m = FollowMatch(leader, c.leaderFrame, c.leaderOffset, steps, c.followerOffset);
        EXPECT_EQ(m.frame, c.frame) << c.leaderFrame << " " << c.leaderOffset << " " << c.followerOffset;
        EXPECT_EQ(m.where, c.where);
    }
}

}  // namespace
