// The analysis plots' axes: padded ranges, round ticks, the trace's time
// axis with its unit, wheel zoom and the frame under a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/PlotAxes.h"

namespace {

TEST(PlotAxes, RangesAndRoundTicks) {
    EXPECT_EQ(PaddedRange(0, 100), (AxisRange{-5, 105}));
    EXPECT_EQ(PaddedRange(100, 0), (AxisRange{-5, 105}));
    EXPECT_EQ(PaddedRange(7, 7), (AxisRange{6, 8}));  // one value: a range around it
    EXPECT_EQ(PaddedRange(1000, 1000), (AxisRange{950, 1050}));
    EXPECT_EQ(PaddedRange(NAN, 3), (AxisRange{2, 4}));
    EXPECT_EQ(PaddedRange(NAN, INFINITY), (AxisRange{0, 1}));

    struct Case {
        AxisRange range;
        int32_t wanted;
        double first, step;
        int32_t count, decimals;
        const char* firstText;
    } cases[] = {
        {{0, 100}, 5, 0, 20, 6, 0, "0"},
        {{-5, 105}, 5, 0, 50, 3, 0, "0"},
        {{0.013, 0.087}, 4, 0.02, 0.02, 4, 2, "0.02"},
        {{-1.5, 1.5}, 6, -1.5, 0.5, 7, 1, "-1.5"},
        {{4000, 4095}, 5, 4000, 20, 5, 0, "4000"},
        {{-0.0004, 0.0004}, 4, -0.0004, 0.0002, 5, 4, "-0.0004"},
    };
    for (const Case& c : cases) {
        const AxisTicks t = RoundTicks(c.range, c.wanted);
        EXPECT_NEAR(t.First, c.first, 1e-12) << c.range.Low << " .. " << c.range.High;
        EXPECT_NEAR(t.Step, c.step, 1e-12) << c.range.Low << " .. " << c.range.High;
        EXPECT_EQ(t.Count, c.count) << c.range.Low << " .. " << c.range.High;
        EXPECT_EQ(t.Decimals, c.decimals) << c.range.Low << " .. " << c.range.High;
        EXPECT_EQ(TickText(t, 0), c.firstText);
        for (int32_t i = 0; i < t.Count; ++i) {
            EXPECT_GE(TickValue(t, i), c.range.Low - 1e-12);
            EXPECT_LE(TickValue(t, i), c.range.High + 1e-12);
        }
    }
    // A tick that lands on zero through rounding reads "0", not "-0.0".
    const AxisTicks t = RoundTicks({-0.3, 0.3}, 6);
    bool sawZero = false;
    for (int32_t i = 0; i < t.Count; ++i) sawZero |= TickText(t, i) == "0.0";
    EXPECT_TRUE(sawZero);
    EXPECT_EQ(RoundTicks({1, 1}, 5).Count, 0);

    EXPECT_DOUBLE_EQ(PixelOf({10, 20}, 15, 101), 50);
    EXPECT_DOUBLE_EQ(ValueAt({10, 20}, 100, 101), 20);
}

TEST(TraceAxis, TimesRelativeToTheTriggerInTheTimelinesUnits) {
    // 1,000 frames 1 ms apart starting 0.2 s before the trigger.
    std::vector<double> times(1000);
    for (size_t k = 0; k < times.size(); ++k) times[k] = -0.2 + 0.001 * static_cast<double>(k);
    TraceAxis axis;
    axis.SetFrames(times.data(), 0, 999);
    ASSERT_TRUE(axis.ByTime());
    EXPECT_DOUBLE_EQ(axis.Full().Low, -0.2);
    EXPECT_NEAR(axis.Full().High, 0.799, 1e-12);
    EXPECT_EQ(axis.Caption(), "time (ms)");  // 0.799 s reads in ms, as the timeline reads it
    EXPECT_DOUBLE_EQ(axis.UnitSeconds(), 1e-3);

    // Pixels over the whole movie: the ends are the first and last frames,
    // and the middle is the middle frame.
    EXPECT_EQ(axis.FrameAt(0, 1000), 0);
    EXPECT_EQ(axis.FrameAt(999, 1000), 999);
    EXPECT_EQ(axis.FrameAt(500, 1000), 500);
    EXPECT_EQ(axis.FrameAt(-50, 1000), 0);  // left of the plot: the first frame

    // The wheel zooms about the pixel: the value there stays there.
    const double before = ValueAt(axis.Shown(), 250, 1000);
    EXPECT_TRUE(axis.Zoom(3, 250, 1000));
    EXPECT_NEAR(ValueAt(axis.Shown(), 250, 1000), before, 1e-12);
    EXPECT_NEAR(axis.Shown().High - axis.Shown().Low, 0.999 * std::pow(0.75, 3), 1e-12);
    // Far in: no narrower than a few frame steps; far out: the whole movie.
    axis.Zoom(100, 500, 1000);
    EXPECT_NEAR(axis.Shown().High - axis.Shown().Low, 0.004, 1e-9);
    EXPECT_EQ(axis.Caption(), "time (ms)");
    EXPECT_FALSE(axis.Zoom(1, 500, 1000));
    axis.Zoom(-200, 0, 1000);
    EXPECT_EQ(axis.Shown(), axis.Full());
    EXPECT_FALSE(axis.Zoom(-1, 0, 1000));

    // A range of frames: only those.
    axis.SetFrames(times.data(), 200, 210);
    EXPECT_NEAR(axis.Full().High, 0.010, 1e-12);
    EXPECT_EQ(axis.FrameAt(0, 100), 200);
    EXPECT_EQ(axis.FrameAt(99, 100), 210);
    double value = 0;
    EXPECT_FALSE(axis.ValueOf(199, value));
    EXPECT_TRUE(axis.ValueOf(205, value));
    EXPECT_NEAR(value, 0.005, 1e-12);
}

TEST(TraceAxis, OddTimes) {
    // Frames 2 µs apart: microseconds.
    const double fast[] = {0, 2e-6, 4e-6, 6e-6};
    TraceAxis axis;
    axis.SetFrames(fast, 0, 3);
    EXPECT_EQ(axis.Caption(), "time (\xC2\xB5s)");
    EXPECT_DOUBLE_EQ(axis.UnitSeconds(), 1e-6);

    // A time that is no number is skipped; the nearest frame that has one
    // is taken.
    const double holes[] = {0, NAN, 0.002, 0.003};
    axis.SetFrames(holes, 0, 3);
    EXPECT_TRUE(axis.ByTime());
    EXPECT_EQ(axis.FrameAt(30, 100), 0);
    EXPECT_EQ(axis.FrameAt(40, 100), 2);

    // Times that do not spread: the frame numbers stand in.
    const double same[] = {1.5, 1.5, 1.5, 1.5, 1.5};
    axis.SetFrames(same, 1, 4);
    EXPECT_FALSE(axis.ByTime());
    EXPECT_EQ(axis.Caption(), "frame");
    EXPECT_EQ(axis.Full(), (AxisRange{1, 4}));
    EXPECT_EQ(axis.FrameAt(99, 100), 4);
    // One frame.
    axis.SetFrames(fast, 2, 2);
    EXPECT_FALSE(axis.ByTime());
    EXPECT_EQ(axis.FrameAt(50, 100), 2);
    EXPECT_FALSE(axis.Zoom(1, 50, 100));
}

// Beside other movies: the frames' times plus their movie's offset, the
// whole range widened to the other curves' times.
TEST(TraceAxis, AnOffsetAndOtherCurvesOnTheSameAxis) {
    const double times[] = {0, 0.001, 0.002, 0.003, 0.004};
    TraceAxis axis;
    axis.SetFrames(times, 1, 3, 0.5);
    ASSERT_TRUE(axis.ByTime());
    EXPECT_EQ(axis.Full(), (AxisRange{0.001 + 0.5, 0.003 + 0.5}));
    double value = 0;
    ASSERT_TRUE(axis.ValueOf(2, value));
    EXPECT_EQ(value, 0.002 + 0.5);
    EXPECT_EQ(axis.FrameAt(99, 100), 3);

    // Other curves' times widen the range; the frames keep their values and
    // the wheel may zoom to a few of the smallest step of either.
    axis.Include({0.4995, NAN, 0.5005, 0.504});
    EXPECT_EQ(axis.Full(), (AxisRange{0.4995, 0.504}));
    EXPECT_EQ(axis.Shown(), axis.Full());
    ASSERT_TRUE(axis.ValueOf(2, value));
    EXPECT_EQ(value, 0.002 + 0.5);
    EXPECT_EQ(axis.FrameAt(0, 100), 1);  // the frame nearest the left end
    axis.Zoom(100, 50, 100);
    EXPECT_NEAR(axis.Shown().High - axis.Shown().Low, 4 * 0.001, 1e-12);
    // Values inside the frames' range change nothing; another Include
    // forgets the values of the one before.
    axis.Include({0.502});
    EXPECT_EQ(axis.Full(), (AxisRange{0.001 + 0.5, 0.003 + 0.5}));

    // One frame of the first movie beside a curve that spreads: by time.
    axis.SetFrames(times, 2, 2, 0);
    EXPECT_FALSE(axis.ByTime());
    axis.Include({0.001, 0.0025});
    ASSERT_TRUE(axis.ByTime());
    EXPECT_EQ(axis.Full(), (AxisRange{0.001, 0.0025}));
    ASSERT_TRUE(axis.ValueOf(2, value));
    EXPECT_EQ(value, 0.002);
    // Nothing of the other curves that is a number: as before.
    axis.Include({NAN});
    EXPECT_FALSE(axis.ByTime());
    EXPECT_EQ(axis.Full(), (AxisRange{1.5, 2.5}));
}

}  // namespace
