#include "MovieSource.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "movie/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"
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

bool ReadSourceFrames(const MovieSource& movie, const uint32_t* indices, size_t count, uint8_t* dest,
                      std::string& reason) {
    if (count == 0) return true;
    const char* path = movie.path.c_str();
    MovieFile file;
    if (!file.Open(path, true)) {
        reason = Format("Can't open file (%s)", path);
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
        if (index >= movie.Frames()) {
            reason = Format("Can't read frame %u of (%s): the movie has %u frames", index, path, movie.Frames());
            return false;
        }
        const uint64_t offset = movie.offsets[index];
        const uint32_t size = movie.sizes[index];
        // The whole payload must still be there, as when the movie was
        // loaded.
        if (!LiesWithinFile(offset, size, fileSize)) {
            reason = Format("Can't read frame %u of (%s): it is cut off by the end of the file", index, path);
            return false;
        }
        if (movie.codec == CodecKind::Raw) {
            // A shorter payload cannot fill a frame; bytes after a frame's
            // worth are not pixels of this one.
            if (size < movie.frameBytes) {
                reason = Format("Can't read frame %u of (%s): it holds %u bytes, a frame takes %u", index, path, size,
                                movie.frameBytes);
                return false;
            }
            if (file.ReadAt(offset, raw, movie.frameBytes) != movie.frameBytes) {
                reason = Format("Can't read frame %u of (%s)", index, path);
                return false;
            }
            continue;
        }
        if (!GrowBuffer(payload, payloadSize, size)) {
            reason = Format("Can't read frame %u of (%s): no memory for its %u bytes", index, path, size);
            return false;
        }
        if (file.ReadAt(offset, payload.get(), size) != size) {
            reason = Format("Can't read frame %u of (%s)", index, path);
            return false;
        }
        if (!DecodeJpeg2000Frame(movie.decoderFormat, payload.get(), size, shape, raw, threads)) {
            reason = Format("Can't decode frame %u of (%s)", index, path);
            return false;
        }
    }
    return true;
}
