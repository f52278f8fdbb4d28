// Reading one frame of the viewer's loaded movie (the process-wide records
// of MovieLoader.h) into a raw frame buffer, with a payload buffer of the
// reader's own, so that several readers (the playback thread, the
// read-ahead workers, the workers of a batch export) may run side by side.
// The reading itself is ReadQmvFrame's (QmvMovie.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "movie/MovieFormat.h"
#include "movie/QmvMovie.h"

// How a reader decodes the frames of the loaded movie.
struct FrameCodec {
    CodecKind Kind = CodecKind::Raw;
    int DecoderFormat = 0;  // OpenJPEG codec kind of a compressed movie
    int Threads = 0;        // decoder threads per frame; 0 takes every core
};

// Reads frame `index` (below NumFrames) of the loaded movie, the file at
// `path`, into `raw`, which holds FrameBytes bytes: the payload as it is,
// or decoded. A compressed payload is read into `payload`, which holds
// `payloadSize` bytes and only grows. The file is opened for this frame
// alone. Reads only the process-wide movie records. False when the frame
// cannot be read or decoded, saying why in `fault` when given.
bool ReadRawFrame(const char* path, uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, uint8_t* raw, FrameFault* fault = nullptr);
