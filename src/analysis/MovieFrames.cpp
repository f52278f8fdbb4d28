/*
 * Copies a run of a movie's per-frame tables into a MovieFrames, and reads rectangles of its
 * frames through an AreaReader. The tables are cut to one common length and indexed from the first
 * frame copied. Read looks a frame up there, grows its sample buffer and shows a view of it only
 * when the read succeeded.
 */
#include "analysis/MovieFrames.h"

#include <algorithm>
#include <new>

#include "base/GrowBuffer.h"
#include "base/Session.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieLoader.h"

// The subtraction wraps for a frame before first, so Holds must be true. With first 100, frame 103
// is entry 3.
FramePayload MovieFrames::Payload(uint32_t frame) const {
    const uint32_t i = frame - first;
    return {offsets[i], sizes[i], codec, codec == CodecKind::Raw ? 0 : DecoderFormatFor(codec)};
}

bool CopyMovieFrames(const QmvMovie& movie, uint32_t first, uint32_t last, MovieFrames& out) {
    // The shortest table sets the count, so none of the slices below can run past its end.
    const uint32_t count =
        std::min<uint64_t>({movie.FrameCount(), movie.Offsets.size(), movie.Sizes.size(), movie.Times.size()});
    if (first >= count || last < first) return false;
    // With 10 frames, a request for 5 to 20 becomes 5 to 9.
    if (last >= count) last = count - 1;
    try {
        out.path = movie.Path;
        out.shape = {movie.Header.Width, movie.Header.Height, movie.Header.Depth};
        out.codec = movie.Codec;
        out.first = first;
        out.offsets.assign(movie.Offsets.begin() + first, movie.Offsets.begin() + last + 1);
        out.sizes.assign(movie.Sizes.begin() + first, movie.Sizes.begin() + last + 1);
        out.times.assign(movie.Times.begin() + first, movie.Times.begin() + last + 1);
    } catch (const std::bad_alloc&) {
        // A failed assign may leave tables of unequal length, so the half-filled copy is emptied.
        out = MovieFrames{};
        return false;
    }
    return true;
}

bool CopyLoadedMovie(uint32_t first, uint32_t last, MovieFrames& out) {
    QmvMovie loaded;
    return FileLoaded && CopyLoadedQmvMovie(loaded) && CopyMovieFrames(loaded, first, last, out);
}

AreaFault AreaReader::Read(MovieFile& file, const MovieFrames& movie, uint32_t frame, const FrameRect& area,
                           int threads) {
    // Dropped first, so that a refused read cannot show the samples of the one before.
    view_ = RawView{};
    reason_.clear();
    if (!movie.Holds(frame)) {
        reason_ = kNoSuchFrame;
        return AreaFault::ReadFailed;
    }
    const uint64_t bytes = area.Pixels() * BytesPerSample(movie.shape.depth);
    if (!GrowBuffer(samples_, samplesSize_, bytes)) {
        reason_ = NoMemoryReason(bytes);
        return AreaFault::NoMemory;
    }
    const AreaFault fault = ReadFrameArea(file, movie.Payload(frame), movie.shape, area, buffer_, bufferSize_,
                                          samples_.get(), threads, &reason_);
    // Rows are packed without gaps: 10 pixels of 2 bytes make a stride of 20.
    if (fault == AreaFault::None)
        view_ = {samples_.get(), area.width, area.height, uint64_t{area.width} * BytesPerSample(movie.shape.depth),
                 movie.shape.depth};
    return fault;
}
