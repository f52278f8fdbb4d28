// The region's statistics for the frame on screen, and their text in the
// status bar.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisText.h"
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
// stopped early), and the frames that could not be read ("" when all
// could): "frame 7 could not be read: REASON" for one; for more, their
// count and the first kNamedUnreadable by number with their reasons, a
// reason after the frames it holds for, the rest as a count:
// "5 frames could not be read: 3, 7 (REASON), 9 (OTHER REASON) and 2 more".
inline constexpr size_t kNamedUnreadable = 3;
std::string TraceProgressText(uint32_t done, uint32_t total, bool cancelled);
std::string UnreadableFramesText(const std::vector<TraceFailure>& failures);

// One movie of a trace of several movies side by side, for the note under
// the plot.
struct TracedSource {
    std::string_view label;                  // its name in the legend
    std::span<const TraceFailure> failures;  // its frames that could not be read
    std::string_view notTraced;              // why it was not traced at all; empty when it was
};
// The note of a trace of several movies: for each movie that was not
// traced, its label, ": not traced: " and why; for each with frames that
// could not be read, its label, ": " and their text as above; in the
// movies' order, separated by "; ". "" when there is nothing to say:
// "shot 2, camera B: frame 7 could not be read: REASON; shot 3, camera C:
// not traced: the region lies outside the frame".
std::string SourcesNoteText(std::span<const TracedSource> sources);
