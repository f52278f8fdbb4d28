#include "movie/FrameReader.h"

#include <string>
#include <utility>

#include "base/FrameProfile.h"
#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"

namespace {

// Fills `fault`, when given, and fails.
bool Fail(FrameFault* fault, FrameFault what) {
    if (fault) *fault = std::move(what);
    return false;
}

// Where a frame lies and how it is stored: what reading it needs.
struct FrameSource {
    const char* path;
    uint64_t offset;
    uint32_t size;  // payload bytes
    FrameShape shape;
    uint32_t frameBytes;  // bytes of the raw frame
    CodecKind kind;
    int decoderFormat;
    int threads;
};

// The one reader of frames: reads the payload at `source` into `raw`,
// decoding a compressed one through `payload`.
bool ReadFrameAt(const FrameSource& source, std::unique_ptr<uint8_t[]>& payload, uint32_t& payloadSize, uint8_t* raw,
                 FrameFault* fault) {
    PhaseTimer reading(FramePhase::FileRead);
    if (!FileIsReadable(source.path)) return Fail(fault, FrameFaultKind::FileUnreadable);
    MovieFile file;
    if (!file.Open(source.path, true)) return Fail(fault, FrameFaultKind::FileUnopenable);
    // The whole payload must be there, as when the movie was loaded: a file
    // cut short since then has lost the frame, even where a frame's worth of
    // bytes is still left.
    if (!LiesWithinFile(source.offset, source.size, file.Size()))
        return Fail(fault, FrameFaultKind::FileCutShort);

    if (source.kind == CodecKind::Raw) {
        // A payload shorter than a frame cannot fill it; the bytes after a
        // frame's worth in a longer one are not pixels of this frame.
        if (source.size < source.frameBytes)
            return Fail(fault, FrameFault::ShortRecord(source.size, source.frameBytes));
        if (file.ReadAt(source.offset, raw, source.frameBytes) != source.frameBytes)
            return Fail(fault, FrameFaultKind::FileUnreadable);
        return true;
    }

    // A compressed payload may be larger than a raw frame (small frames,
    // noise); the buffer grows for it.
    if (!GrowBuffer(payload, payloadSize, source.size))
        return Fail(fault, FrameFault::NoMemory(source.size));
    if (file.ReadAt(source.offset, payload.get(), source.size) != source.size)
        return Fail(fault, FrameFaultKind::FileUnreadable);
    file.Close();
    reading.Stop();
    std::string reason;
    if (DecodeJpeg2000Frame(source.decoderFormat, payload.get(), source.size, source.shape, raw, source.threads,
                            &reason))
        return true;
    return Fail(fault, FrameFault::Undecodable(std::move(reason)));
}

}  // namespace

bool ReadQmvFrame(const QmvMovie& movie, uint32_t index, uint8_t* raw, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, FrameFault* fault, int threads) {
    const FrameCodec codec{movie.Codec, movie.Codec == CodecKind::Raw ? 0 : DecoderFormatFor(movie.Codec), threads};
    return ReadRawFrame(movie, index, codec, payload, payloadSize, raw, fault);
}

bool ReadRawFrame(const QmvMovie& movie, uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, uint8_t* raw, FrameFault* fault) {
    if (index >= movie.FrameCount())
        return Fail(fault, FrameFaultKind::NoSuchFrame);
    const FrameSource source{movie.Path.c_str(),
                             movie.FrameIndex.Offsets[index],
                             movie.FrameIndex.Sizes[index],
                             movie.Shape(),
                             movie.FrameBytes,
                             codec.Kind,
                             codec.DecoderFormat,
                             codec.Threads};
    return ReadFrameAt(source, payload, payloadSize, raw, fault);
}
