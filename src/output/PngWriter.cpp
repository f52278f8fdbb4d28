// The PNG writer: the raw samples of the shown frame as a grey PNG of 8 or
// 16 bits, through libpng, into any Output.
#include <png.h>

#include <csetjmp>
#include <memory>
#include <new>

#include "movie/MovieFormat.h"
#include "output/FrameWriter.h"

namespace {

// libpng's error function: the message is dropped, the writer fails.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWriteData(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    if (!out->Write(data, length)) png_error(png, "write failed");
}

// Output has nothing to flush; without this libpng would flush its io
// pointer as a FILE.
void PngFlush(png_structp) {}

// The libpng calls that may fail. An error long-jumps back to the setjmp
// here, so this function holds no object with a destructor and changes no
// local after the setjmp.
bool WritePngImage(png_structp png, png_infop info, const ShownFrame& frame, Output& out, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, PngWriteData, PngFlush);
    png_set_IHDR(png, info, frame.Width, frame.Height, 8 * BytesPerSample(frame.Depth), PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significant = {};  // red, green, blue and alpha stay 0
    significant.gray = static_cast<png_byte>(frame.Depth & 0xFF);
    png_set_sBIT(png, info, &significant);
    png_set_rows(png, info, rows);
    // The raw frame is little-endian; PNG wants 16-bit samples most
    // significant byte first. The swap acts on libpng's copy of each row and
    // leaves 8-bit samples alone.
    png_write_png(png, info, PNG_TRANSFORM_SWAP_ENDIAN, nullptr);
    return true;
}

}  // namespace

bool WritePng(const ShownFrame& frame, Output& out) {
    if (!CanExport(ExportKind::Png, frame)) return false;
    // Row pointers into the raw frame, the caller's own: writers may run
    // side by side on the workers of a batch export. (No thread_local
    // buffer: MinGW's threads free such buffers unreliably at their exit.)
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[frame.Height]);
    if (!rows) return false;
    // libpng takes non-const rows but only reads them.
    const size_t rowBytes = size_t{BytesPerSample(frame.Depth)} * frame.Width;
    for (uint32_t i = 0; i < frame.Height; ++i) rows[i] = const_cast<png_bytep>(frame.Raw + i * rowBytes);

    // No warning function: warnings take libpng's default way and do not
    // stop the write.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const bool written = WritePngImage(png, info, frame, out, rows.get());
    png_destroy_write_struct(&png, &info);
    return written;
}
