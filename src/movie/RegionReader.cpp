#include "movie/RegionReader.h"

#include <cstring>

#include "base/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/QmvMovie.h"

namespace {

// The rows of a raw area come from the file in one read while the bytes
// between them cost little: up to this many bytes, or four times the area's
// own. Beyond it each row is read on its own.
constexpr uint64_t kOneReadBytes = 256 * 1024;

AreaFault ReadRawArea(MovieFile& file, const FramePayload& payload, const FrameShape& shape, const FrameRect& area,
                      std::unique_ptr<uint8_t[]>& buffer, uint32_t& bufferSize, uint8_t* dest) {
    const uint32_t sample = BytesPerSample(shape.depth);
    const uint64_t rowBytes = uint64_t{shape.width} * sample;
    // A payload shorter than a frame cannot hold it (as for a whole frame).
    if (payload.size < rowBytes * shape.height) return AreaFault::Short;
    const uint32_t areaRow = area.width * sample;
    const uint64_t start = payload.offset + area.y * rowBytes + uint64_t{area.x} * sample;
    const uint64_t span = (area.height - 1) * rowBytes + areaRow;
    if (area.x == 0 && area.width == shape.width)
        return file.ReadAt(start, dest, static_cast<uint32_t>(span)) == static_cast<int64_t>(span)
                   ? AreaFault::None
                   : AreaFault::ReadFailed;
    if (span <= kOneReadBytes || span <= 4 * area.Pixels() * sample) {
        if (!GrowBuffer(buffer, bufferSize, static_cast<uint32_t>(span))) return AreaFault::NoMemory;
        if (file.ReadAt(start, buffer.get(), static_cast<uint32_t>(span)) != static_cast<int64_t>(span))
            return AreaFault::ReadFailed;
        for (uint32_t r = 0; r < area.height; ++r)
            std::memcpy(dest + uint64_t{r} * areaRow, buffer.get() + r * rowBytes, areaRow);
        return AreaFault::None;
    }
    for (uint32_t r = 0; r < area.height; ++r)
        if (file.ReadAt(start + r * rowBytes, dest + uint64_t{r} * areaRow, areaRow) != areaRow)
            return AreaFault::ReadFailed;
    return AreaFault::None;
}

}  // namespace

const char* AreaFaultText(AreaFault fault) {
    switch (fault) {
        case AreaFault::None:
            return "";
        case AreaFault::Missing:
            return "its data lies beyond the end of the file";
        case AreaFault::Short:
            return "its data is shorter than a frame";
        case AreaFault::ReadFailed:
            return "the file could not be read";
        case AreaFault::Undecodable:
            return "its JPEG-2000 data could not be decoded";
        case AreaFault::NoMemory:
            return "there is no memory for its data";
        case AreaFault::Unopened:
            return "the movie file could not be opened";
    }
    return "";
}

AreaFault ReadFrameArea(MovieFile& file, const FramePayload& payload, const FrameShape& shape, const FrameRect& area,
                        std::unique_ptr<uint8_t[]>& buffer, uint32_t& bufferSize, uint8_t* dest, int threads) {
    if (area.Empty() || area.x >= shape.width || area.y >= shape.height || area.width > shape.width - area.x ||
        area.height > shape.height - area.y)
        return AreaFault::ReadFailed;
    // The whole payload must be there, as when the movie was loaded.
    if (!LiesWithinFile(payload.offset, payload.size, file.Size())) return AreaFault::Missing;
    if (payload.kind == CodecKind::Raw) return ReadRawArea(file, payload, shape, area, buffer, bufferSize, dest);
    if (!GrowBuffer(buffer, bufferSize, payload.size)) return AreaFault::NoMemory;
    if (file.ReadAt(payload.offset, buffer.get(), payload.size) != payload.size) return AreaFault::ReadFailed;
    return DecodeJpeg2000Area(payload.decoderFormat, buffer.get(), payload.size, shape, area, dest, threads)
               ? AreaFault::None
               : AreaFault::Undecodable;
}
