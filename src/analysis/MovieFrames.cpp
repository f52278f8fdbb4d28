#include "analysis/MovieFrames.h"

#include <algorithm>
#include <new>

#include "base/GrowBuffer.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieLoader.h"

FramePayload MovieFrames::Payload(uint32_t frame) const {
    const uint32_t i = frame - first;
    return {offsets[i], sizes[i], codec, codec == CodecKind::Raw ? 0 : DecoderFormatFor(codec)};
}

namespace {

// Copies frames `first` to `last` of a movie of `count` frames whose index
// arrays start at the given pointers.
bool CopyFrames(const std::string& path, const QmvHeader& header, CodecKind codec, uint32_t count,
                const uint64_t* offsets, const uint32_t* sizes, const double* times, uint32_t first, uint32_t last,
                MovieFrames& out) {
    if (first >= count || last < first) return false;
    if (last >= count) last = count - 1;
    const size_t n = size_t{last} - first + 1;
    try {
        out.path = path;
        out.shape = {header.Width, header.Height, header.Depth};
        out.codec = codec;
        out.first = first;
        out.offsets.assign(offsets + first, offsets + first + n);
        out.sizes.assign(sizes + first, sizes + first + n);
        out.times.assign(times + first, times + first + n);
    } catch (const std::bad_alloc&) {
        out = MovieFrames{};
        return false;
    }
    return true;
}

}  // namespace

bool CopyMovieFrames(const QmvMovie& movie, uint32_t first, uint32_t last, MovieFrames& out) {
    const uint32_t count =
        std::min<uint64_t>({movie.FrameCount(), movie.Offsets.size(), movie.Sizes.size(), movie.Times.size()});
    return CopyFrames(movie.Path, movie.Header, movie.Codec, count, movie.Offsets.data(), movie.Sizes.data(),
                      movie.Times.data(), first, last, out);
}

bool CopyLoadedMovie(uint32_t first, uint32_t last, MovieFrames& out) {
    CodecKind kind;
    if (!FileLoaded || !ClassifyCodec(MovieHeader.Codec, kind)) return false;
    return CopyFrames(ViewerSettings.ImageFile, MovieHeader, kind, MovieHeader.NumFrames, FrameIndex.Offsets.get(),
                      FrameIndex.Sizes.get(), FrameIndex.Times.get(), first, last, out);
}

AreaFault AreaReader::Read(MovieFile& file, const MovieFrames& movie, uint32_t frame, const FrameRect& area,
                           int threads) {
    view_ = RawView{};
    if (!movie.Holds(frame)) return AreaFault::ReadFailed;
    const uint64_t bytes = area.Pixels() * BytesPerSample(movie.shape.depth);
    if (!GrowBuffer(samples_, samplesSize_, bytes)) return AreaFault::NoMemory;
    const AreaFault fault =
        ReadFrameArea(file, movie.Payload(frame), movie.shape, area, buffer_, bufferSize_, samples_.get(), threads);
    if (fault == AreaFault::None)
        view_ = {samples_.get(), area.width, area.height, uint64_t{area.width} * BytesPerSample(movie.shape.depth),
                 movie.shape.depth};
    return fault;
}
