#include "display/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "movie/TimeUnits.h"

namespace {

// Room for the longest text: a finite double printed with up to nine
// decimals has at most 309 integer digits.
constexpr int kTimeTextBytes = 400;

constexpr int kMaxDecimals = 9;
constexpr int kDecimalsWithoutResolution = 3;

// Decimals of `unit` that resolve `resolution` seconds: the printed step
// 10^-decimals units is no larger than it. A step a hair below a power of
// ten (0.0009999999 from times stored in binary) still counts as that power.
int DecimalsFor(const TimeUnit& unit, double resolution) {
    if (!(resolution > 0) || !std::isfinite(resolution)) return kDecimalsWithoutResolution;
    const double digits = std::ceil(std::log10(unit.seconds / resolution) - 1e-6);
    if (!(digits > 0)) return 0;
    return digits > kMaxDecimals ? kMaxDecimals : static_cast<int>(digits);
}

}  // namespace

double TimeResolution(const double* times, uint32_t count) {
    double smallest = 0;
    if (!times) return 0;
    for (uint32_t i = 1; i < count; ++i) {
        const double step = std::fabs(times[i] - times[i - 1]);
        if (step > 0 && std::isfinite(step) && (smallest == 0 || step < smallest)) smallest = step;
    }
    return smallest;
}

std::string PreciseTimeText(double seconds, double resolution) {
    if (!std::isfinite(seconds)) return "???";
    const double usable = resolution > 0 && std::isfinite(resolution) ? resolution : 0;
    const TimeUnit& unit = TimeUnitFor(std::max(std::fabs(seconds), usable));
    const int decimals = DecimalsFor(unit, usable);
    char digits[kTimeTextBytes];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(seconds) / unit.seconds);
    // A time that rounds to zero carries no sign.
    const bool zero = std::all_of(digits, digits + std::char_traits<char>::length(digits),
                                  [](char c) { return c == '0' || c == '.'; });
    const char* sign = zero ? "" : seconds < 0 ? "-" : "+";
    return std::string(sign) + digits + " " + unit.name;
}

std::string FramePositionText(int32_t frame, uint32_t count) {
    if (frame < 0) return "";
    char text[kTimeTextBytes];
    std::snprintf(text, sizeof text, "frame %ld of %lu", static_cast<long>(frame), static_cast<unsigned long>(count));
    return text;
}

namespace {

// `value` (below 10^18) in whole digits, with a comma between each group of
// three: "1,140".
std::string GroupedDigits(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

std::string SlowDownText(double reached, int32_t rate) {
    if (!(reached > 0) || !std::isfinite(reached)) return "";
    std::string figure;
    if (reached < 9.95) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", reached);
        figure = text;
    } else if (reached < 1e18) {
        // Three significant digits: the last few frames do not make the
        // figure flicker.
        const double places = std::floor(std::log10(reached)) - 2;
        const double unit = places > 0 ? std::pow(10.0, places) : 1;
        figure = GroupedDigits(static_cast<uint64_t>(std::round(reached / unit) * unit));
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.3g", reached);
        figure = text;
    }
    return "slowed down " + figure + " times (set: " + GroupedDigits(static_cast<uint64_t>(std::max(rate, 0))) + ")";
}

std::string TimelineText(int32_t frame, uint32_t count, std::optional<double> time, double resolution,
                         const std::string& slowDown) {
    std::string text = FramePositionText(frame, count);
    if (frame >= 0 && time) text += "     " + PreciseTimeText(*time, resolution);
    if (frame >= 0 && !slowDown.empty()) text += "     " + slowDown;
    return text;
}

std::string TimeTipText(std::optional<double> time, double resolution, const std::string& slowDown) {
    std::string text = "Time of current frame";
    if (time) text += ": " + PreciseTimeText(*time, resolution);
    if (!slowDown.empty()) text += ", " + slowDown;
    return text;
}

int32_t TimelineLastPosition(uint32_t count) {
    constexpr uint32_t kMostFrames = uint32_t{std::numeric_limits<int32_t>::max()} + 1;
    return count == 0 ? 0 : static_cast<int32_t>(std::min(count, kMostFrames) - 1);
}

int32_t FrameAtPosition(int32_t position, uint32_t count) {
    if (count == 0) return -1;
    return std::clamp(position, int32_t{0}, TimelineLastPosition(count));
}

int32_t PositionOfFrame(int32_t frame, uint32_t count) {
    return std::clamp(frame, int32_t{0}, TimelineLastPosition(count));
}

int32_t TimelinePageSize(uint32_t count) {
    return std::max<int32_t>(1, TimelineLastPosition(count) / 20);
}

bool SeekCoalescer::Request(int32_t frame) {
    frame_ = frame;
    const bool schedule = !pending_;
    pending_ = true;
    return schedule;
}

int32_t SeekCoalescer::Take() {
    pending_ = false;
    const int32_t frame = frame_;
    frame_ = -1;
    return frame;
}

bool FrameFollower::Note(int32_t frame) {
    frame_ = frame;
    if (frame < 0) ++movies_;
    return !due_.exchange(true);
}

FrameFollower::Update FrameFollower::Take() {
    // Cleared before the frame is read: a frame noted from here on is told
    // again.
    due_ = false;
    const int32_t frame = frame_;
    const uint32_t movies = movies_;
    const bool changed = movies != moviesSeen_;
    moviesSeen_ = movies;
    return {frame, changed};
}
