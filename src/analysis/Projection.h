// Projections of a frame range: the maximum, minimum, mean, sample standard
// deviation or median of each pixel over frames first to last, every
// step-th, optionally of the frames less a background (the mean of another
// range of frames). Frames are read on the worker pool and folded in frame
// order in one pass: max, min, mean and std keep one frame's worth of
// state (mean and std by Welford's method in double precision); the median
// keeps the frames' samples, refused beyond 2 GB before anything is read.
// Frames that cannot be read are left out and listed with their reason,
// never taken as zeros. Colour (mosaic) movies are projected sample by
// sample as they are stored.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/CancelToken.h"
#include "movie/FrameFault.h"
#include "movie/QmvMovie.h"

enum class ProjectionStat { Max, Min, Mean, Std, Median };

// "max", "min", "mean", "std", "median".
const char* ProjectionStatName(ProjectionStat stat);
// The statistic of one of those names; nullopt for any other.
std::optional<ProjectionStat> ParseProjectionStat(const std::string& name);
// "unknown statistic 'NAME': use max, min, mean, std or median"
std::string UnknownStatText(const std::string& name);

// The most bytes of samples the median may hold: 2 GB.
inline constexpr uint64_t kMedianMostBytes = uint64_t{2} << 30;

struct ProjectionRequest {
    ProjectionStat stat = ProjectionStat::Mean;
    uint32_t first = 0;  // frames first, first + step, ... up to last, both
    uint32_t last = 0;   // ends counted from 0
    uint32_t step = 1;   // at least 1
    bool background = false;       // subtract the mean of frames
    uint32_t backgroundFirst = 0;  // backgroundFirst to backgroundLast
    uint32_t backgroundLast = 0;
    unsigned jobs = 0;  // worker threads; 0: one per core
};

// A frame that could not be read, and why (the viewer's words).
struct ProjectionFailure {
    uint32_t frame = 0;
    FrameFaultKind kind = FrameFaultKind::None;
    std::string reason;
};

struct ProjectionResult {
    bool ran = false;     // false: `problem` says why there are no values
    std::string problem;  // empty when it ran
    bool cancelled = false;
    uint32_t width = 0;
    uint32_t height = 0;
    // width x height values, top row first, as the frames are stored.
    std::vector<double> values;
    uint32_t total = 0;  // frames selected
    uint32_t used = 0;   // frames read and folded in
    std::vector<ProjectionFailure> unreadable;
    uint32_t backgroundUsed = 0;  // frames of the background read
    std::vector<ProjectionFailure> backgroundUnreadable;
};

// The number of frames first to last, every step-th.
uint32_t ProjectionFrameCount(uint32_t first, uint32_t last, uint32_t step);

// Why `request` cannot be run on `movie` (named `name` in the words), or
// empty: a reversed range or background range, a step of 0, a frame past
// the movie's end ("'NAME' has frames 0 to N; there is no frame K"), a
// median above 2 GB.
std::string ProjectionRequestProblem(const QmvMovie& movie, const ProjectionRequest& request,
                                     const std::string& name);

// Runs the projection (after the checks above, with the movie's path as
// its name) and returns when it is over or cancelled. `progress` (may be
// empty) hears the frames done of the background and the range together
// on the calling thread.
ProjectionResult RunProjection(const QmvMovie& movie, const ProjectionRequest& request, const CancelToken& cancel,
                               const std::function<void(uint64_t done, uint64_t total)>& progress = {});

// "N frames could not be read"
std::string UnreadableFramesText(size_t count);

// What a projection's file says of itself, e.g. "qmvtool project: mean of
// frames 0-999 every 1st", with ", minus the mean of frames A-B" after a
// background.
std::string ProjectionDescription(const ProjectionRequest& request);

// "1st", "2nd", "3rd", "4th", "11th", "21st": a step in the descriptions of
// projections and kymographs.
std::string OrdinalText(uint32_t n);
