/*
 * Encodes a float image as a TIFF in two stages. libtiff first writes into a growing memory block
 * through the client callbacks below; once the directory is written and the handle closed, the
 * finished bytes go to the caller's Output in one write. WriteFloatTiff encodes into memory before
 * it creates the file, so an image that cannot be encoded leaves the disk as it was. Failures come
 * back as false with a sentence in `error`, while libtiff's own messages are silenced.
 */
#include "output/FloatTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "output/OutputFile.h"

namespace {

// libtiff's client: the file grows in memory.
struct Memory {
    std::vector<uint8_t> bytes;
    // May lie beyond the end of `bytes` after a seek: a read there returns 0, a write fills the
    // gap with zeros.
    uint64_t position = 0;
};

// A read across the end is cut short: with 10 bytes held and position 8, a request for 4 copies 2
// and leaves the position at 10.
tmsize_t MemoryRead(thandle_t h, void* data, tmsize_t count) {
    auto* m = static_cast<Memory*>(h);
    if (count <= 0 || m->position >= m->bytes.size()) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(count), m->bytes.size() - static_cast<size_t>(m->position));
    std::memcpy(data, m->bytes.data() + m->position, n);
    m->position += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t MemoryWrite(thandle_t h, void* data, tmsize_t count) {
    auto* m = static_cast<Memory*>(h);
    if (count < 0) return -1;
    try {
        // Grows only when the write passes the end, so that rewriting earlier bytes keeps what
        // follows them.
        if (m->position + static_cast<uint64_t>(count) > m->bytes.size())
            m->bytes.resize(static_cast<size_t>(m->position + static_cast<uint64_t>(count)));
    } catch (const std::bad_alloc&) {
        // The exception must not travel through libtiff's C code; -1 reports a failed write
        // instead.
        return -1;
    }
    std::memcpy(m->bytes.data() + m->position, data, static_cast<size_t>(count));
    m->position += static_cast<uint64_t>(count);
    return count;
}
// The offset is unsigned, but a negative one still works by wrapping: position 10 plus -4 gives 6.
toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(h);
    const uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes.size() : 0;
    m->position = base + offset;
    return m->position;
}
// Nothing to release: the Memory belongs to EncodeFloatTiff, which reads its bytes after the
// close.
int MemoryClose(thandle_t) {
    return 0;
}
toff_t MemorySize(thandle_t h) {
    return static_cast<Memory*>(h)->bytes.size();
}
// 0 tells libtiff that the file cannot be mapped, so it uses the read callback.
int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}
void NoUnmap(thandle_t, void*, toff_t) {}

// A non-zero result marks the message as handled, which keeps libtiff from calling its global
// handlers.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace

bool EncodeFloatTiff(uint32_t width, uint32_t height, const std::vector<float>& values, const std::string& description,
                     Output& out, std::string& error) {
    if (width == 0 || height == 0 || values.size() != size_t{width} * height) {
        error = "the image has no pixels or not width x height values";
        return false;
    }
    Memory memory;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        error = "there is not enough memory to encode the TIFF";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("projection", "w", &memory, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                   MemorySize, NoMap, NoUnmap, options);
    // libtiff copies the options while opening, so they can go whether or not the open succeeded.
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        error = "the TIFF encoder could not be started";
        return false;
    }
    // Strips of about 64 KB.
    const uint32_t rowsPerStrip = std::max<uint32_t>(1, (64u << 10) / (width * 4u));
    // The layout has to be set before the first scanline. At width 1000 a strip holds 65536 / 4000
    // = 16 rows; at width 20000 the quotient is 0 and is raised to 1.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
              TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
    // TIFFWriteScanline takes a buffer it may change, so each row is copied out of the const
    // `values`.
    std::vector<float> row(width);
    for (uint32_t y = 0; ok && y < height; ++y) {
        std::memcpy(row.data(), values.data() + size_t{y} * width, size_t{width} * sizeof(float));
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff);
    // Closed on failure too, to free the handle, and before memory.bytes is read, because closing
    // flushes what is pending.
    TIFFClose(tiff);
    if (!ok) {
        error = "the TIFF could not be encoded";
        return false;
    }
    if (!out.Write(memory.bytes.data(), memory.bytes.size())) {
        error = "the TIFF could not be written";
        return false;
    }
    return true;
}

bool WriteFloatTiff(const std::string& path, uint32_t width, uint32_t height, const std::vector<float>& values,
                    const std::string& description, std::string& error) {
    if (path.size() >= kTextBytes) {
        error = "the path '" + path + "' is longer than 255 characters";
        return false;
    }
    MemoryOutput encoded;
    if (!EncodeFloatTiff(width, height, values, description, encoded, error)) return false;
    OutputFile file;
    if (!file.Create(path.c_str())) {
        error = "can't create '" + path + "'";
        return false;
    }
    // Close counts like Write: the file is kept only when both succeed.
    if (!file.Write(encoded.bytes.data(), encoded.bytes.size()) || !file.Close()) {
        file.Discard();
        error = "can't write '" + path + "'";
        return false;
    }
    return true;
}
