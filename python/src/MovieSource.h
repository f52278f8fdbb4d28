// A movie as the Python module holds it: the movie layer's movie value (its
// path, header and frame index) and the loader's notes, with the reading
// of its frames into a caller's buffer. Every movie is a value of its own,
// so a process may hold any number of them and read them from several
// threads at once.
//
// This file is the module's one contact with the movie layer's reading: the
// rest of the module sees only MovieSource.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/FrameRect.h"
#include "movie/MovieFile.h"
#include "movie/QmvMovie.h"

struct MovieSource {
    QmvMovie movie;  // movie.MovieHeader.NumFrames is the number of frames indexed
    int decoderFormat = 0;  // OpenJPEG codec kind of a compressed movie
    // What the loader said about a movie it still opened (a record it could
    // not read, the frames before it kept).
    std::vector<std::string> notes;

    uint32_t Frames() const { return movie.FrameCount(); }
    const QmvHeader& Header() const { return movie.MovieHeader; }
};

// Loads the movie at `path` as the viewer does. On refusal returns null with
// the loader's message in `message` (a text of the module's own when the
// loader refuses without one: a movie of no frames) and `unopened` true
// when the file itself could not be opened (missing, a folder, no access).
std::unique_ptr<MovieSource> OpenMovieSource(const std::string& path, std::string& message, bool& unopened);

// Reads the frames `indices[0 .. count)` (each below Frames()) one after the
// other into `dest`, movie.FrameBytes each, exactly the raw frames the
// viewer shows: payloads as they lie, JPEG-2000 decoded. Returns false at
// the first frame that cannot be read, with the reason in `reason` ("Can't
// read frame 3 of (PATH): the JPEG-2000 data is damaged"); the frames
// before it are in place. Holds no lock: any number of threads may read.
bool ReadSourceFrames(const MovieSource& source, const uint32_t* indices, size_t count, uint8_t* dest,
                      std::string& reason);

// Reads rectangles of frames of one movie: for raw frames only the rows of
// the rectangle come from the file, for JPEG-2000 frames only the
// rectangle is decoded. Keeps the file open from the first read until it is
// destroyed; one reader serves one thread.
class SourceAreaReader {
public:
    explicit SourceAreaReader(const MovieSource& source) : source_(source) {}

    // Reads `area` (non-empty, inside the frame) of frame `index` into
    // `dest`, area.height rows of area.width samples, packed. False with the
    // reason when the frame cannot be read.
    bool Read(uint32_t index, const FrameRect& area, uint8_t* dest, std::string& reason);

private:
    const MovieSource& source_;
    MovieFile file_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t bufferSize_ = 0;
};
