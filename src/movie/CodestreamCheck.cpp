#include "movie/CodestreamCheck.h"

namespace {

// Big-endian reads; the caller has checked the bounds.
uint32_t Be16(const uint8_t* p) {
    return uint32_t{p[0]} << 8 | p[1];
}
uint32_t Be32(const uint8_t* p) {
    return Be16(p) << 16 | Be16(p + 2);
}
uint64_t Be64(const uint8_t* p) {
    return uint64_t{Be32(p)} << 32 | Be32(p + 4);
}

constexpr uint32_t kStartOfCodestream = 0xFF4F;
constexpr uint32_t kSizeMarker = 0xFF51;
constexpr uint32_t kCodestreamBox = 0x6A703263;  // "jp2c"

// The SIZ segment after its marker: Lsiz, Rsiz, eight 32-bit sizes and
// offsets, Csiz, then three bytes per component.
constexpr size_t kSizFixedBytes = 38;
constexpr size_t kSizComponentBytes = 3;

// Where the code stream of a JP2 file starts and how long it is: the
// contents of the first top-level "jp2c" box. The last box may run to the
// end of the file (length 0); a box that claims more than the file holds,
// or less than its own header, ends the walk.
bool FindCodestreamBox(const uint8_t* data, size_t size, size_t& start, size_t& length) {
    size_t pos = 0;
    while (size - pos >= 8) {
        const uint32_t small = Be32(data + pos);
        const uint32_t type = Be32(data + pos + 4);
        uint64_t boxLength;
        size_t header = 8;
        if (small == 1) {
            if (size - pos < 16) return false;
            boxLength = Be64(data + pos + 8);
            header = 16;
        } else if (small == 0) {
            boxLength = size - pos;
        } else {
            boxLength = small;
        }
        if (boxLength < header) return false;
        const size_t left = size - pos;
        if (type == kCodestreamBox) {
            // A code stream box cut short by the end of the payload still
            // shows its main header; the decoder finds out about the rest.
            start = pos + header;
            length = (boxLength < left ? static_cast<size_t>(boxLength) : left) - header;
            return true;
        }
        if (boxLength > left) return false;
        pos += static_cast<size_t>(boxLength);
    }
    return false;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

bool ReadSiz(const uint8_t* p, size_t size, CodestreamSize& out) {
    if (size < 4 || Be16(p) != kStartOfCodestream || Be16(p + 2) != kSizeMarker) return false;
    p += 4;
    size -= 4;
    if (size < kSizFixedBytes + kSizComponentBytes) return false;
    const uint32_t length = Be16(p);
    const uint32_t components = Be16(p + 36);
    if (components == 0 || length != kSizFixedBytes + kSizComponentBytes * components || length > size) return false;
    const uint64_t xsiz = Be32(p + 4), ysiz = Be32(p + 8);
    const uint64_t xo = Be32(p + 12), yo = Be32(p + 16);
    const uint64_t xt = Be32(p + 20), yt = Be32(p + 24);
    const uint64_t xto = Be32(p + 28), yto = Be32(p + 32);
    if (xsiz <= xo || ysiz <= yo || xt == 0 || yt == 0) return false;
    // The first tile must start at or before the image and reach into it.
    if (xto > xo || yto > yo || xto + xt <= xo || yto + yt <= yo) return false;
    out.width = static_cast<uint32_t>(xsiz - xo);
    out.height = static_cast<uint32_t>(ysiz - yo);
    out.tiles = CeilDiv(xsiz - xto, xt) * CeilDiv(ysiz - yto, yt);
    out.components = static_cast<uint16_t>(components);
    out.precision = static_cast<uint16_t>((p[38] & 0x7F) + 1);
    out.subsampleX = p[39];
    out.subsampleY = p[40];
    return true;
}

}  // namespace

bool ReadCodestreamSize(const uint8_t* data, size_t size, bool jp2File, CodestreamSize& out) {
    if (!data) return false;
    if (!jp2File) return ReadSiz(data, size, out);
    size_t start = 0, length = 0;
    return FindCodestreamBox(data, size, start, length) && ReadSiz(data + start, length, out);
}

std::string CodestreamMismatch(const CodestreamSize& siz, const FrameShape& shape) {
    using std::to_string;
    if (siz.components != 1)
        return "it has " + to_string(siz.components) + " colour components; only single-component frames are shown";
    if (siz.subsampleX != 1 || siz.subsampleY != 1) return "its samples are subsampled; only whole frames are shown";
    if (siz.width != shape.width || siz.height != shape.height)
        return "it is " + to_string(siz.width) + " x " + to_string(siz.height) + ", the movie's frames are " +
               to_string(shape.width) + " x " + to_string(shape.height);
    if (siz.precision != shape.depth)
        return "it has " + to_string(siz.precision) + "-bit samples, the movie's frames " + to_string(shape.depth) +
               "-bit ones";
    if (siz.tiles > kMaxCodestreamTiles)
        return "it is cut into " + to_string(siz.tiles) + " tiles; at most " + to_string(kMaxCodestreamTiles) +
               " are read";
    return {};
}

std::string CodestreamRefusal(const uint8_t* data, size_t size, bool jp2File, const FrameShape& shape) {
    CodestreamSize siz;
    if (!ReadCodestreamSize(data, size, jp2File, siz)) return kDamagedJpeg2000;
    return CodestreamMismatch(siz, shape);
}

bool CodestreamFitsFrame(const uint8_t* data, size_t size, bool jp2File, const FrameShape& shape) {
    return CodestreamRefusal(data, size, jp2File, shape).empty();
}
