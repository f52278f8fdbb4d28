/*
 * Opens a movie into a MovieSource and reads its samples either as whole frames or as one
 * rectangle of a frame. Both reads take the frame index and codec that OpenMovieSource filled in,
 * and leave the source unchanged. The rectangle reader turns to the whole-frame read only to word
 * a failure. A refused movie or frame comes back as null or false with a text.
 */
#include "MovieSource.h"

#include <new>
#include <string>

#include "movie/Jpeg2000Decoder.h"
#include "movie/RegionReader.h"

namespace {

// The text of a frame that cannot be read: "Can't read frame 3 of (PATH):
// REASON".
bool Refuse(std::string& reason, uint32_t index, const std::string& path, const char* why) {
    reason = "Can't read frame " + std::to_string(index) + " of (" + path + "): " + why;
    return false;
}

}  // namespace

std::unique_ptr<MovieSource> OpenMovieSource(const std::string& path, std::string& message, bool& unopened) {
    auto source = std::make_unique<MovieSource>();
    std::string said;
    QmvOpenStage stage;
    unopened = false;
    if (!OpenQmvMovie(path.c_str(), source->movie, said, stage)) {
        message = said.empty() ? "Can't read '" + path + "': it holds no frames" : said;
        unopened = stage == QmvOpenStage::NotOpened;
        return nullptr;
    }
    if (!said.empty()) source->notes.push_back(said);
    // Stays 0 for a raw movie, whose payloads need no decoder.
    if (source->movie.Codec != CodecKind::Raw) source->decoderFormat = DecoderFormatFor(source->movie.Codec);
    return source;
}

bool ReadSourceFrames(const MovieSource& source, const uint32_t* indices, size_t count, uint8_t* dest,
                      std::string& reason) {
    const QmvMovie& movie = source.movie;
    const int threads = ViewerDecoderThreads(movie.MovieHeader.Width, movie.MovieHeader.Height);
    // One payload buffer per thread, grown and kept as the viewer's readers
    // keep theirs.
    thread_local std::unique_ptr<uint8_t[]> payload;
    // Describes the buffer above, so the two must stay together; both outlast the call and serve
    // the thread's next movie too.
    thread_local uint32_t payloadSize = 0;
    for (size_t i = 0; i < count; ++i) {
        FrameFault fault;
        // The place in dest follows i, not the frame number: for indices {7, 2}, frame 7 lands at
        // byte 0 and frame 2 at FrameBytes.
        if (!ReadQmvFrame(movie, indices[i], dest + uint64_t{movie.FrameBytes} * i, payload, payloadSize, &fault,
                          threads))
            return Refuse(reason, indices[i], movie.Path, fault.Reason.c_str());
    }
    return true;
}

bool SourceAreaReader::Read(uint32_t index, const FrameRect& area, uint8_t* dest, std::string& reason) {
    const QmvMovie& movie = source_.movie;
    if (!file_.IsOpen() && !file_.Open(movie.Path.c_str(), true)) {
        reason = "Can't open file (" + movie.Path + ")";
        return false;
    }
    // Must come before the lookups in Offsets and Sizes, which index by frame number.
    if (index >= movie.FrameCount()) return Refuse(reason, index, movie.Path, "the movie has no such frame");
    const FramePayload where{movie.FrameIndex.Offsets[index], movie.FrameIndex.Sizes[index], movie.Codec, source_.decoderFormat};
    const AreaFault fault = ReadFrameArea(file_, where, movie.Shape(), area, buffer_, bufferSize_, dest, 1);
    if (fault == AreaFault::None) return true;
    // A frame that fails says why in the same words whichever way it is
    // read: the whole frame's read gives the reason.
    std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[movie.FrameBytes]);
    // On failure the reason is already written. If the buffer could not be allocated, or the whole
    // frame reads well, the rectangle's own fault is reported below.
    if (whole && !ReadSourceFrames(source_, &index, 1, whole.get(), reason)) return false;
    return Refuse(reason, index, movie.Path, AreaFaultText(fault));
}
