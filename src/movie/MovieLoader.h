// Loading a movie: the header of the loaded movie and the index of its
// frames, process-wide and replaced by every load.
#pragma once

#include <cstdint>
#include <memory>

#include "movie/MovieFormat.h"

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

inline constexpr double kNoInterval = 1e10;

// Opens `path`, checks and keeps its header and indexes its frames. Returns
// the number of frames indexed; 0 when the movie was not loaded. Failures
// are reported through ReportMessage.
uint32_t LoadMovie(const char* path);

// True when the `size` bytes from `offset` lie wholly inside a file of
// `fileSize` bytes (false when the size is not known, -1). A frame whose
// payload does not can never be read: the loader leaves it out of the movie
// and the frame reader refuses it.
inline bool LiesWithinFile(uint64_t offset, uint64_t size, int64_t fileSize) {
    return fileSize >= 0 && offset <= static_cast<uint64_t>(fileSize) &&
           size <= static_cast<uint64_t>(fileSize) - offset;
}

// Bytes of one raw frame of the given geometry (depth 1 to 16), computed
// wide.
inline uint64_t RawFrameBytes(uint16_t width, uint16_t height, uint16_t depth) {
    return uint64_t{BytesPerSample(depth)} * height * width;
}

// The most pixels a frame may have: 8192 x 8192. The viewer keeps two raw
// frames, two display images of each kind and two screen bitmaps of this
// size (about 1.4 GB for 16-bit frames), and decoding a compressed frame
// costs time and memory in proportion to its pixels whatever the payload's
// size; movies of larger frames are refused when they are opened.
inline constexpr uint64_t kMaxFramePixels = uint64_t{8192} * 8192;

// True when frames of this geometry can be held and shown: at least one
// pixel and at most kMaxFramePixels.
inline bool FrameGeometryFits(uint16_t width, uint16_t height) {
    const uint64_t pixels = uint64_t{width} * height;
    return pixels != 0 && pixels <= kMaxFramePixels;
}
