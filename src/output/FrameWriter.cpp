/*
 * Turns a ShownFrame into the bytes of an export file and works out the file's name and path.
 * CanExport is the gate: the writers ask it before their first byte, and their copies rely on the
 * pointers and sizes it has checked. WriteExport picks the writer by kind and takes any Output, in
 * memory or on disk. ExportToFile adds creating, closing and discarding a file, and
 * ExportShownFrame puts name and path together before calling it.
 */
#include "output/FrameWriter.h"

#include <cstdio>
#include <cstring>

#include "movie/QmvMovie.h"


namespace {

constexpr size_t kBmpFileHeaderBytes = 14;

// The 24-bit form is written for the colour movies, which have an Rgb image.
bool IsColourForm(const ShownFrame& frame) {
    return ShowsColourImage(frame.Colour);
}

// The image and description the BMP writer takes, and whether they agree
// with the frame: the writer copies biSizeImage bytes of the image.
bool BmpImageFits(const BitmapInfo* info, const uint8_t* image, const ShownFrame& frame, uint16_t bitCount,
                  uint32_t stride) {
    if (info == nullptr || image == nullptr) return false;
    const BitmapInfoHeader& h = info->header;
    // The height must be positive, which in a bitmap means bottom row first. The size is compared
    // in 64 bits so that a wrapped product cannot match: stride 640 and height 480 need a
    // biSizeImage of exactly 307200.
    return h.biSize == sizeof(BitmapInfoHeader) && h.biBitCount == bitCount && h.biWidth == frame.Width &&
           h.biHeight == frame.Height && uint64_t{h.biSizeImage} == uint64_t{stride} * frame.Height;
}

bool RawFrameFits(const ShownFrame& frame) {
    // The byte count must equal what the geometry gives, since WriteBin copies FrameBytes bytes
    // without a further check.
    return frame.Raw != nullptr && frame.Depth >= 1 && frame.Depth <= 16 &&
           uint64_t{frame.FrameBytes} == RawFrameBytes(frame.Width, frame.Height, frame.Depth);
}

void PutLe16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// Stores the low byte first whatever the machine's byte order: 1078 (0x436) becomes 36 04 00 00.
void PutLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

const char* Extension(ExportKind kind) {
    switch (kind) {
        case ExportKind::Bmp:
            return "bmp";
        case ExportKind::Png:
            return "png";
        case ExportKind::Bin:
            return "bin";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

}  // namespace

bool CanExport(ExportKind kind, const ShownFrame& frame) {
    // A negative Frame means that no frame is shown, even if the buffers are present.
    if (frame.Frame < 0 || frame.Width == 0 || frame.Height == 0) return false;
    switch (kind) {
        case ExportKind::Bmp:
            return IsColourForm(frame)
                       ? BmpImageFits(frame.RgbInfo, frame.Rgb, frame, 24, RgbStrideFor(frame.Width))
                       : BmpImageFits(frame.MappedInfo, frame.Mapped, frame, 8, MappedStrideFor(frame.Width));
        case ExportKind::Png:
        case ExportKind::Bin:
            return RawFrameFits(frame);
    }
    return false;
}

bool WriteBmp(const ShownFrame& frame, Output& out) {
    if (!CanExport(ExportKind::Bmp, frame)) return false;
    const bool colour = IsColourForm(frame);
    const BitmapInfo& info = colour ? *frame.RgbInfo : *frame.MappedInfo;
    const uint8_t* image = colour ? frame.Rgb : frame.Mapped;
    // The 8-bit form carries the whole description, header and colour map;
    // the 24-bit form only the header.
    const uint32_t infoBytes = colour ? sizeof(BitmapInfoHeader) : sizeof(BitmapInfo);
    const uint32_t pixelOffset = kBmpFileHeaderBytes + infoBytes;
    const uint32_t imageBytes = info.header.biSizeImage;

    uint8_t fileHeader[kBmpFileHeaderBytes] = {'B', 'M'};
    // The file size stands at byte 2 and the offset of the pixels at byte 10. With a 40-byte
    // header, a colour image of 921600 bytes starts at 14 + 40 = 54 and makes a file of 921654
    // bytes.
    PutLe32(fileHeader + 2, pixelOffset + imageBytes);
    PutLe16(fileHeader + 6, 0);
    PutLe16(fileHeader + 8, 0);
    PutLe32(fileHeader + 10, pixelOffset);

    return out.Write(fileHeader, sizeof fileHeader) && out.Write(&info, infoBytes) && out.Write(image, imageBytes);
}

bool WriteBin(const ShownFrame& frame, Output& out) {
    if (!CanExport(ExportKind::Bin, frame)) return false;
    return out.Write(frame.Raw, frame.FrameBytes);
}

bool WriteExport(ExportKind kind, const ShownFrame& frame, Output& out) {
    switch (kind) {
        case ExportKind::Bmp:
            return WriteBmp(frame, out);
        case ExportKind::Png:
            return WritePng(frame, out);
        case ExportKind::Bin:
            return WriteBin(frame, out);
    }
    return false;
}

bool ExportFileName(ExportKind kind, int32_t shot, int32_t frame, char (&name)[kExportNameBytes]) {
    name[0] = '\0';
    if (frame < 0) return false;
    // The magnitude is taken wide: -INT32_MIN has no 32-bit value.
    const long long magnitude = shot < 0 ? -static_cast<long long>(shot) : shot;
    // Shot -12, frame 7 as .bin gives "z12_0007.bin". Four digits are a minimum: frame 12345 is
    // printed in full.
    const int length = std::snprintf(name, sizeof name, "%s%lld_%04d.%s", shot < 0 ? "z" : "", magnitude,
                                     static_cast<int>(frame), Extension(kind));
    // snprintf returns the length the whole name needs, so a cut name is noticed here and emptied
    // rather than used.
    if (length < 0 || static_cast<size_t>(length) >= sizeof name) {
        name[0] = '\0';
        return false;
    }
    return true;
}

bool ComposeExportPath(const char* outputDir, const char* fileName, char (&path)[kTextBytes]) {
    path[0] = '\0';
    const size_t dirLength = std::strlen(outputDir);
    const size_t nameLength = std::strlen(fileName);
    const size_t separator = dirLength > 0 ? 1 : 0;
    // `>=` keeps one byte for the terminating zero.
    if (dirLength + separator + nameLength >= sizeof path) return false;
    std::memcpy(path, outputDir, dirLength);
    if (separator) path[dirLength] = '\\';
    // The extra byte copied is the terminating zero of fileName, which ends the whole path.
    std::memcpy(path + dirLength + separator, fileName, nameLength + 1);
    return true;
}

bool ExportToFile(ExportKind kind, const ShownFrame& frame, const char* path, OutputFile& file) {
    // Asked before Create, although the writer asks again, so that a refused frame neither creates
    // a file nor replaces an existing one.
    if (!CanExport(kind, frame)) return false;
    if (!file.Create(path)) return false;
    // A failed close is treated like a failed write, and the partial file is discarded.
    if (WriteExport(kind, frame, file) && file.Close()) return true;
    file.Discard();
    return false;
}

bool ExportShownFrame(ExportKind kind, const ShownFrame& frame, const char* outputDir, std::string* path) {
    if (path) path->clear();
    if (!CanExport(kind, frame)) return false;
    char name[kExportNameBytes];
    char composed[kTextBytes];
    if (!ExportFileName(kind, frame.Shot, frame.Frame, name)) return false;
    // `composed` is empty after this failure, so the overlong path is joined again for the caller
    // to report.
    if (!ComposeExportPath(outputDir, name, composed)) {
        if (path) *path = std::string(outputDir) + '\\' + name;
        return false;
    }
    // Set before the attempt, so that the caller can name the file when the export fails.
    if (path) *path = OutputFile::FullPath(composed);
    OutputFile file;
    return ExportToFile(kind, frame, composed, file);
}
