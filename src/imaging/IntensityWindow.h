// The four commands that move the intensity window (ImageMin, ImageMax of
// the settings): brightness moves both limits, contrast moves ImageMin; and
// the rules by which a dragged or typed limit is set (the colour bar's and
// the brightness window's lines).
// Each returns true when it changed a limit; the caller then maps the shown
// frame again and tells the colour bar. A command that changed nothing
// returns false and the caller does nothing.
//
// The step is PixelMax / 100, at least 1. The limits are read once and
// computed in 64 bits, then brought back into the 32-bit range, so stored
// values far outside the usual window (a hand-edited registry) move by the
// same rules without overflow.
#pragma once

#include <cstdint>

#include "base/Settings.h"

// ImageMax down by the step, not below 7; ImageMin by the same amount, not
// below 0. Nothing when ImageMax < 8.
bool IncreaseBrightness(ViewerSettingsRecord& settings);

// ImageMax up by the step, not above PixelMax; ImageMin by the same amount.
// Nothing when ImageMax >= PixelMax.
bool DecreaseBrightness(ViewerSettingsRecord& settings);

// ImageMin up by the step, not above ImageMax - 7. Nothing when
// ImageMax - ImageMin < 8.
bool IncreaseContrast(ViewerSettingsRecord& settings);

// ImageMin down by the step, not below 0. Nothing when ImageMin < 1.
bool DecreaseContrast(ViewerSettingsRecord& settings);

// An intensity window in raw units.
struct WindowLimits {
    int32_t ImageMin = 0;
    int32_t ImageMax = 255;
    bool operator==(const WindowLimits&) const = default;
};

// ImageMax set to `value` as a dragged line sets it: lowered to PixelMax,
// then raised to ImageMin + 7 when narrower than 7. ImageMin stays.
WindowLimits WithUpperLimit(WindowLimits current, int32_t pixelMax, int64_t value);

// ImageMin set to `value` as a dragged line sets it: lowered to ImageMax - 7
// when narrower than 7, then raised to 0. ImageMax stays.
WindowLimits WithLowerLimit(WindowLimits current, int64_t value);
