/*
 * Moves the two limits of the intensity window by one step, or sets one limit to a requested
 * value. The four commands each read both limits once, return false early when there is no room to
 * move, compute in 64 bits and leave writing to Store. The two With functions work on a copy and
 * hand it back, so the settings stay untouched.
 */
#include "imaging/IntensityWindow.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int64_t kMinRange = kNarrowestWindow;  // wide, for the 64-bit arithmetic

int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Integer division gives 0 for a PixelMax below 100, so the floor of 1 keeps the commands moving;
// 255 gives 2, 4095 gives 40.
int64_t Step(const ViewerSettingsRecord& s) {
    return std::max<int64_t>(s.PixelMax / 100, 1);
}

// Stores the new limits, saturated to 32 bits; true when either changed.
// The playback thread reads each limit whole, never in between.
bool Store(ViewerSettingsRecord& s, int64_t oldMax, int64_t oldMin, int64_t newMax, int64_t newMin) {
    // Saturating before the comparison means a result that clamps back to the stored value counts
    // as no change.
    newMax = Saturate32(newMax);
    newMin = Saturate32(newMin);
    if (newMax == oldMax && newMin == oldMin) return false;
    s.ImageMax = static_cast<int32_t>(newMax);
    s.ImageMin = static_cast<int32_t>(newMin);
    return true;
}

}  // namespace

bool IncreaseBrightness(ViewerSettingsRecord& s) {
    const int64_t max = s.ImageMax, min = s.ImageMin;
    if (max < kMinRange + 1) return false;
    const int64_t newMax = std::max(max - Step(s), kMinRange);
    // ImageMin follows the distance ImageMax really moved, which may be less than a step. Once
    // ImageMin stops at 0 the window narrows: 0..255 with step 2 becomes 0..253.
    const int64_t newMin = std::max<int64_t>(min + newMax - max, 0);
    return Store(s, max, min, newMax, newMin);
}

bool DecreaseBrightness(ViewerSettingsRecord& s) {
    const int64_t max = s.ImageMax, min = s.ImageMin;
    if (max >= s.PixelMax) return false;
    const int64_t newMax = std::min<int64_t>(max + Step(s), s.PixelMax);
    // ImageMin only rises here, so it needs no floor at 0.
    return Store(s, max, min, newMax, min + newMax - max);
}

bool IncreaseContrast(ViewerSettingsRecord& s) {
    const int64_t max = s.ImageMax, min = s.ImageMin;
    if (max - min < kMinRange + 1) return false;
    // The guard above leaves at least one unit of room, so ImageMin rises even when the cap cuts
    // the step: limits 0 and 12 with step 10 give 5, not 10.
    return Store(s, max, min, max, std::min(min + Step(s), max - kMinRange));
}

bool DecreaseContrast(ViewerSettingsRecord& s) {
    const int64_t max = s.ImageMax, min = s.ImageMin;
    if (min < 1) return false;
    return Store(s, max, min, max, std::max<int64_t>(min - Step(s), 0));
}

WindowLimits WithUpperLimit(WindowLimits current, int32_t pixelMax, int64_t value) {
    int64_t v = std::min<int64_t>(value, pixelMax);
    // Coming after the cap, the minimum width wins over pixelMax: ImageMin 252, pixelMax 255 and
    // value 300 give 255, then 259.
    if (v - current.ImageMin < kNarrowestWindow) v = int64_t{current.ImageMin} + kNarrowestWindow;
    current.ImageMax = Saturate32(v);
    return current;
}

WindowLimits WithLowerLimit(WindowLimits current, int64_t value) {
    int64_t v = value;
    if (current.ImageMax - v < kNarrowestWindow) v = int64_t{current.ImageMax} - kNarrowestWindow;
    // Here the floor of 0 comes last and wins over the width: ImageMax 5 and value 3 give -2, then
    // 0, a window only 5 wide.
    current.ImageMin = Saturate32(std::max<int64_t>(v, 0));
    return current;
}
