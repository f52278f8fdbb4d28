/*
 * Profiles a line in one frame by reading just the rectangle that bounds the line's points.
 */
#include "analysis/MovieProfile.h"

#include <algorithm>

// Empty samples without a fault mean that the line misses the frame; on a fault they are cleared,
// so unread zeros are not taken for values.
FrameFault ProfileMovieFrame(const QmvMovie& movie, uint32_t frame, const PixelLine& line,
                             std::vector<ProfileSample>& samples) {
    LinePoints(line, movie.MovieHeader.Width, movie.MovieHeader.Height, samples);
    if (samples.empty()) return {};
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    for (const ProfileSample& p : samples) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    const FrameRect box{left, top, right - left + 1, bottom - top + 1};
    MovieFile file;
    AreaReader reader;
    FrameFault fault = FrameFaultKind::FileUnopenable;
    if (file.Open(movie.Path.c_str())) fault = reader.Read(file, movie, frame, box, 0);
    if (fault) {
        samples.clear();
        return fault;
    }
    // The view starts at the box's corner, while the samples keep their frame coordinates.
    for (ProfileSample& p : samples) p.value = SampleAt(reader.View(), p.x - left, p.y - top);
    return {};
}
