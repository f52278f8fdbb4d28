// The loaded movie of the viewer: its header and the index of its frames,
// process-wide and replaced by every load (filled from the movie value that
// OpenQmvMovie loads).
#pragma once

#include <cstdint>
#include <memory>

#include "movie/MovieFormat.h"
#include "movie/QmvMovie.h"

// Where each frame's payload lies, how long it is and when it was taken.
// The arrays grow when a movie has more frames than any before and are
// never shrunk; they are owned here for the whole run.
struct FrameIndexArrays {
    std::unique_ptr<uint64_t[]> Offsets;  // file offset of each payload
    std::unique_ptr<uint32_t[]> Sizes;    // payload length in bytes
    std::unique_ptr<double[]> Times;      // frame time in seconds
    uint32_t Capacity = 0;                // entries allocated in each array
};

extern QmvHeader MovieHeader;  // header of the loaded (or last tried) movie
extern FrameIndexArrays FrameIndex;
extern uint32_t FrameBytes;  // bytes of one raw frame in memory
extern double MinInterval;   // smallest step between frame times
extern int32_t ShotNumber;   // shot of the loaded movie, 0 when none

// Opens `path` with OpenQmvMovie and keeps it in the records above: the
// header of a movie refused after it was read, the index of one loaded.
// Rescales the intensity limits to the movie's depth. Returns the number of
// frames indexed; 0 when the movie was not loaded. Failures are reported
// through ReportMessage.
uint32_t LoadMovie(const char* path);

// The loaded movie as a value: a copy of the records above, with
// ImageFile as its path, so that work in the background reads no
// process-wide record. False when no movie is indexed or memory lacks.
bool CopyLoadedQmvMovie(QmvMovie& out);
