#include "analysis/AreaReader.h"

#include <algorithm>

#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"

FramePayload PayloadOf(const QmvMovie& movie, uint32_t frame) {
    return {movie.FrameIndex.Offsets[frame], movie.FrameIndex.Sizes[frame], movie.Codec,
            movie.Codec == CodecKind::Raw ? 0 : DecoderFormatFor(movie.Codec)};
}

AreaFault AreaReader::Read(MovieFile& file, const QmvMovie& movie, uint32_t frame, const FrameRect& area,
                           int threads) {
    view_ = RawView{};
    reason_.clear();
    if (frame >= movie.FrameCount() || frame >= movie.FrameIndex.Offsets.size()) {
        reason_ = kNoSuchFrame;
        return AreaFault::ReadFailed;
    }
    const uint64_t bytes = area.Pixels() * BytesPerSample(movie.MovieHeader.Depth);
    if (!GrowBuffer(samples_, samplesSize_, bytes)) {
        reason_ = NoMemoryReason(bytes);
        return AreaFault::NoMemory;
    }
    const AreaFault fault = ReadFrameArea(file, PayloadOf(movie, frame), movie.Shape(), area, buffer_, bufferSize_,
                                          samples_.get(), threads, &reason_);
    if (fault == AreaFault::None)
        view_ = {samples_.get(), area.width, area.height, uint64_t{area.width} * BytesPerSample(movie.MovieHeader.Depth),
                 movie.MovieHeader.Depth};
    return fault;
}
