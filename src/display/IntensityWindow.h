// The four commands that move the intensity window (ImageMin, ImageMax of
// the settings): brightness moves both limits, contrast moves ImageMin.
// Each returns true when it changed a limit; the caller then maps the shown
// frame again and tells the colour bar. A command that changed nothing
// returns false and the caller does nothing.
//
// The step is PixelMax / 100, at least 1. The limits are read once and
// computed in 64 bits, then brought back into the 32-bit range, so stored
// values far outside the usual window (a hand-edited registry) move by the
// same rules without overflow.
#pragma once

#include "shell/Settings.h"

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
