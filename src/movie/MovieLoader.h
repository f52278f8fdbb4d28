// Opening a movie for the viewer: OpenQmvMovie, with what goes wrong
// reported to the user and the intensity limits rescaled to the movie's
// depth.
#pragma once

#include <cstdint>

#include "movie/MovieFormat.h"
#include "movie/QmvMovie.h"

// Opens the movie at `path`. Returns it as read: its frames indexed
// (FrameCount() above 0) when it was loaded; without frames when it was
// refused after its header was read (the header as read, and ShotNumber
// the header's shot when the header declares no frames); null when the
// file could not be opened. Rescales the intensity limits to the depth of
// a movie whose frame records were walked. Failures are reported through
// ReportMessage.
SharedMovie LoadMovie(const char* path);

// Frames a LoadMovie result can show: 0 for a refused movie or none.
inline uint32_t FramesOf(const SharedMovie& movie) {
    return movie ? movie->FrameCount() : 0;
}
