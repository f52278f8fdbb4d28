// The line profile of one frame read from a movie file (qmvtool, scripts):
// only the rectangle that the line's points span is read.
#pragma once

#include <vector>

#include "analysis/LineProfile.h"
#include "analysis/MovieFrames.h"

// Samples `line` on frame `frame` (one that `movie` Holds) as SampleLine
// does on a whole frame. A line that misses the frame gives no samples and
// AreaFault::None; a frame that cannot be read gives its fault and no
// samples. A JPEG-2000 frame is decoded on every core.
AreaFault ProfileMovieFrame(const MovieFrames& movie, uint32_t frame, const PixelLine& line,
                            std::vector<ProfileSample>& samples);
