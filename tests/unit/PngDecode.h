// Reading a PNG file back with libpng, for the export tests.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngdecode {

using Bytes = std::vector<uint8_t>;

// What libpng reads back from a PNG file, and the chunk types in file order.
struct DecodedPng {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1, interlace = -1;
    bool hasSbit = false;
    int sbitGrey = 0;
    std::vector<std::vector<uint32_t>> rows;  // samples, top row first
    std::vector<std::string> chunks;
};

struct MemoryReader {
    const Bytes* bytes;
    size_t at;
};

inline void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (r->at + length > r->bytes->size()) png_error(png, "read past the end");
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
}

[[noreturn]] inline void ReadError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Runs libpng's reader; its errors long-jump back here, so this frame holds
// no object with a destructor.
inline bool ReadPngImage(png_structp png, png_infop info, MemoryReader* reader) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, reader, ReadFromMemory);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

inline bool DecodePng(const Bytes& file, DecodedPng& out) {
    // Chunk list: length, type, data, CRC after the 8-byte signature.
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        out.chunks.emplace_back(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        at += 12 + size_t{length};
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReadError, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&file, 0};
    bool ok = ReadPngImage(png, info, &reader);
    if (ok) {
        png_get_IHDR(png, info, &out.width, &out.height, &out.bitDepth, &out.colourType, &out.interlace, nullptr,
                     nullptr);
        png_color_8p sbit = nullptr;
        out.hasSbit = png_get_sBIT(png, info, &sbit) != 0;
        if (out.hasSbit) out.sbitGrey = sbit->gray;
        png_bytepp rows = png_get_rows(png, info);
        for (png_uint_32 y = 0; y < out.height; ++y) {
            std::vector<uint32_t> row;
            for (png_uint_32 x = 0; x < out.width; ++x)
                row.push_back(out.bitDepth == 16 ? rows[y][2 * x] << 8 | rows[y][2 * x + 1] : rows[y][x]);
            out.rows.push_back(row);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace pngdecode
