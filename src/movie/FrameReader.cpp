#include "movie/FrameReader.h"

#include "base/FrameProfile.h"
#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"

namespace {

// Where a frame lies and how it is stored: what reading it needs.
struct FrameSource {
    const char* path;
    uint64_t offset;
    uint32_t size;        // payload bytes
    FrameShape shape;
    uint32_t frameBytes;  // bytes of the raw frame
    CodecKind kind;
    int decoderFormat;
    int threads;
};

// The one reader of frames: reads the payload at `source` into `raw`,
// decoding a compressed one through `payload`.
FrameFault ReadFrameAt(const FrameSource& source, std::unique_ptr<uint8_t[]>& payload, uint32_t& payloadSize,
                       uint8_t* raw) {
    PhaseTimer reading(FramePhase::FileRead);
    if (!FileIsReadable(source.path)) return FrameFault::FileGone;
    MovieFile file;
    if (!file.Open(source.path, true)) return FrameFault::FileGone;
    // The whole payload must be there, as when the movie was loaded: a file
    // cut short since then has lost the frame, even where a frame's worth of
    // bytes is still left.
    if (!LiesWithinFile(source.offset, source.size, file.Size())) return FrameFault::PastEndOfFile;

    if (source.kind == CodecKind::Raw) {
        // A payload shorter than a frame cannot fill it; the bytes after a
        // frame's worth in a longer one are not pixels of this frame.
        if (source.size < source.frameBytes) return FrameFault::ShortPayload;
        return file.ReadAt(source.offset, raw, source.frameBytes) == source.frameBytes ? FrameFault::None
                                                                                        : FrameFault::ReadFailed;
    }

    // A compressed payload may be larger than a raw frame (small frames,
    // noise); the buffer grows for it.
    if (!GrowBuffer(payload, payloadSize, source.size)) return FrameFault::NoMemory;
    if (file.ReadAt(source.offset, payload.get(), source.size) != source.size) return FrameFault::ReadFailed;
    file.Close();
    reading.Stop();
    return DecodeJpeg2000Frame(source.decoderFormat, payload.get(), source.size, source.shape, raw, source.threads)
               ? FrameFault::None
               : FrameFault::Undecodable;
}

}  // namespace

const char* FrameFaultText(FrameFault fault) {
    switch (fault) {
        case FrameFault::None:
            return "";
        case FrameFault::NoSuchFrame:
            return "the movie has no such frame";
        case FrameFault::FileGone:
            return "the movie file cannot be opened";
        case FrameFault::PastEndOfFile:
            return "the frame lies past the end of the file";
        case FrameFault::ShortPayload:
            return "the frame's record is shorter than a frame";
        case FrameFault::ReadFailed:
            return "the frame cannot be read from the file";
        case FrameFault::NoMemory:
            return "there is no memory for the frame's code stream";
        case FrameFault::Undecodable:
            return "the frame's code stream cannot be decoded";
    }
    return "";
}

bool ReadQmvFrame(const QmvMovie& movie, uint32_t index, uint8_t* raw, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, FrameFault* reason, int threads) {
    FrameFault fault = FrameFault::NoSuchFrame;
    if (index < movie.FrameCount() && index < movie.Offsets.size()) {
        const FrameSource source{movie.Path.c_str(),
                                 movie.Offsets[index],
                                 movie.Sizes[index],
                                 movie.Shape(),
                                 movie.FrameBytes,
                                 movie.Codec,
                                 movie.Codec == CodecKind::Raw ? 0 : DecoderFormatFor(movie.Codec),
                                 threads};
        fault = ReadFrameAt(source, payload, payloadSize, raw);
    }
    if (reason) *reason = fault;
    return fault == FrameFault::None;
}

bool ReadRawFrame(const char* path, uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload,
                  uint32_t& payloadSize, uint8_t* raw) {
    if (index >= MovieHeader.NumFrames) return false;
    const FrameSource source{path,
                             FrameIndex.Offsets[index],
                             FrameIndex.Sizes[index],
                             {MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth},
                             FrameBytes,
                             codec.Kind,
                             codec.DecoderFormat,
                             codec.Threads};
    return ReadFrameAt(source, payload, payloadSize, raw) == FrameFault::None;
}
