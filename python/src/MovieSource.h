// A movie as the Python module holds it: its path, header and frame index,
// loaded by the viewer's own loader, and the reading of its frames into a
// caller's buffer. Every movie is a value of its own, so a process may hold
// any number of them and read them from several threads at once.
//
// This file is the module's one contact with the movie layer: the rest of
// the module sees only MovieSource.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/FrameRect.h"
#include "movie/MovieFile.h"
#include "movie/MovieFormat.h"

struct MovieSource {
    std::string path;
    QmvHeader header{};  // NumFrames is the number of frames indexed
    CodecKind codec = CodecKind::Raw;
    int decoderFormat = 0;
    uint32_t frameBytes = 0;  // bytes of one raw frame
    std::vector<double> times;
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> sizes;
    // What the loader said about a movie it still opened (a record it could
    // not read, the frames before it kept).
    std::vector<std::string> notes;

    uint32_t Frames() const { return static_cast<uint32_t>(times.size()); }
};

// Loads the movie at `path` as the viewer does. On refusal returns null with
// the loader's message in `message` (a text of the module's own when the
// loader refuses without one: a movie of no frames).
std::unique_ptr<MovieSource> OpenMovieSource(const std::string& path, std::string& message);

// Reads the frames `indices[0 .. count)` (each below Frames()) one after the
// other into `dest`, frameBytes each, exactly the raw frames the viewer
// shows: payloads as they lie, JPEG-2000 decoded. Returns false at the
// first frame that cannot be read, with the reason in `reason` ("Can't read
// frame 3 of (PATH): its data lies beyond the end of the file"); the frames
// before it are in place. Holds no lock: any number of threads may read.
bool ReadSourceFrames(const MovieSource& movie, const uint32_t* indices, size_t count, uint8_t* dest,
                      std::string& reason);

// Reads rectangles of frames of one movie: for raw frames only the rows of
// the rectangle come from the file, for JPEG-2000 frames only the
// rectangle is decoded. Keeps the file open from the first read until it is
// destroyed; one reader serves one thread.
class SourceAreaReader {
public:
    explicit SourceAreaReader(const MovieSource& movie) : movie_(movie) {}

    // Reads `area` (non-empty, inside the frame) of frame `index` into
    // `dest`, area.height rows of area.width samples, packed. False with the
    // reason when the frame cannot be read.
    bool Read(uint32_t index, const FrameRect& area, uint8_t* dest, std::string& reason);

private:
    const MovieSource& movie_;
    MovieFile file_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t bufferSize_ = 0;
};
