// The frames of a movie as the measurements read them: the file, the frame
// geometry, the codec and where each frame lies and when it was taken. A
// MovieFrames is a copy, made once, of what the measurements need of a
// movie (a QmvMovie, or the viewer's loaded movie), so that a trace running in the background reads no
// process-wide record: loading another movie meanwhile cannot change what
// it reads (the caller still stops the trace when the movie goes, as its
// numbers belong to that movie).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/RegionStats.h"
#include "movie/QmvMovie.h"
#include "movie/RegionReader.h"

struct MovieFrames {
    std::string path;
    FrameShape shape{};
    CodecKind codec = CodecKind::Raw;
    uint32_t first = 0;             // the movie's frame number of the first entry below
    std::vector<uint64_t> offsets;  // per frame from `first` on: payload offset in the file
    std::vector<uint32_t> sizes;    // payload bytes
    std::vector<double> times;      // frame time in seconds

    // Frames held: `first` to `first` + Count() - 1.
    uint32_t Count() const { return static_cast<uint32_t>(offsets.size()); }
    bool Holds(uint32_t frame) const { return frame >= first && frame - first < Count(); }
    // For a frame it Holds.
    FramePayload Payload(uint32_t frame) const;
    double Time(uint32_t frame) const { return times[frame - first]; }
};

// Copies frames `first` to `last` (cut to the movie's last frame) of
// `movie`. False when `first` is past its frames or `last` before `first`,
// or memory lacks.
bool CopyMovieFrames(const QmvMovie& movie, uint32_t first, uint32_t last, MovieFrames& out);

// The same for the viewer's loaded movie: the file named by ImageFile,
// MovieHeader's geometry and codec, FrameIndex. False also when no movie is
// loaded (FileLoaded is 0).
bool CopyLoadedMovie(uint32_t first, uint32_t last, MovieFrames& out);

// Reads rectangles of frames on one thread, into buffers of its own that
// are kept from frame to frame.
class AreaReader {
public:
    // Reads `area` (inside the frame) of frame `frame` (one that `movie`
    // Holds) from `file`, the movie's file open for reading. On success
    // View() shows the samples until the next read; on a refusal Reason()
    // says why, in the words the viewer gives for that frame.
    AreaFault Read(MovieFile& file, const MovieFrames& movie, uint32_t frame, const FrameRect& area, int threads = 1);
    const RawView& View() const { return view_; }
    const std::string& Reason() const { return reason_; }

private:
    std::unique_ptr<uint8_t[]> buffer_;  // payload or rows read at once
    uint32_t bufferSize_ = 0;
    std::unique_ptr<uint8_t[]> samples_;  // the area's samples
    uint64_t samplesSize_ = 0;
    RawView view_;
    std::string reason_;
};
