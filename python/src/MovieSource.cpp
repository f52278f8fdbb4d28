#include "MovieSource.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "movie/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"
#include "movie/RegionReader.h"
#include "movie/UserMessage.h"

namespace {

// The loader fills one set of records for the whole process and speaks
// through one message sink: one load at a time, and each movie copies what
// it needs out of them before the next load.
std::mutex g_loading;
std::vector<std::string>* g_messages = nullptr;  // the current load's, under g_loading

void CollectMessage(const char* text) {
    if (g_messages) g_messages->emplace_back(text);
}

std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::unique_ptr<MovieSource> OpenMovieSource(const std::string& path, std::string& message) {
    std::vector<std::string> messages;
    auto movie = std::make_unique<MovieSource>();
    movie->path = path;
    uint32_t frames = 0;
    {
        std::lock_guard<std::mutex> lock(g_loading);
        g_messages = &messages;
        const MessageSink previous = SetMessageSink(CollectMessage);
        ShotNumber = 0;
        frames = LoadMovie(path.c_str());
        SetMessageSink(previous);
        g_messages = nullptr;
        movie->header = MovieHeader;
        if (frames > 0) {
            movie->frameBytes = FrameBytes;
            movie->times.assign(FrameIndex.Times.get(), FrameIndex.Times.get() + frames);
            movie->offsets.assign(FrameIndex.Offsets.get(), FrameIndex.Offsets.get() + frames);
            movie->sizes.assign(FrameIndex.Sizes.get(), FrameIndex.Sizes.get() + frames);
        }
    }
    if (frames == 0) {
        message = messages.empty() ? Format("Can't read '%s': it holds no frames", path.c_str()) : messages.front();
        return nullptr;
    }
    ClassifyCodec(movie->header.Codec, movie->codec);
    if (movie->codec != CodecKind::Raw) movie->decoderFormat = DecoderFormatFor(movie->codec);
    movie->notes = std::move(messages);
    return movie;
}

namespace {

// The text of a frame that cannot be read: "Can't read frame 3 of (PATH):
// its data lies beyond the end of the file".
bool Refuse(std::string& reason, uint32_t index, const std::string& path, AreaFault fault) {
    reason = Format("Can't read frame %u of (%s): %s", index, path.c_str(), AreaFaultText(fault));
    return false;
}

FramePayload PayloadOf(const MovieSource& movie, uint32_t index) {
    return {movie.offsets[index], movie.sizes[index], movie.codec, movie.decoderFormat};
}

}  // namespace

bool ReadSourceFrames(const MovieSource& movie, const uint32_t* indices, size_t count, uint8_t* dest,
                      std::string& reason) {
    if (count == 0) return true;
    MovieFile file;
    if (!file.Open(movie.path.c_str(), true)) {
        reason = Format("Can't open file (%s)", movie.path.c_str());
        return false;
    }
    const int64_t fileSize = file.Size();
    const QmvHeader& h = movie.header;
    const FrameShape shape{h.Width, h.Height, h.Depth};
    const int threads = ViewerDecoderThreads(h.Width, h.Height);
    // One payload buffer per thread, grown and kept as the viewer's readers
    // keep theirs.
    thread_local std::unique_ptr<uint8_t[]> payload;
    thread_local uint32_t payloadSize = 0;

    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = indices[i];
        uint8_t* raw = dest + uint64_t{movie.frameBytes} * i;
        if (index >= movie.Frames()) return Refuse(reason, index, movie.path, AreaFault::Missing);
        const FramePayload where = PayloadOf(movie, index);
        // The whole payload must still be there, as when the movie was
        // loaded.
        if (!LiesWithinFile(where.offset, where.size, fileSize))
            return Refuse(reason, index, movie.path, AreaFault::Missing);
        if (movie.codec == CodecKind::Raw) {
            // A shorter payload cannot fill a frame; bytes after a frame's
            // worth are not pixels of this one. Read straight into `dest`.
            if (where.size < movie.frameBytes) return Refuse(reason, index, movie.path, AreaFault::Short);
            if (file.ReadAt(where.offset, raw, movie.frameBytes) != movie.frameBytes)
                return Refuse(reason, index, movie.path, AreaFault::ReadFailed);
            continue;
        }
        if (!GrowBuffer(payload, payloadSize, where.size))
            return Refuse(reason, index, movie.path, AreaFault::NoMemory);
        if (file.ReadAt(where.offset, payload.get(), where.size) != where.size)
            return Refuse(reason, index, movie.path, AreaFault::ReadFailed);
        if (!DecodeJpeg2000Frame(movie.decoderFormat, payload.get(), where.size, shape, raw, threads))
            return Refuse(reason, index, movie.path, AreaFault::Undecodable);
    }
    return true;
}

bool SourceAreaReader::Read(uint32_t index, const FrameRect& area, uint8_t* dest, std::string& reason) {
    if (!file_.IsOpen() && !file_.Open(movie_.path.c_str(), true)) {
        reason = Format("Can't open file (%s)", movie_.path.c_str());
        return false;
    }
    if (index >= movie_.Frames()) return Refuse(reason, index, movie_.path, AreaFault::Missing);
    const QmvHeader& h = movie_.header;
    const AreaFault fault = ReadFrameArea(file_, PayloadOf(movie_, index), FrameShape{h.Width, h.Height, h.Depth},
                                          area, buffer_, bufferSize_, dest, 1);
    return fault == AreaFault::None || Refuse(reason, index, movie_.path, fault);
}
