// A look at a JPEG-2000 payload's image and tile size (the code stream's SIZ
// marker segment) before the decoder is called. The decoder sizes its tile
// tables from this segment while it reads the main header, so a payload of
// a few hundred bytes could otherwise ask for gigabytes; a frame whose
// declared shape is not the movie's is refused here at no cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the decoded image must look like: the movie's frame geometry.
struct FrameShape {
    uint16_t width;
    uint16_t height;
    uint16_t depth;  // 1..16
};

// The fields of a SIZ marker segment that the check needs.
struct CodestreamSize {
    uint32_t width = 0;   // image area: Xsiz - XOsiz
    uint32_t height = 0;  // Ysiz - YOsiz
    uint64_t tiles = 0;   // tiles across times tiles down
    uint16_t components = 0;
    uint16_t precision = 0;  // bits of component 0
    uint8_t subsampleX = 0;  // of component 0
    uint8_t subsampleY = 0;
};

// More tiles than this are refused: a monochrome frame needs a handful, and
// the decoder spends several kilobytes per declared tile before decoding.
inline constexpr uint64_t kMaxCodestreamTiles = 4096;

// Finds and reads the SIZ segment: right after the start-of-code-stream
// marker of a bare code stream, or of the code stream in the first
// contiguous-code-stream box ("jp2c") of a JP2 file. False when it is
// missing, cut short or inconsistent (zero tile size, offsets beyond the
// image, a length that disagrees with the component count).
bool ReadCodestreamSize(const uint8_t* data, size_t size, bool jp2File, CodestreamSize& out);

// The reason a payload that declares `siz` cannot fill a frame of `shape`,
// in words that follow "frame N cannot be shown: "; empty when it can:
// exactly one component of the frame's width, height and precision, not
// subsampled, in at most kMaxCodestreamTiles tiles.
std::string CodestreamMismatch(const CodestreamSize& siz, const FrameShape& shape);

// What a frame's data is called when it cannot be read as JPEG-2000 at all.
inline constexpr const char* kDamagedJpeg2000 = "the JPEG-2000 data is damaged";

// The reason the payload cannot fill a frame of `shape` (kDamagedJpeg2000
// when its size marker cannot be read); empty when it fits.
std::string CodestreamRefusal(const uint8_t* data, size_t size, bool jp2File, const FrameShape& shape);

// True when CodestreamRefusal finds nothing to refuse.
bool CodestreamFitsFrame(const uint8_t* data, size_t size, bool jp2File, const FrameShape& shape);
