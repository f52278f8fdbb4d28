// The region's statistics for the frame on screen, and their text in the
// status bar.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/RegionStats.h"

// The statistics of the part of `region` inside a raw frame of `width` x
// `height` samples of `depth` bits (see RawView); pixels 0 when none of it
// is inside or there is no frame.
RegionStats StatsOfRegion(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth, const PixelRect& region);

// "16 x 16 at 10, 20:  mean 2047.50  sd 12.35  min 2001  max 2090" (the
// region as given; "no pixels" after the colon when there are none).
std::string RegionStatusText(const PixelRect& region, const RegionStats& stats);

// The same without the region: "mean 2047.50  sd 12.35  min 2001  max 2090"
// ("no pixels"), what the status bar's part for it shows.
std::string RegionShortText(const RegionStats& stats);

// The trace window's lines: "812 of 2000 frames" (with ", cancelled" when
// stopped early), and "3 frames could not be read" ("" when all could).
std::string TraceProgressText(uint32_t done, uint32_t total, bool cancelled);
std::string UnreadableFramesText(uint32_t unreadable);
