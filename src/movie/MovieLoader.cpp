#include "movie/MovieLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "movie/MovieFile.h"
#include "movie/UserMessage.h"
#include "shell/Settings.h"

QmvHeader MovieHeader;
FrameIndexArrays FrameIndex;
uint32_t FrameBytes = 0;
double MinInterval = kNoInterval;
int32_t ShotNumber = 0;

namespace {

// Makes room for `count` entries in each array. Keeps the arrays when they
// are large enough; otherwise replaces all three, and leaves Capacity 0 when
// any allocation fails.
bool ReserveFrameIndex(uint32_t count) {
    if (count <= FrameIndex.Capacity) return true;
    FrameIndex.Offsets.reset();
    FrameIndex.Sizes.reset();
    FrameIndex.Times.reset();
    FrameIndex.Capacity = 0;
    FrameIndex.Offsets.reset(new (std::nothrow) uint64_t[count]);
    FrameIndex.Sizes.reset(new (std::nothrow) uint32_t[count]);
    FrameIndex.Times.reset(new (std::nothrow) double[count]);
    if (!FrameIndex.Offsets || !FrameIndex.Sizes || !FrameIndex.Times) {
        FrameIndex.Offsets.reset();
        FrameIndex.Sizes.reset();
        FrameIndex.Times.reset();
        return false;
    }
    FrameIndex.Capacity = count;
    return true;
}

bool DepthIsValid(uint16_t depth) {
    return depth >= 1 && depth <= 16;
}

// Record `i`, which claims `claimed` bytes where only `left` remain, runs
// past the end of the file: the movie ends before it. Whether the file was
// cut short or the record's size is damaged cannot be told apart.
void ReportCutOffRecord(uint32_t i, const char* path, uint32_t claimed, uint64_t left) {
    char count[32];
    if (i == 0)
        std::snprintf(count, sizeof count, "no frame");
    else if (i == 1)
        std::snprintf(count, sizeof count, "1 frame");
    else
        std::snprintf(count, sizeof count, "%u frames", i);
    ReportMessage(
        "Can't read record %d of (%s): it claims %u bytes and only %llu remain (the file is cut off or the record is "
        "damaged); %s can be shown",
        static_cast<int>(i), path, claimed, static_cast<unsigned long long>(left), count);
}

// The end of every load that reached the record walk.
void FinishLoad() {
    ShotNumber = MovieHeader.Shot;
    if (DepthIsValid(MovieHeader.Depth)) RescaleIntensityLimits(MovieHeader.Depth, ViewerSettings);
}

}  // namespace

uint32_t LoadMovie(const char* path) {
    MovieFile file;
    if (!file.Open(path)) {
        ReportMessage("Can't open file (%s)", path);
        return 0;
    }

    std::memset(&MovieHeader, 0, sizeof MovieHeader);
    auto* header = reinterpret_cast<unsigned char*>(&MovieHeader);
    if (file.ReadAt(0, header, kQmvIdBytes) != kQmvIdBytes) {
        ReportMessage("Can't read file id of '%s'", path);
        return 0;
    }
    if (std::memcmp(MovieHeader.FileId, "QMV", 3) != 0) {
        ReportMessage("'%s' is not an QMV file", path);
        return 0;
    }

    // The header record keeps the first 286 bytes; a longer header's tail is
    // skipped, but the file must still hold all of it.
    const uint32_t headerSize = MovieHeader.HeaderSize;
    const uint32_t rest = std::min(headerSize, kQmvHeaderBytes) - std::min(headerSize, kQmvIdBytes);
    const int64_t fileSize = file.Size();
    if (headerSize < kQmvIdBytes || file.ReadAt(kQmvIdBytes, header + kQmvIdBytes, rest) != rest ||
        (fileSize >= 0 && static_cast<uint64_t>(fileSize) < headerSize)) {
        ReportMessage("Can't read file header of '%s'", path);
        return 0;
    }

    CodecKind kind;
    if (!ClassifyCodec(MovieHeader.Codec, kind)) {
        ReportMessage("Can't read QMV file with (%.8s) codec", MovieHeader.Codec);
        return 0;
    }

    const uint32_t declared = MovieHeader.NumFrames;
    if (declared == 0) {
        FinishLoad();
        return 0;
    }
    if (!DepthIsValid(MovieHeader.Depth)) {
        ReportMessage("Can't read '%s': pixel depth %u is not 1 to 16", path, unsigned{MovieHeader.Depth});
        return 0;
    }
    const uint64_t frameBytes = RawFrameBytes(MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth);
    if (!FrameGeometryFits(MovieHeader.Width, MovieHeader.Height)) {
        ReportMessage("Can't read '%s': frames of %u x %u pixels cannot be shown", path, unsigned{MovieHeader.Width},
                      unsigned{MovieHeader.Height});
        return 0;
    }

    // Every record takes at least its 12-byte header, so the file cannot
    // hold more records than this, whatever the header claims.
    uint64_t fits = declared;
    if (fileSize >= 0) fits = (static_cast<uint64_t>(fileSize) - headerSize) / kQmvRecordHeaderBytes;
    const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(declared, fits));
    if (capacity > 0 && !ReserveFrameIndex(capacity)) {
        ReportMessage("Can't allocate the index of %u frames of '%s'", capacity, path);
        return 0;
    }

    MinInterval = kNoInterval;
    FrameBytes = static_cast<uint32_t>(frameBytes);

    uint64_t position = headerSize;
    uint32_t i = 0;
    for (; i < declared; ++i) {
        QmvRecordHeader record;
        int64_t got = 0;
        if (i < capacity) {
            got = file.ReadAt(position, &record, sizeof record);
            if (got < 0) {
                ReportMessage("Can't move file (%s) pointer to %u", path, static_cast<uint32_t>(position));
                break;
            }
        }
        // A record shorter than its own header is as broken as a missing one.
        if (got != sizeof record || record.RecordSize < kQmvRecordHeaderBytes) {
            ReportMessage("Can't read record %d header of (%s)", static_cast<int>(i), path);
            break;
        }
        // A payload that the end of the file cuts off can never be read.
        if (fileSize >= 0 &&
            !LiesWithinFile(position + kQmvRecordHeaderBytes, record.RecordSize - kQmvRecordHeaderBytes, fileSize)) {
            ReportCutOffRecord(i, path, record.RecordSize, static_cast<uint64_t>(fileSize) - position);
            break;
        }
        FrameIndex.Times[i] = record.Time;
        if (i > 0) {
            const double d = FrameIndex.Times[i] - FrameIndex.Times[i - 1];
            if (d < MinInterval || std::isnan(d)) MinInterval = d;
        }
        FrameIndex.Offsets[i] = position + kQmvRecordHeaderBytes;
        FrameIndex.Sizes[i] = record.RecordSize - kQmvRecordHeaderBytes;
        position += record.RecordSize;
    }
    MovieHeader.NumFrames = i;
    file.Close();
    FinishLoad();
    return i;
}
