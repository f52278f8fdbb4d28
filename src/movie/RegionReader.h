// Reading only a rectangle of a frame: for raw frames only the bytes of the
// rectangle's rows come from the file; for JPEG-2000 frames the payload is
// read whole (it is compressed) and only the rectangle is decoded.
// Measurements over many frames (a region's time trace) cost in proportion
// to the region instead of the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "movie/CodestreamCheck.h"
#include "movie/FrameFault.h"
#include "movie/FrameRect.h"
#include "movie/MovieFile.h"
#include "movie/MovieFormat.h"

// Where a frame's payload lies in the movie file and how it is stored.
struct FramePayload {
    uint64_t offset = 0;  // file offset of the payload
    uint32_t size = 0;    // payload bytes
    CodecKind kind = CodecKind::Raw;
    int decoderFormat = 0;  // OpenJPEG codec kind of a compressed movie (DecoderFormatFor)
};

// Reads `area` (inside `shape`) of the frame at `payload` in `file` into
// `dest`: area.height rows of area.width samples, packed, in the raw frame
// layout (one byte per sample up to 8 bits, else two, least significant
// first). The frame is refused on the same grounds as a whole-frame read.
// `buffer` holds the compressed payload or the raw rows read at once; it
// only grows (`bufferSize` bytes). Positioned reads only: several threads
// may read from one open file at the same time, each with buffers of its
// own. `threads` is how many threads may decode a JPEG-2000 frame (see
// DecodeJpeg2000Frame); 1 suits callers that read several frames side by
// side. Returns why the frame was refused, as the viewer says it for the
// same frame (with the decoder's own error in brackets for damaged
// JPEG-2000 data); no fault when the area was read.
FrameFault ReadFrameArea(MovieFile& file, const FramePayload& payload, const FrameShape& shape, const FrameRect& area,
                         std::unique_ptr<uint8_t[]>& buffer, uint32_t& bufferSize, uint8_t* dest, int threads = 1);
