// The kymograph of a line: the line's profile (as LinePoints and
// SampleLine take it) in each of a range of frames, one row per frame, top
// row the first, so that with a width of 1 row k is the profile of the k-th
// frame chosen. With an odd width W (1 to 51) each value is the mean of W
// samples across the line: the profile's point and the points at offsets of
// 1 .. (W - 1) / 2 pixels on either side, square to the line, each the
// pixel nearest to the offset point (halves rounded up, as the profile
// rounds); offset points outside the frame are left out of the mean. Only
// the rectangle of the frame that holds those points is read from each
// frame, on the worker pool. Frames that cannot be read are left out and
// listed with their reason, never taken as zeros.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/LineProfile.h"
#include "analysis/Projection.h"
#include "base/CancelToken.h"
#include "movie/QmvMovie.h"

inline constexpr uint32_t kKymographMostWidth = 51;

struct KymographRequest {
    PixelLine line;
    uint32_t width = 1;  // odd, 1 to 51
    uint32_t first = 0;  // frames first, first + step, ... up to last, both
    uint32_t last = 0;   // ends counted from 0
    uint32_t step = 1;   // at least 1
    unsigned jobs = 0;   // worker threads; 0: one per core
};

struct KymographResult {
    bool ran = false;     // false: `problem` says why there are no values
    std::string problem;  // empty when it ran
    bool cancelled = false;
    std::vector<double> positions;  // of the columns, as the profile's points
    std::vector<uint32_t> frames;   // of the rows, in order
    std::vector<double> times;      // the rows' frames' times in seconds
    // frames.size() x positions.size() values, the first frame's row first.
    std::vector<double> values;
    uint32_t total = 0;  // frames selected
    std::vector<ProjectionFailure> unreadable;
};

// "the width must be an odd number of pixels from 1 to 51, not W"
std::string KymographWidthText(int64_t width);

// Why `request` cannot be run on `movie` (named `name` in the words), or
// empty: a width that is even or out of range, a line wholly outside the
// frame (LineOutsideText), a reversed range, a step of 0, a frame past the
// movie's end (as a projection's frames are refused).
std::string KymographRequestProblem(const QmvMovie& movie, const KymographRequest& request, const std::string& name);

// Runs the kymograph (after the checks above, with the movie's path as its
// name) and returns when it is over or cancelled. `progress` (may be empty)
// hears the frames done on the calling thread.
KymographResult RunKymograph(const QmvMovie& movie, const KymographRequest& request, const CancelToken& cancel,
                             const std::function<void(uint64_t done, uint64_t total)>& progress = {});

// "frame,time_s,position,value\n" and a line for each value, row by row.
std::string KymographCsv(const KymographResult& result);

// What a kymograph's TIFF says of itself, e.g. "qmvtool kymograph: line
// 0,0,10,5 width 3 of frames 0-99 every 1st".
std::string KymographDescription(const KymographRequest& request);
