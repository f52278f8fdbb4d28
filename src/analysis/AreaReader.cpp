/*
 * Fetches one rectangle of a frame: the frame's place and coding come from the movie's index, and
 * the samples land in a buffer that the view then points into.
 */
#include "analysis/AreaReader.h"

#include <algorithm>

#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"

FramePayload PayloadOf(const QmvMovie& movie, uint32_t frame) {
    // The index is not checked here; Read does so before calling.
    return {movie.FrameIndex.Offsets[frame], movie.FrameIndex.Sizes[frame], movie.Codec,
            movie.Codec == CodecKind::Raw ? 0 : DecoderFormatFor(movie.Codec)};
}

FrameFault AreaReader::Read(MovieFile& file, const QmvMovie& movie, uint32_t frame, const FrameRect& area,
                            int threads) {
    // Emptied first, so that after a fault no view is left pointing to samples that were
    // overwritten or released.
    view_ = RawView{};
    if (frame >= movie.FrameCount()) return FrameFaultKind::NoSuchFrame;
    const uint64_t bytes = area.Pixels() * BytesPerSample(movie.MovieHeader.Depth);
    if (!GrowBuffer(samples_, samplesSize_, bytes)) return FrameFault::NoMemory(bytes);
    const FrameFault fault = ReadFrameArea(file, PayloadOf(movie, frame), movie.Shape(), area, buffer_, bufferSize_,
                                           samples_.get(), threads);
    if (!fault)
        view_ = {samples_.get(), area.width, area.height, uint64_t{area.width} * BytesPerSample(movie.MovieHeader.Depth),
                 movie.MovieHeader.Depth};
    return fault;
}
