#include "analysis/MovieFrames.h"

#include <new>

#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieLoader.h"
#include "base/Session.h"
#include "base/Settings.h"

FramePayload MovieFrames::Payload(uint32_t frame) const {
    const uint32_t i = frame - first;
    return {offsets[i], sizes[i], codec, codec == CodecKind::Raw ? 0 : DecoderFormatFor(codec)};
}

bool CopyLoadedMovie(uint32_t first, uint32_t last, MovieFrames& out) {
    const uint32_t count = MovieHeader.NumFrames;
    CodecKind kind;
    if (!FileLoaded || first >= count || last < first || !ClassifyCodec(MovieHeader.Codec, kind)) return false;
    if (last >= count) last = count - 1;
    const size_t n = size_t{last} - first + 1;
    try {
        out.path = ViewerSettings.ImageFile;
        out.shape = {MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth};
        out.codec = kind;
        out.first = first;
        out.offsets.assign(FrameIndex.Offsets.get() + first, FrameIndex.Offsets.get() + first + n);
        out.sizes.assign(FrameIndex.Sizes.get() + first, FrameIndex.Sizes.get() + first + n);
        out.times.assign(FrameIndex.Times.get() + first, FrameIndex.Times.get() + first + n);
    } catch (const std::bad_alloc&) {
        out = MovieFrames{};
        return false;
    }
    return true;
}

AreaFault AreaReader::Read(MovieFile& file, const MovieFrames& movie, uint32_t frame, const FrameRect& area,
                           int threads) {
    view_ = RawView{};
    if (!movie.Holds(frame)) return AreaFault::ReadFailed;
    const uint64_t bytes = area.Pixels() * SampleBytes(movie.shape.depth);
    if (!GrowBuffer(samples_, samplesSize_, bytes)) return AreaFault::NoMemory;
    const AreaFault fault =
        ReadFrameArea(file, movie.Payload(frame), movie.shape, area, buffer_, bufferSize_, samples_.get(), threads);
    if (fault == AreaFault::None)
        view_ = {samples_.get(), area.width, area.height, uint64_t{area.width} * SampleBytes(movie.shape.depth),
                 movie.shape.depth};
    return fault;
}
