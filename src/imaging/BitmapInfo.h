// Descriptions of the two display images, laid out exactly as a Win32
// BITMAPINFO (a 40-byte BITMAPINFOHEADER and 256 colour entries), so the
// Windows side hands them to GDI as they are and the BMP writer writes them
// as held.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows stored bottom row first
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct BitmapInfo {
    BitmapInfoHeader header;
    uint8_t colours[256 * 4];  // blue, green, red, 0 per entry: the colour map
};
#pragma pack(pop)

static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(sizeof(BitmapInfo) == 40 + 1024);

// Bytes per row of the 8-bit and the 24-bit display image: padded to 4.
inline uint32_t MappedStrideFor(uint32_t width) {
    return (width + 3u) & ~3u;
}
inline uint32_t RgbStrideFor(uint32_t width) {
    return (3u * width + 3u) & ~3u;
}

// The 8-bit (palette) and 24-bit (colour) image descriptions of the process.
extern BitmapInfo MappedInfo;
extern BitmapInfo RgbInfo;

// Clears both descriptions and sets their constant fields (header size,
// planes, bit counts).
void InitBitmapInfos();

// Sets width, height and image size of one description for frames of
// `width` x `height` pixels (its bit count kept).
void DescribeImage(BitmapInfo& info, uint32_t width, uint32_t height);
// Sets width, height and image size of both descriptions for a movie.
void SizeBitmapInfos(uint32_t width, uint32_t height);
