// The line profile of one frame read from a movie file (qmvtool, scripts):
// only the rectangle that the line's points span is read.
#pragma once

#include <string>
#include <vector>

#include "analysis/LineProfile.h"
#include "analysis/AreaReader.h"

// Samples `line` on frame `frame` of `movie` as SampleLine does on a whole
// frame. A line that misses the frame gives no samples and no fault; a
// frame that cannot be read gives its fault (Reason() in the viewer's
// words) and no samples. A JPEG-2000 frame is decoded on every core.
FrameFault ProfileMovieFrame(const QmvMovie& movie, uint32_t frame, const PixelLine& line,
                             std::vector<ProfileSample>& samples);
