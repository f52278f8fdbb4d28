/*
 * Turns data ranges into what a plot axis needs: padded ends, round ticks and a linear map between
 * values and pixels. The free functions keep no state, while a TraceAxis remembers its frames, its
 * whole range and the part shown. SetFrames comes first and keeps only the pointer to the times,
 * so that array must live as long as the axis is used. SetFrames and Include both end in SetRange,
 * which chooses between times and frame numbers and drops the zoom. Zoom then narrows the part
 * shown, from which FrameAt and the choice of unit work.
 */
#include "analysis/PlotAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "movie/TimeUnits.h"

AxisRange PaddedRange(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        if (std::isfinite(low)) high = low;
        else if (std::isfinite(high)) low = high;
        else return {0, 1};
    }
    if (low > high) std::swap(low, high);
    // Equal ends would leave no span to divide by, so the range gets 5% of the value on each side,
    // but at least 1: 100 gives 95 to 105, and 3 gives 2 to 4.
    if (high == low) {
        const double half = std::max(std::fabs(low) * 0.05, 1.0);
        return {low - half, high + half};
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

AxisTicks RoundTicks(const AxisRange& range, int32_t wanted) {
    AxisTicks ticks;
    const double span = range.High - range.Low;
    if (!(span > 0) || !std::isfinite(span)) return ticks;
    wanted = std::max(wanted, int32_t{2});
    const double rough = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // For 0 to 10 with 4 wanted, rough is 2.5 and power is 1, so 1 and 2 are too small and the
    // step is 5. The last entry catches a rough step above 5 times the power.
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough) break;
    }
    ticks.Step = step;
    // The 1e-9 here and in the count keeps a tick at an end of the range that the division leaves
    // a hair off its multiple.
    ticks.First = std::ceil(range.Low / step - 1e-9) * step;
    const double count = std::floor((range.High - ticks.First) / step + 1e-9) + 1;
    // A step may be wider than the range: 0.1 to 4.3 with 2 wanted takes step 5, whose first
    // multiple lies past the end, so there are no ticks.
    ticks.Count = count > 0 ? static_cast<int32_t>(std::min(count, 1000.0)) : 0;
    // A step of 0.05 has a logarithm of about -1.3, which gives 2 decimals; steps of 1 and more
    // give 0.
    ticks.Decimals = std::clamp(static_cast<int32_t>(-std::floor(std::log10(step) + 1e-9)), int32_t{0}, int32_t{12});
    return ticks;
}

double TickValue(const AxisTicks& ticks, int32_t i) {
    return ticks.First + i * ticks.Step;
}

std::string TickText(const AxisTicks& ticks, int32_t i) {
    double value = TickValue(ticks, i);
    if (std::fabs(value) < ticks.Step * 1e-6) value = 0;  // no "-0" from rounding
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(ticks.Decimals), value);
    return text;
}

double PixelOf(const AxisRange& range, double value, int32_t pixels) {
    const double span = range.High - range.Low;
    if (!(span > 0) || pixels < 2) return 0;
    return (value - range.Low) / span * (pixels - 1);
}

double ValueAt(const AxisRange& range, double pixel, int32_t pixels) {
    if (pixels < 2) return range.Low;
    return range.Low + pixel / (pixels - 1) * (range.High - range.Low);
}

void TraceAxis::SetFrames(const double* times, int32_t first, int32_t last, double offset) {
    times_ = times;
    offset_ = offset;
    first_ = first;
    last_ = std::max(first, last);
    // When no time is finite, low stays above high, and SetRange then falls back to frame numbers.
    double low = INFINITY, high = -INFINITY;
    double smallest = INFINITY;
    for (int32_t k = first_; times_ && k <= last_; ++k) {
        const double t = times_[k] + offset_;
        if (!std::isfinite(t)) continue;
        low = std::min(low, t);
        high = std::max(high, t);
        if (k > first_ && std::isfinite(times_[k - 1])) {
            const double step = std::fabs(t - (times_[k - 1] + offset_));
            // Repeated times are passed over, as a step of 0 would let Zoom shrink the part shown
            // to nothing.
            if (step > 0) smallest = std::min(smallest, step);
        }
    }
    framesLow_ = low;
    framesHigh_ = high;
    framesStep_ = smallest;
    SetRange(low, high, smallest);
}

void TraceAxis::Include(std::vector<double> values) {
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    std::sort(values.begin(), values.end());
    double low = framesLow_, high = framesHigh_, smallest = framesStep_;
    if (!values.empty()) {
        low = std::min(low, values.front());
        high = std::max(high, values.back());
    }
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] > values[i - 1]) smallest = std::min(smallest, values[i] - values[i - 1]);
    SetRange(low, high, smallest);
}

void TraceAxis::SetRange(double low, double high, double smallest) {
    byTime_ = times_ && high > low;
    if (byTime_) {
        full_ = {low, high};
        // No step is known when every finite time stands between times that are not finite; the
        // whole span then serves, which leaves Zoom nothing to narrow.
        smallestStep_ = std::isfinite(smallest) ? smallest : (high - low);
    } else {
        // A single frame gets half a frame on each side, so frame 7 spans 6.5 to 7.5.
        full_ = last_ > first_ ? AxisRange{double(first_), double(last_)} : AxisRange{first_ - 0.5, first_ + 0.5};
        smallestStep_ = 1;
    }
    shown_ = full_;
}

bool TraceAxis::ValueOf(int32_t frame, double& value) const {
    if (frame < first_ || frame > last_) return false;
    if (!byTime_) {
        value = frame;
        return true;
    }
    value = times_[frame] + offset_;
    return std::isfinite(value);
}

bool TraceAxis::Zoom(int32_t notches, int32_t pixel, int32_t pixels) {
    if (notches == 0 || pixels < 2) return false;
    const double fullSpan = full_.High - full_.Low;
    const double minSpan = std::min(fullSpan, 4 * smallestStep_);
    const double at = ValueAt(shown_, std::clamp(pixel, int32_t{0}, pixels - 1), pixels);
    const double fraction = (at - shown_.Low) / (shown_.High - shown_.Low);
    double span = (shown_.High - shown_.Low) * std::pow(0.75, notches);
    span = std::clamp(span, minSpan, fullSpan);
    // Keeps the value under the pointer at its share of the width: one notch in at 80 of 0 to 100
    // gives a span of 75 and shows 20 to 95. The clamp below gives this up where the part would
    // pass an end of the whole range.
    double low = at - fraction * span;
    low = std::clamp(low, full_.Low, full_.High - span);
    // Fully zoomed out takes full_ itself, so rounding in low + span can't pass for a change.
    const AxisRange next = span >= fullSpan ? full_ : AxisRange{low, low + span};
    if (next == shown_) return false;
    shown_ = next;
    return true;
}

int32_t TraceAxis::FrameAt(int32_t pixel, int32_t pixels) const {
    const double at = ValueAt(shown_, pixel, pixels);
    int32_t best = -1;
    double bestDistance = INFINITY;
    for (int32_t k = first_; k <= last_; ++k) {
        double value;
        if (!ValueOf(k, value)) continue;
        const double distance = std::fabs(value - at);
        // Every frame is tried, since nothing here requires the times to rise; of two equally near
        // the lower number wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

double TraceAxis::UnitSeconds() const {
    if (!byTime_) return 1;
    return TimeUnitFor(std::max(std::fabs(shown_.Low), std::fabs(shown_.High))).seconds;
}

std::string TraceAxis::UnitName() const {
    if (!byTime_) return "frame";
    return TimeUnitFor(std::max(std::fabs(shown_.Low), std::fabs(shown_.High))).name;
}

std::string TraceAxis::Caption() const {
    return byTime_ ? "time (" + UnitName() + ")" : "frame";
}
