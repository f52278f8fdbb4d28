// The arithmetic of the analysis plots: value ranges, tick marks with round
// steps, the time axis of a trace (its unit, its zoom by the wheel, the
// frame under a pixel, the marker of the frame on screen) and the axes of a
// line profile. The windows draw what these give and map the mouse back
// through them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A range of axis values, Low below High.
struct AxisRange {
    double Low = 0;
    double High = 1;
    bool operator==(const AxisRange&) const = default;
};

// The range a plot of values from `low` to `high` shows: the two widened a
// little so that nothing is drawn on the frame; a single value (or none
// finite) gets a range of its own around it.
AxisRange PaddedRange(double low, double high);

// Ticks at the multiples of Step from First to at most the range's High.
struct AxisTicks {
    double First = 0;
    double Step = 1;
    int32_t Count = 0;
    int32_t Decimals = 0;  // the decimals a tick's text needs
};

// Ticks with a round step (1, 2 or 5 times a power of ten) inside `range`,
// about `wanted` of them (at least 2 wanted).
AxisTicks RoundTicks(const AxisRange& range, int32_t wanted);

// Tick i's value and its text ("12.5", "-0.02", "1500").
double TickValue(const AxisTicks& ticks, int32_t i);
std::string TickText(const AxisTicks& ticks, int32_t i);

// The pixel of `value` on an axis of `pixels` pixels showing `range`
// (pixel 0 at Low, pixels - 1 at High), and the value at a pixel.
double PixelOf(const AxisRange& range, double value, int32_t pixels);
double ValueAt(const AxisRange& range, double pixel, int32_t pixels);

// The horizontal axis of a time trace over frames First..Last of a movie.
// Its values are the frames' times relative to the trigger (plus an offset
// when the movie is traced beside others on one time axis); when they do
// not spread (fewer than two different finite times in the range) the frame
// numbers stand in for them.
class TraceAxis {
public:
    // `times` holds at least Last + 1 entries; First <= Last. `offset`
    // (seconds) is added to every time.
    void SetFrames(const double* times, int32_t first, int32_t last, double offset = 0);
    // Widens the axis set by SetFrames to hold `values` too (the times on
    // it of other movies' curves drawn beside its frames; those of an
    // Include before are forgotten): the whole range then spans the
    // frames' times and these, and the axis is by time when they spread
    // together. Values that are no number are left out.
    void Include(std::vector<double> values);

    int32_t First() const { return first_; }
    int32_t Last() const { return last_; }
    bool ByTime() const { return byTime_; }

    // The axis value of frame `frame` (its time in seconds, or its number);
    // false for a frame outside the range or one whose time is no number.
    bool ValueOf(int32_t frame, double& value) const;

    // The whole range of the frames, and the part shown.
    AxisRange Full() const { return full_; }
    AxisRange Shown() const { return shown_; }

    // The wheel: `notches` notches in (positive, the part shown narrows) or
    // out about the value at `pixel` of `pixels`, which stays where it is;
    // each notch changes the width by a quarter. The part shown stays
    // within the whole range and holds at least a few frame steps. True
    // when it changed.
    bool Zoom(int32_t notches, int32_t pixel, int32_t pixels);
    void ShowAll() { shown_ = full_; }

    // The frame whose value is nearest to that at `pixel` of `pixels`, among
    // those whose value is a number; -1 when there is none.
    int32_t FrameAt(int32_t pixel, int32_t pixels) const;

    // The unit the axis shows times in (chosen as the timeline does, from
    // the larger end of the part shown) as its size in seconds and its name;
    // 1 and "frame" while frame numbers stand in.
    double UnitSeconds() const;
    std::string UnitName() const;
    // The axis caption: "time (ms)", "frame".
    std::string Caption() const;

private:
    // Sets the whole range, and shows it, from the smallest and greatest
    // time and the smallest step between neighbouring times (infinite for
    // none).
    void SetRange(double low, double high, double smallest);

    const double* times_ = nullptr;
    double offset_ = 0;
    double framesLow_ = INFINITY, framesHigh_ = -INFINITY;  // of the frames' finite times
    double framesStep_ = INFINITY;  // the smallest step between the frames' neighbouring times
    int32_t first_ = 0;
    int32_t last_ = -1;
    bool byTime_ = false;
    double smallestStep_ = 1;  // the smallest step between neighbouring values
    AxisRange full_;
    AxisRange shown_;
};
