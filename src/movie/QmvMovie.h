// One open movie: its path, header and frame index, read once when it is
// opened and never changed afterwards. Everything that reads a movie (the
// viewer that shows it, the exports, the traces, qmvtool and the Python
// module) shares the one copy by pointer (SharedMovie), on any thread:
// several movies may be open at once, and several threads may read frames
// of one movie side by side, each with its own payload buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/CodestreamCheck.h"
#include "movie/FrameFault.h"
#include "movie/MovieFormat.h"

inline constexpr double kNoInterval = 1e10;

// Where each frame's payload lies, how long it is and when it was taken,
// indexed by frame number.
struct QmvFrameIndex {
    std::vector<uint64_t> Offsets;  // file offset of each frame's payload
    std::vector<uint32_t> Sizes;    // payload length in bytes
    std::vector<double> Times;      // frame time in seconds
};

struct QmvMovie {
    std::string Path;
    // As read; MovieHeader.NumFrames is the number of frames that can be read.
    QmvHeader MovieHeader{};
    CodecKind Codec = CodecKind::Raw;
    QmvFrameIndex FrameIndex;
    uint32_t FrameBytes = 0;           // bytes of one raw frame in memory
    double MinInterval = kNoInterval;  // smallest step between frame times
    // The header's shot once the frame records were walked; 0 for a movie
    // refused before.
    int32_t ShotNumber = 0;

    // The frames that can be read: those indexed, each with its offset,
    // size and time. MovieHeader.NumFrames of a movie refused before its
    // frames were indexed keeps what the header declares.
    uint32_t FrameCount() const {
        return static_cast<uint32_t>(std::min<uint64_t>({MovieHeader.NumFrames, FrameIndex.Offsets.size(),
                                                         FrameIndex.Sizes.size(), FrameIndex.Times.size()}));
    }
    FrameShape Shape() const { return {MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth}; }
    // For a frame below FrameCount().
    double Time(uint32_t frame) const { return FrameIndex.Times[frame]; }
};

// An open movie as everything shares it.
using SharedMovie = std::shared_ptr<const QmvMovie>;

// How far opening a movie got: nothing of the file (it could not be
// opened), its header (refused after reading it), the index could not be
// allocated, a header that declares no frames, or its frames indexed (all
// of them, or those before a record that could not be read).
enum class QmvOpenStage { NotOpened, HeaderRead, IndexNotAllocated, NoFrames, Indexed };

// Opens the movie at `path`: reads and checks its header and indexes its
// frames. True when at least one frame can be read; `message` is then
// empty, or says why the movie ends before the frames its header declares.
// False otherwise, with the viewer's text for the failure in `message`
// (empty for a header that declares no frames). `movie` holds what was
// read, `stage` how far it got. Shows nothing and reads no settings.
bool OpenQmvMovie(const char* path, QmvMovie& movie, std::string& message, QmvOpenStage& stage);
bool OpenQmvMovie(const char* path, QmvMovie& movie, std::string& message);

// Reads frame `index` of `movie` into `raw`, which holds movie.FrameBytes
// bytes: the payload as it is, or decoded. A compressed payload is read
// into `payload` (`payloadSize` bytes, grown as needed, never shrunk), the
// caller's own: one per thread. `threads` is how many threads the decoder
// may use (0: every core). The file is opened for this frame alone. False
// when the frame cannot be read, saying why in `fault` when given.
bool ReadQmvFrame(const QmvMovie& movie, uint32_t index, uint8_t* raw, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, FrameFault* fault = nullptr, int threads = 0);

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
