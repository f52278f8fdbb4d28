#include "movie/RegionReader.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/QmvMovie.h"

namespace {

// The rows of a raw area come from the file in one read while the bytes
// between them cost little: up to this many bytes, or four times the area's
// own. Beyond it each row is read on its own.
constexpr uint64_t kOneReadBytes = 256 * 1024;

FrameFault Unreadable() {
    return FrameFaultKind::FileUnreadable;
}

FrameFault ReadRawArea(MovieFile& file, const FramePayload& payload, const FrameShape& shape, const FrameRect& area,
                       std::unique_ptr<uint8_t[]>& buffer, uint32_t& bufferSize, uint8_t* dest) {
    const uint32_t sample = BytesPerSample(shape.depth);
    const uint64_t rowBytes = uint64_t{shape.width} * sample;
    // A payload shorter than a frame cannot hold it (as for a whole frame).
    if (payload.size < rowBytes * shape.height)
        return FrameFault::ShortRecord(payload.size, rowBytes * shape.height);
    const uint32_t areaRow = area.width * sample;
    const uint64_t start = payload.offset + area.y * rowBytes + uint64_t{area.x} * sample;
    const uint64_t span = (area.height - 1) * rowBytes + areaRow;
    if (area.x == 0 && area.width == shape.width)
        return file.ReadAt(start, dest, static_cast<uint32_t>(span)) == static_cast<int64_t>(span)
                   ? FrameFault()
                   : Unreadable();
    if (span <= kOneReadBytes || span <= 4 * area.Pixels() * sample) {
        if (!GrowBuffer(buffer, bufferSize, static_cast<uint32_t>(span)))
            return FrameFault::NoMemory(span);
        if (file.ReadAt(start, buffer.get(), static_cast<uint32_t>(span)) != static_cast<int64_t>(span))
            return Unreadable();
        for (uint32_t r = 0; r < area.height; ++r)
            std::memcpy(dest + uint64_t{r} * areaRow, buffer.get() + r * rowBytes, areaRow);
        return {};
    }
    for (uint32_t r = 0; r < area.height; ++r)
        if (file.ReadAt(start + r * rowBytes, dest + uint64_t{r} * areaRow, areaRow) != areaRow)
            return Unreadable();
    return {};
}

}  // namespace

FrameFault ReadFrameArea(MovieFile& file, const FramePayload& payload, const FrameShape& shape, const FrameRect& area,
                         std::unique_ptr<uint8_t[]>& buffer, uint32_t& bufferSize, uint8_t* dest, int threads) {
    if (area.Empty() || area.x >= shape.width || area.y >= shape.height || area.width > shape.width - area.x ||
        area.height > shape.height - area.y)
        return FrameFaultKind::OutsideFrame;
    // The whole payload must be there, as when the movie was loaded.
    if (!LiesWithinFile(payload.offset, payload.size, file.Size()))
        return FrameFaultKind::FileCutShort;
    if (payload.kind == CodecKind::Raw)
        return ReadRawArea(file, payload, shape, area, buffer, bufferSize, dest);
    if (!GrowBuffer(buffer, bufferSize, payload.size))
        return FrameFault::NoMemory(payload.size);
    if (file.ReadAt(payload.offset, buffer.get(), payload.size) != payload.size) return Unreadable();
    std::string finding;
    if (DecodeJpeg2000Area(payload.decoderFormat, buffer.get(), payload.size, shape, area, dest, threads, &finding))
        return {};
    return FrameFault::Undecodable(std::move(finding));
}
