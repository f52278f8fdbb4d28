// The timeline's texts, its slider arithmetic, and the hand-over of frames
// from the thread that shows them and from the dragged slider.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "display/Timeline.h"

namespace {

const std::string kMicro = "\xC2\xB5";

TEST(PreciseTimeText, PicksTheUnitAndTheDecimalsTheFrameStepNeeds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds, resolution;
        std::string text;
    } cases[] = {
        // 1 kHz
        {0.5, 1e-3, "+500 ms"},
        {0.501, 1e-3, "+501 ms"},
        {-0.002, 1e-3, "-2 ms"},
        {2.5, 1e-3, "+2.500 s"},
        {1500.0, 1e-3, "+1500.000 s"},
        // 100 kHz
        {0.00001, 1e-5, "+10 " + kMicro + "s"},
        {-0.00002, 1e-5, "-20 " + kMicro + "s"},
        {0.50001, 1e-5, "+500.01 ms"},
        // 10 MHz
        {-3e-7, 1e-7, "-300 ns"},
        {1.5e-6, 1e-7, "+1.5 " + kMicro + "s"},
        {0.2500001, 1e-7, "+250.0001 ms"},
        // The trigger itself, and a time that rounds to it, carry no sign.
        {0, 1e-5, "0 " + kMicro + "s"},
        {-1e-12, 1e-3, "0 ms"},
        // No step known (one frame): three decimals of the time's own unit.
        {0.0123456, 0, "+12.346 ms"},
        {0, 0, "0.000 s"},
        {-4.5e-8, 0, "-45.000 ns"},
        {1e-12, 0, "+0.001 ns"},
        // Damaged times.
        {nan, 1e-3, "???"},
        {inf, 1e-3, "???"},
        {-inf, 0, "???"},
        {0.5, nan, "+500.000 ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreciseTimeText(c.seconds, c.resolution), c.text) << c.seconds << " s, step " << c.resolution;
}

// The value a precise time text stands for, in seconds.
double ParseTime(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    const std::string unit = end;
    if (unit == " s") return number;
    if (unit == " ms") return number * 1e-3;
    if (unit == " " + kMicro + "s") return number * 1e-6;
    if (unit == " ns") return number * 1e-9;
    ADD_FAILURE() << "no unit in \"" << text << "\"";
    return std::nan("");
}

// Runs of frames at three frame rates, starting before the trigger and
// crossing unit boundaries: every two neighbours read differently, and each
// text is the frame's time to within half a frame step.
TEST(PreciseTimeText, TellsNeighbouringFramesApart) {
    struct Case {
        double rate;   // frames per second
        double start;  // time of the first frame
        int frames;
    } cases[] = {
        {1e3, -0.05, 3000},   // -50 ms to +2.95 s: ms, then s
        {1e5, -0.0002, 400},  // -200 µs to +3.8 ms
        {1e5, 0.9995, 100},   // across 1 s
        {1e7, -2e-6, 400},    // -2 µs to +38 µs: ns and µs
        {1e7, 0.25, 50},      // well after the trigger
    };
    for (const Case& c : cases) {
        std::vector<double> times(c.frames);
        for (int i = 0; i < c.frames; ++i) times[i] = c.start + i / c.rate;
        const double step = TimeResolution(times.data(), c.frames);
        EXPECT_NEAR(step, 1 / c.rate, 1e-6 / c.rate) << c.rate;
        std::string previous;
        for (int i = 0; i < c.frames; ++i) {
            const std::string text = PreciseTimeText(times[i], step);
            ASSERT_NE(text, previous) << c.rate << " Hz, frame " << i;
            EXPECT_NEAR(ParseTime(text), times[i], 0.5 / c.rate) << text;
            if (times[i] < -0.5 / c.rate) {
                EXPECT_EQ(text[0], '-') << text;
            }
            previous = text;
        }
    }
}

TEST(TimeResolution, IsTheSmallestStepBetweenNeighbours) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> times;
        double step;
    } cases[] = {
        {{0.0, 0.001, 0.003}, 0.001},
        {{0.0, 0.002, 0.001}, 0.001},  // time running backwards counts by its size
        {{-0.5, -0.3, 0.4}, 0.2},      // before the trigger
        {{1.0, 1.0, 1.0}, 0},          // all equal: nothing to resolve
        {{1.0, 1.0, 1.5}, 0.5},        // equal neighbours are skipped
        {{0.0, nan, 0.5, 0.6}, 0.1},   // a damaged time is skipped
        {{0.25}, 0},                   // one frame
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TimeResolution(c.times.data(), static_cast<uint32_t>(c.times.size())), c.step, 1e-12);
    EXPECT_EQ(TimeResolution(nullptr, 5), 0);
}

TEST(TimelineText, ShowsFrameOfCountAndThePreciseTime) {
    // Numbered from 0, as in the status bar.
    EXPECT_EQ(FramePositionText(7, 25), "frame 7 of 25");
    EXPECT_EQ(FramePositionText(0, 1), "frame 0 of 1");
    EXPECT_EQ(FramePositionText(24, 25), "frame 24 of 25");
    EXPECT_EQ(FramePositionText(-1, 25), "");
    EXPECT_EQ(FramePositionText(INT32_MAX, UINT32_MAX), "frame 2147483647 of 4294967295");

    EXPECT_EQ(TimelineText(7, 25, 0.5, 1e-3), "frame 7 of 25     +500 ms");
    EXPECT_EQ(TimelineText(0, 3, -0.00002, 1e-5), "frame 0 of 3     -20 " + kMicro + "s");
    EXPECT_EQ(TimelineText(7, 25, std::nullopt, 1e-3), "frame 7 of 25");
    EXPECT_EQ(TimelineText(-1, 25, 0.5, 1e-3), "");

    EXPECT_EQ(TimeTipText(std::nullopt, 1e-3), "Time of current frame");
    EXPECT_EQ(TimeTipText(0.50001, 1e-5), "Time of current frame: +500.01 ms");
    EXPECT_EQ(TimeTipText(-3e-7, 1e-7), "Time of current frame: -300 ns");
}

// The slow-down playback reaches, beside the one set, in the timeline and
// the time read-out's tip.
TEST(TimelineText, TellsTheSlowDownReached) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double reached;
        int32_t rate;
        std::string text;
    } cases[] = {
        {1136.4, 100, "slowed down 1,140 times (set: 100)"},
        {1100, 100, "slowed down 1,100 times (set: 100)"},
        {999.6, 100, "slowed down 1,000 times (set: 100)"},
        {47.3, 5, "slowed down 47 times (set: 5)"},
        {4.52, 1, "slowed down 4.5 times (set: 1)"},
        {12'345'678, 10000, "slowed down 12,300,000 times (set: 10,000)"},
        {2e20, 2'000'000'000, "slowed down 2e+20 times (set: 2,000,000,000)"},
        {0, 100, ""},
        {-5, 100, ""},
        {kNaN, 100, ""},
        {std::numeric_limits<double>::infinity(), 100, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SlowDownText(c.reached, c.rate), c.text) << c.reached;

    const std::string slow = SlowDownText(1136.4, 100);
    EXPECT_EQ(TimelineText(7, 25, 0.5, 1e-3, slow), "frame 7 of 25     +500 ms     " + slow);
    EXPECT_EQ(TimelineText(7, 25, std::nullopt, 1e-3, slow), "frame 7 of 25     " + slow);
    EXPECT_EQ(TimelineText(-1, 25, 0.5, 1e-3, slow), "");
    EXPECT_EQ(TimeTipText(0.5, 1e-3, slow), "Time of current frame: +500 ms, " + slow);
    EXPECT_EQ(TimeTipText(std::nullopt, 1e-3, slow), "Time of current frame, " + slow);
}

TEST(TimelineSlider, PositionsAreFramesClampedToTheMovie) {
    const uint32_t most = uint32_t{INT32_MAX} + 1;
    struct Last {
        uint32_t count;
        int32_t last;
        int32_t page;
    } lasts[] = {
        {0, 0, 1},
        {1, 0, 1},
        {2, 1, 1},
        {25, 24, 1},
        {1000, 999, 49},
        {most, INT32_MAX, INT32_MAX / 20},
        {UINT32_MAX, INT32_MAX, INT32_MAX / 20},
    };
    for (const Last& l : lasts) {
        EXPECT_EQ(TimelineLastPosition(l.count), l.last) << l.count;
        EXPECT_EQ(TimelinePageSize(l.count), l.page) << l.count;
    }

    struct Case {
        int32_t position;
        uint32_t count;
        int32_t frame;
    } atPosition[] = {
        {0, 25, 0},
        {10, 25, 10},
        {24, 25, 24},
        {25, 25, 24},
        {-5, 25, 0},
        {INT32_MAX, 25, 24},
        {INT32_MIN, 25, 0},
        {3, 1, 0},
        {0, 0, -1},
        {7, 0, -1},
        {INT32_MAX, UINT32_MAX, INT32_MAX},
    };
    for (const Case& c : atPosition)
        EXPECT_EQ(FrameAtPosition(c.position, c.count), c.frame) << c.position << " of " << c.count;

    const Case ofFrame[] = {
        {7, 25, 7}, {24, 25, 24}, {0, 25, -1}, {24, 25, 99}, {0, 0, 5}, {0, 0, -1},
    };
    for (const Case& c : ofFrame)
        EXPECT_EQ(PositionOfFrame(c.frame, c.count), c.position) << c.frame << " of " << c.count;

    // Every frame of a movie has a position of its own that leads back to it.
    for (int32_t frame = 0; frame < 300; ++frame) EXPECT_EQ(FrameAtPosition(PositionOfFrame(frame, 300), 300), frame);
}

// Every ViewMode stored before the timeline existed lacks its bit and starts
// without it; showing it sets the bit, which survives the exit like the bar
// bits.
TEST(TimelineShown, OldViewModesHideItAndItsBitIsKept) {
    struct Case {
        uint32_t viewMode;
        bool shown;
    } cases[] = {{kViewModeDefault, false}, {0, false},  {5, false},  {0x107, false},
                 {0xFF - 0x8, false},       {0xF, true}, {0x8, true}, {0x10F, true}};
    for (const Case& c : cases) EXPECT_EQ(TimelineShown(c.viewMode), c.shown) << c.viewMode;
    EXPECT_EQ(kViewTimeline & (kViewMenu | kViewToolbar | kViewStatus | kViewMaximised), 0u);
    EXPECT_EQ(ViewModeForExit(0xF, false), 0xFu);
    EXPECT_EQ(ViewModeForExit(0x10F, true), 0x10Fu);
    EXPECT_EQ(ViewModeForExit(0x107, false), 0x7u);
}

TEST(SeekCoalescer, ReadsOnlyTheLatestFrameOfAFastDrag) {
    SeekCoalescer seek;
    EXPECT_FALSE(seek.Pending());
    EXPECT_EQ(seek.Take(), -1);     // nothing requested
    EXPECT_TRUE(seek.Request(3));   // schedule a read
    EXPECT_FALSE(seek.Request(5));  // already due: only the frame changes
    EXPECT_FALSE(seek.Request(9));
    EXPECT_TRUE(seek.Pending());
    EXPECT_EQ(seek.Take(), 9);
    EXPECT_FALSE(seek.Pending());
    EXPECT_EQ(seek.Take(), -1);    // read once, not once per request
    EXPECT_TRUE(seek.Request(4));  // the next drag schedules again
    EXPECT_EQ(seek.Take(), 4);
}

TEST(FrameFollower, HandsOverTheLatestFrameOnce) {
    FrameFollower follower;
    EXPECT_EQ(follower.Movies(), 0u);
    EXPECT_TRUE(follower.Note(-1));  // a movie set up: tell
    EXPECT_FALSE(follower.Note(0));  // told already
    EXPECT_FALSE(follower.Note(1));
    EXPECT_EQ(follower.Movies(), 1u);
    FrameFollower::Update u = follower.Take();
    EXPECT_EQ(u.frame, 1);
    EXPECT_TRUE(u.movieChanged);
    EXPECT_TRUE(follower.Note(2));  // taken: tell again
    u = follower.Take();
    EXPECT_EQ(u.frame, 2);
    EXPECT_FALSE(u.movieChanged);  // the same movie
    follower.Note(-1);
    follower.Note(-1);
    EXPECT_EQ(follower.Movies(), 3u);
    EXPECT_TRUE(follower.Take().movieChanged);
    EXPECT_FALSE(follower.Take().movieChanged);
}

// One thread notes frames as fast as it can, as the playback thread would;
// the other takes whenever it was told. The last frame is never lost, and
// the number of tellings never exceeds the takes by more than one.
TEST(FrameFollower, TheLastFrameArrivesAcrossThreads) {
    constexpr int kFrames = 200000;
    FrameFollower follower;
    std::atomic<int> told{0};
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int i = 0; i < kFrames; ++i)
            if (follower.Note(i)) ++told;
        done = true;
    });
    int taken = 0, last = -1;
    while (!done || taken < told) {
        if (taken < told) {
            ++taken;
            last = follower.Take().frame;
        }
        EXPECT_LE(told - taken, 1);
    }
    player.join();
    EXPECT_EQ(last, kFrames - 1);
    EXPECT_GT(taken, 0);
}

}  // namespace
