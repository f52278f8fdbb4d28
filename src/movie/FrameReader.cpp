#include "movie/FrameReader.h"

#include "base/FrameProfile.h"
#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"

bool ReadRawFrame(const char* path, uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, uint8_t* raw) {
    PhaseTimer reading(FramePhase::FileRead);
    if (index >= MovieHeader.NumFrames || !FileIsReadable(path)) return false;
    MovieFile file;
    if (!file.Open(path, true)) return false;
    const uint64_t offset = FrameIndex.Offsets[index];
    const uint32_t size = FrameIndex.Sizes[index];
    // The whole payload must be there, as when the movie was loaded: a file
    // cut short since then has lost the frame, even where a frame's worth of
    // bytes is still left.
    if (!LiesWithinFile(offset, size, file.Size())) return false;

    if (codec.Kind == CodecKind::Raw) {
        // A payload shorter than a frame cannot fill it; the bytes after a
        // frame's worth in a longer one are not pixels of this frame.
        if (size < FrameBytes) return false;
        return file.ReadAt(offset, raw, FrameBytes) == FrameBytes;
    }

    // A compressed payload may be larger than a raw frame (small frames,
    // noise); the buffer grows for it.
    if (!GrowBuffer(payload, payloadSize, size)) return false;
    if (file.ReadAt(offset, payload.get(), size) != size) return false;
    file.Close();
    reading.Stop();
    const FrameShape shape{MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth};
    return DecodeJpeg2000Frame(codec.DecoderFormat, payload.get(), size, shape, raw, codec.Threads);
}
