// Reading one frame of the loaded movie: into a slot of the viewer, or into
// any raw frame buffer for readers of their own (the workers of a batch
// export), each with its own payload buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "movie/MovieFormat.h"

class MovieViewer;

// Reads frame `index` of the movie named by ImageFile into Raw[slot],
// decoding JPEG-2000 payloads, and maps it for display. Returns false,
// reporting nothing, when the frame cannot be read, decoded or mapped.
bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot);

// Makes the viewer's buffer for compressed payloads hold `size` bytes. It
// only grows; false when it cannot.
bool ReservePayload(MovieViewer& viewer, uint32_t size);

// How a reader decodes the frames of the loaded movie.
struct FrameCodec {
    CodecKind Kind = CodecKind::Raw;
    int DecoderFormat = 0;  // OpenJPEG codec kind of a compressed movie
    int Threads = 0;        // decoder threads per frame; 0 takes every core
};

// Reads frame `index` (below NumFrames) of the movie named by ImageFile into
// `raw`, which holds FrameBytes bytes: the payload as it is, or decoded.
// A compressed payload is read into `payload`, which holds `payloadSize`
// bytes and only grows. The file is opened for this frame alone. Reads
// only the process-wide movie records, so readers with buffers of their own
// may run side by side. False, reporting nothing, when the frame cannot be
// read or decoded.
bool ReadRawFrame(uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload, uint32_t& payloadSize,
                  uint8_t* raw);
