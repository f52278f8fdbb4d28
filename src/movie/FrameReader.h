// Reading one frame of the loaded movie: into a slot of the viewer, or into
// any raw frame buffer for readers of their own (the workers of a batch
// export), each with its own payload buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "movie/MovieFormat.h"

class MovieViewer;

// Why a frame could not be read.
struct FrameFault {
    // Not the frame's own fault: the movie's file can no longer be read (gone,
    // unreadable, or cut short since it was opened), or there is nowhere to
    // read into, so no frame can be read now. Else the frame's own data is
    // at fault and the other frames may well read.
    bool WholeMovie = false;
    // In words that follow "frame N cannot be shown: ", such as
    // "the JPEG-2000 data is damaged".
    std::string Reason;
};

// Reads frame `index` of the movie named by ImageFile into Raw[slot],
// decoding JPEG-2000 payloads, and maps it for display. Returns false when
// the frame cannot be read, decoded or mapped, saying why in `fault` when
// given.
bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot, FrameFault* fault = nullptr);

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
// may run side by side. False when the frame cannot be read or decoded,
// saying why in `fault` when given.
bool ReadRawFrame(uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload, uint32_t& payloadSize,
                  uint8_t* raw, FrameFault* fault = nullptr);
