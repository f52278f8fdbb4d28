// The display image of a raw frame: intensity mapping and, for colour
// movies, demosaicing.
#pragma once

#include <cstdint>

#include "movie/MovieFormat.h"

class IntensityTable;

// Maps a raw frame of a movie with this header through the window (lo, hi)
// into the 8-bit display image `mapped` and, for colour movies, demosaics
// that into the 24-bit image `rgb` (unused otherwise). The images are laid
// out as the viewer's slots hold them; `table` is the caller's own. False
// when the table could not be allocated.
bool MapRawFrame(const QmvHeader& header, const uint8_t* raw, int32_t lo, int32_t hi, IntensityTable& table,
                 uint8_t* mapped, uint8_t* rgb);
