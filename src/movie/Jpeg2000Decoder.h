// Decoding one JPEG-2000 frame (a JP2 file or a bare code stream) from
// memory into a raw frame buffer, with OpenJPEG.
#pragma once

#include <cstdint>
#include <string>

#include "movie/CodestreamCheck.h"
#include "movie/FrameRect.h"
#include "movie/MovieFormat.h"

// The OpenJPEG codec kind for a compressed movie: OPJ_CODEC_JP2 or
// OPJ_CODEC_J2K, kept as an int so that callers need not see OpenJPEG.
int DecoderFormatFor(CodecKind kind);

// Frames of fewer pixels than this decode on the calling thread alone: the
// decoder starts its threads afresh for every frame and hands them work in
// small pieces, which costs more than they save unless a frame takes long
// (under Wine a 1024 x 1024 frame decoded on two threads took twice as long
// as on one).
inline constexpr uint64_t kThreadedDecodePixels = 2048 * 2048;

// The `threads` for decoding a frame of `width` x `height` pixels while it
// is shown: 1 below kThreadedDecodePixels, else 0 (every core).
int ViewerDecoderThreads(uint32_t width, uint32_t height);

// Decodes `size` bytes at `data` and copies the samples into `dest`, which
// holds RawFrameBytes(shape) bytes. Refuses (returns false) an image that
// cannot be decoded, has other than one component, or whose size or
// precision differs from `shape`; a payload whose code stream declares
// another shape or too many tiles is refused before the decoder sees it.
// The payload is read in place. `threads` is how many threads the decoder
// may use for this frame: 0 takes every core, 1 decodes on the calling
// thread only (for callers that decode several frames side by side).
// On a refusal `reason`, when given, says why in words that follow "frame N
// cannot be shown: " (the code-stream check's finding, or kDamagedJpeg2000
// with the decoder's own error after it).
bool DecodeJpeg2000Frame(int decoderFormat, const uint8_t* data, uint32_t size, const FrameShape& shape, uint8_t* dest,
                         int threads = 0, std::string* reason = nullptr);

// Decodes only `area` of the frame (which must lie inside `shape`) into
// `dest`, `area.height` rows of `area.width` samples in the raw frame
// layout. The payload passes the same checks as for DecodeJpeg2000Frame;
// the decoder then works only on the tiles and code blocks that meet the
// area. The samples equal those of the whole frame decoded and cropped.
// On a refusal `reason`, when given, says why, as for the whole frame.
bool DecodeJpeg2000Area(int decoderFormat, const uint8_t* data, uint32_t size, const FrameShape& shape,
                        const FrameRect& area, uint8_t* dest, int threads = 0, std::string* reason = nullptr);
