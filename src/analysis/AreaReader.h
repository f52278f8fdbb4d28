// Reading rectangles of a movie's frames for the measurements (traces,
// profiles): only the rectangle is read, into buffers kept from frame to
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/RegionStats.h"
#include "movie/QmvMovie.h"
#include "movie/RegionReader.h"

// Where frame `frame` (below movie.FrameCount()) lies and how it is coded.
FramePayload PayloadOf(const QmvMovie& movie, uint32_t frame);

// Reads rectangles of frames on one thread, into buffers of its own that
// are kept from frame to frame.
class AreaReader {
public:
    // Reads `area` (inside the frame) of frame `frame` of `movie` from
    // `file`, the movie's file open for reading. On success (no fault)
    // View() shows the samples until the next read; else the fault says
    // why, as the viewer says it for that frame.
    FrameFault Read(MovieFile& file, const QmvMovie& movie, uint32_t frame, const FrameRect& area, int threads = 1);
    const RawView& View() const { return view_; }

private:
    std::unique_ptr<uint8_t[]> buffer_;  // payload or rows read at once
    uint32_t bufferSize_ = 0;
    std::unique_ptr<uint8_t[]> samples_;  // the area's samples
    uint64_t samplesSize_ = 0;
    RawView view_;
};
