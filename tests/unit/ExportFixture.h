// A small frame with every image the export writers read, for the native
// and the Windows tests, and the memory outputs they write into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/BitmapInfo.h"
#include "movie/MovieLoader.h"
#include "output/FrameWriter.h"
#include "output/Output.h"

namespace exportfixture {

// The images of one shown frame, owned here. Raw samples run through the
// depth's whole range (sample 0 is the largest value) and differ from row to
// row; the display images and the colour map hold patterns unlike each
// other, padding bytes included.
class FrameImages {
public:
    FrameImages(uint16_t width, uint16_t height, uint16_t depth, uint16_t colour = 0)
        : width_(width), height_(height), depth_(depth), colour_(colour) {
        const uint32_t largest = (1u << depth) - 1u;
        const uint32_t samples = uint32_t{width} * height;
        raw.resize(RawFrameBytes(width, height, depth));
        for (uint32_t i = 0; i < samples; ++i) {
            const uint32_t v = i == 0 ? largest : (i * 40503u + 11u) & largest;
            if (depth <= 8) {
                raw[i] = static_cast<uint8_t>(v);
            } else {
                raw[2 * i] = static_cast<uint8_t>(v);
                raw[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
        InitBitmapInfos();
        SizeBitmapInfos(width, height);
        mappedInfo = MappedInfo;
        rgbInfo = RgbInfo;
        for (int i = 0; i < 256; ++i) {
            uint8_t* entry = mappedInfo.colours + 4 * i;
            entry[0] = static_cast<uint8_t>(i);
            entry[1] = static_cast<uint8_t>(255 - i);
            entry[2] = static_cast<uint8_t>(i * 7);
            entry[3] = 0;
        }
        mapped.resize(mappedInfo.header.biSizeImage);
        for (size_t i = 0; i < mapped.size(); ++i) mapped[i] = static_cast<uint8_t>(i * 13 + 7);
        if (colour == 1 || colour == 2) {
            rgb.resize(rgbInfo.header.biSizeImage);
            for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 29 + 3);
        }
    }
    FrameImages(const FrameImages&) = delete;
    FrameImages& operator=(const FrameImages&) = delete;

    // The description the viewer would hand over; it points into this object.
    ShownFrame Shown(int32_t shot = 0, int32_t frame = 0) const {
        ShownFrame s;
        s.Raw = raw.data();
        s.Mapped = mapped.data();
        s.Rgb = rgb.empty() ? nullptr : rgb.data();
        s.MappedInfo = &mappedInfo;
        s.RgbInfo = &rgbInfo;
        s.Width = width_;
        s.Height = height_;
        s.Depth = depth_;
        s.Colour = colour_;
        s.FrameBytes = static_cast<uint32_t>(raw.size());
        s.Shot = shot;
        s.Frame = frame;
        return s;
    }

    std::vector<uint8_t> raw;     // top row first, little-endian above 8 bits
    std::vector<uint8_t> mapped;  // bottom row first, rows padded to 4
    std::vector<uint8_t> rgb;     // only for colour 1 or 2
    BitmapInfo mappedInfo{};
    BitmapInfo rgbInfo{};

private:
    uint16_t width_, height_, depth_, colour_;
};

// The file as the writer of `kind` produces it in memory.
inline std::vector<uint8_t> WrittenBytes(ExportKind kind, const ShownFrame& frame) {
    MemoryOutput out;
    if (!WriteExport(kind, frame, out)) return {};
    return out.bytes;
}

// A memory output that takes `limit` bytes and refuses the write that would
// pass it, keeping the part that still fitted, as a disk that fills up.
class FailingOutput : public MemoryOutput {
public:
    explicit FailingOutput(size_t limit) : limit_(limit) {}
    bool Write(const void* data, size_t count) override {
        const size_t room = limit_ - std::min(limit_, bytes.size());
        if (count <= room) return MemoryOutput::Write(data, count);
        MemoryOutput::Write(data, room);
        return false;
    }

private:
    size_t limit_;
};

}  // namespace exportfixture
