// Writes QMV movies for tests, benchmarks and the demonstration movie. The
// viewer itself never writes movies; this is support code only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "movie/MovieFormat.h"

// OpenJPEG's encoder parameters and image (openjpeg.h).
struct opj_cparameters;
struct opj_image;

namespace qmvwriter {

using Bytes = std::vector<uint8_t>;

// A header with the id, a 286-byte HeaderSize, the geometry and codec set,
// every other field zero. NumFrames is filled in by BuildMovie unless the
// caller sets it afterwards.
QmvHeader MakeHeader(uint16_t width, uint16_t height, uint16_t depth, const char* codec = "");

// Copies `text` into a fixed-width header field (truncated, zero-padded).
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
    for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : '\0';
}

// Samples in raster order, top row first, stored one byte each for depths up
// to 8 and as 16-bit little-endian values above.
Bytes RawPayload(const std::vector<uint16_t>& samples, uint16_t depth);

struct Jpeg2000Options {
    bool jp2File = true;    // a JP2 file; false gives a bare code stream
    int components = 1;     // the same samples in every component
    bool isSigned = false;  // components marked signed
    int precision = 0;      // bits per sample; 0 takes `depth`
    // Changes to the coding: called with the lossless one-layer parameters
    // and the image just before the encoder is set up (image offsets are
    // set on the image and its components).
    std::function<void(opj_cparameters&, opj_image&)> tune = {};
    // Encoder options such as "PLT=YES", "TLM=YES" or "GUARD_BITS=1".
    std::vector<std::string> extraOptions = {};
};

// Encodes samples with OpenJPEG, losslessly unless `options.tune` says
// otherwise. Returns an empty vector when the encoder fails.
Bytes EncodeJpeg2000(const std::vector<uint16_t>& samples, uint16_t width, uint16_t height, uint16_t depth,
                     const Jpeg2000Options& options = {});

struct Frame {
    double time = 0;
    Bytes payload;
};

// The header (HeaderSize bytes; a header longer than 286 bytes is padded
// with zeros) followed by one record per frame. NumFrames is set to the
// number of frames when `setNumFrames` is true.
Bytes BuildMovie(QmvHeader header, const std::vector<Frame>& frames, bool setNumFrames = true);

// Offset of frame `index`'s record header in a movie built by BuildMovie.
uint64_t RecordOffset(const Bytes& movie, uint32_t index);

bool WriteFile(const std::string& path, const Bytes& bytes);

// The demonstration movie: `frames` 12-bit JPEG-2000 frames of a drifting,
// pulsing structure at 2 kHz.
Bytes DemoMovie(uint32_t frames = 120, uint16_t width = 256, uint16_t height = 192);

}  // namespace qmvwriter
