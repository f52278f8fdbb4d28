// Reading a frame of the loaded movie into a slot of the viewer, mapped for
// display.
#pragma once

#include <cstdint>

#include "movie/QmvMovie.h"

class MovieViewer;

// Reads frame `index` of the movie named by ImageFile into Raw[slot],
// decoding JPEG-2000 payloads, and maps it for display. Returns false when
// the frame cannot be read, decoded or mapped, saying why in `fault` when
// given.
bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot, FrameFault* fault = nullptr);

// Makes the viewer's buffer for compressed payloads hold `size` bytes. It
// only grows; false when it cannot.
bool ReservePayload(MovieViewer& viewer, uint32_t size);
