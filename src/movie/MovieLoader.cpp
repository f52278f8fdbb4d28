#include "movie/MovieLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Settings.h"
#include "base/UserMessage.h"
#include "movie/MovieFile.h"

namespace {

// A message formatted as the message sink gets it (printf rules, at most
// 1023 bytes).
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

bool DepthIsValid(uint16_t depth) {
    return depth >= 1 && depth <= 16;
}

// Record `i`, which claims `claimed` bytes where only `left` remain, runs
// past the end of the file: the movie ends before it. Whether the file was
// cut short or the record's size is damaged cannot be told apart.
std::string CutOffRecordText(uint32_t i, const char* path, uint32_t claimed, uint64_t left) {
    char count[32];
    if (i == 0)
        std::snprintf(count, sizeof count, "no frame");
    else if (i == 1)
        std::snprintf(count, sizeof count, "1 frame");
    else
        std::snprintf(count, sizeof count, "%u frames", i);
    return Format(
        "Can't read record %d of (%s): it claims %u bytes and only %llu remain (the file is cut off or the record is "
        "damaged); %s can be shown",
        static_cast<int>(i), path, claimed, static_cast<unsigned long long>(left), count);
}

// Makes room for `count` index entries of `movie`; false when there is none.
bool ReserveIndex(QmvMovie& movie, uint32_t count) {
    try {
        movie.FrameIndex.Offsets.reserve(count);
        movie.FrameIndex.Sizes.reserve(count);
        movie.FrameIndex.Times.reserve(count);
        return true;
    } catch (const std::bad_alloc&) {
        movie.FrameIndex.Offsets = {};
        movie.FrameIndex.Sizes = {};
        movie.FrameIndex.Times = {};
        return false;
    }
}

}  // namespace

bool OpenQmvMovie(const char* path, QmvMovie& movie, std::string& message) {
    QmvOpenStage stage;
    return OpenQmvMovie(path, movie, message, stage);
}

bool OpenQmvMovie(const char* path, QmvMovie& movie, std::string& message, QmvOpenStage& stage) {
    movie = QmvMovie{};
    movie.Path = path;
    message.clear();
    stage = QmvOpenStage::NotOpened;
    MovieFile file;
    if (!file.Open(path)) {
        message = Format("Can't open file (%s)", path);
        return false;
    }
    stage = QmvOpenStage::HeaderRead;

    QmvHeader& h = movie.MovieHeader;
    std::memset(&h, 0, sizeof h);
    auto* header = reinterpret_cast<unsigned char*>(&h);
    if (file.ReadAt(0, header, kQmvIdBytes) != kQmvIdBytes) {
        message = Format("Can't read file id of '%s'", path);
        return false;
    }
    if (std::memcmp(h.FileId, "QMV", 3) != 0) {
        message = Format("'%s' is not an QMV file", path);
        return false;
    }

    // The header record keeps the first 286 bytes; a longer header's tail is
    // skipped, but the file must still hold all of it.
    const uint32_t headerSize = h.HeaderSize;
    const uint32_t rest = std::min(headerSize, kQmvHeaderBytes) - std::min(headerSize, kQmvIdBytes);
    const int64_t fileSize = file.Size();
    if (headerSize < kQmvIdBytes || file.ReadAt(kQmvIdBytes, header + kQmvIdBytes, rest) != rest ||
        (fileSize >= 0 && static_cast<uint64_t>(fileSize) < headerSize)) {
        message = Format("Can't read file header of '%s'", path);
        return false;
    }

    if (!ClassifyCodec(h.Codec, movie.Codec)) {
        message = Format("Can't read QMV file with (%.8s) codec", h.Codec);
        return false;
    }

    const uint32_t declared = h.NumFrames;
    if (declared == 0) {
        stage = QmvOpenStage::NoFrames;
        movie.ShotNumber = h.Shot;
        return false;
    }
    if (!DepthIsValid(h.Depth)) {
        message = Format("Can't read '%s': pixel depth %u is not 1 to 16", path, unsigned{h.Depth});
        return false;
    }
    const uint64_t frameBytes = RawFrameBytes(h.Width, h.Height, h.Depth);
    if (!FrameGeometryFits(h.Width, h.Height)) {
        message = Format("Can't read '%s': frames of %u x %u pixels cannot be shown", path, unsigned{h.Width},
                         unsigned{h.Height});
        return false;
    }

    // Every record takes at least its 12-byte header, so the file cannot
    // hold more records than this, whatever the header claims.
    uint64_t fits = declared;
    if (fileSize >= 0) fits = (static_cast<uint64_t>(fileSize) - headerSize) / kQmvRecordHeaderBytes;
    const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(declared, fits));
    if (capacity > 0 && !ReserveIndex(movie, capacity)) {
        stage = QmvOpenStage::IndexNotAllocated;
        message = Format("Can't allocate the index of %u frames of '%s'", capacity, path);
        return false;
    }

    movie.MinInterval = kNoInterval;
    movie.FrameBytes = static_cast<uint32_t>(frameBytes);

    uint64_t position = headerSize;
    uint32_t i = 0;
    for (; i < declared; ++i) {
        QmvRecordHeader record;
        int64_t got = 0;
        if (i < capacity) {
            got = file.ReadAt(position, &record, sizeof record);
            if (got < 0) {
                message = Format("Can't move file (%s) pointer to %u", path, static_cast<uint32_t>(position));
                break;
            }
        }
        // A record shorter than its own header is as broken as a missing one.
        if (got != sizeof record || record.RecordSize < kQmvRecordHeaderBytes) {
            message = Format("Can't read record %d header of (%s)", static_cast<int>(i), path);
            break;
        }
        // A payload that the end of the file cuts off can never be read.
        if (fileSize >= 0 &&
            !LiesWithinFile(position + kQmvRecordHeaderBytes, record.RecordSize - kQmvRecordHeaderBytes, fileSize)) {
            message = CutOffRecordText(i, path, record.RecordSize, static_cast<uint64_t>(fileSize) - position);
            break;
        }
        const double time = record.Time;  // the record is packed: copied out, not bound
        movie.FrameIndex.Times.push_back(time);
        if (i > 0) {
            const double d = movie.FrameIndex.Times[i] - movie.FrameIndex.Times[i - 1];
            if (d < movie.MinInterval || std::isnan(d)) movie.MinInterval = d;
        }
        movie.FrameIndex.Offsets.push_back(position + kQmvRecordHeaderBytes);
        movie.FrameIndex.Sizes.push_back(record.RecordSize - kQmvRecordHeaderBytes);
        position += record.RecordSize;
    }
    h.NumFrames = i;
    movie.ShotNumber = h.Shot;
    stage = QmvOpenStage::Indexed;
    return i > 0;
}

SharedMovie LoadMovie(const char* path) {
    std::shared_ptr<QmvMovie> movie;
    try {
        movie = std::make_shared<QmvMovie>();
    } catch (const std::bad_alloc&) {
        ReportMessage("Can't open file (%s)", path);
        return nullptr;
    }
    std::string message;
    QmvOpenStage stage;
    OpenQmvMovie(path, *movie, message, stage);
    if (stage == QmvOpenStage::Indexed || stage == QmvOpenStage::NoFrames) {
        if (DepthIsValid(movie->MovieHeader.Depth)) RescaleIntensityLimits(movie->MovieHeader.Depth, ViewerSettings);
    }
    if (!message.empty()) ReportMessage("%s", message.c_str());
    if (stage == QmvOpenStage::NotOpened) return nullptr;
    return movie;
}
