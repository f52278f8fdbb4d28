// Reading one frame of an open movie into a raw frame buffer, with the
// decoding chosen by the reader and a payload buffer of the reader's own,
// so that several readers (the playback thread, the read-ahead workers, the
// workers of a batch export) may run side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "movie/MovieFormat.h"
#include "movie/QmvMovie.h"

// How a reader decodes the frames of a movie.
struct FrameCodec {
    CodecKind Kind = CodecKind::Raw;
    int DecoderFormat = 0;  // OpenJPEG codec kind of a compressed movie
    int Threads = 0;        // decoder threads per frame; 0 takes every core
};

// Reads frame `index` of `movie` into `raw`, which holds movie.FrameBytes
// bytes: the payload as it is, or decoded. A compressed payload is read
// into `payload`, which holds `payloadSize` bytes and only grows. The file
// (movie.Path) is opened for this frame alone. False when the frame cannot
// be read or decoded, saying why in `fault` when given.
bool ReadRawFrame(const QmvMovie& movie, uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, uint8_t* raw, FrameFault* fault = nullptr);
