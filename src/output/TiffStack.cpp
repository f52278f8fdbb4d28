#include "output/TiffStack.h"

#include <tiffio.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "imaging/BitmapInfo.h"
#include "imaging/ColourImage.h"

namespace {

// ---- Text of the descriptions

void Line(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& text, const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) text.append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
    text += '\n';
}

// A text field of the header as one line of printable ASCII: other bytes
// and the backslash are written as \xNN and \\, so that every byte of the
// field can be read back.
template <size_t N>
void TextLine(std::string& text, const char* key, const char (&field)[N]) {
    text += key;
    text += '=';
    const int length = FieldLength(field);
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    text += '\n';
}

void HeaderLines(std::string& text, const QmvHeader& h) {
    TextLine(text, "Codec", h.Codec);
    TextLine(text, "Date", h.Date);
    Line(text, "Shot=%" PRId32, h.Shot);
    Line(text, "Trigger=%.9g", static_cast<double>(h.Trigger));
    TextLine(text, "Lens", h.Lens);
    TextLine(text, "Filter", h.Filter);
    TextLine(text, "View", h.View);
    Line(text, "NumFrames=%" PRIu32, h.NumFrames);
    TextLine(text, "Camera", h.Camera);
    Line(text, "Width=%u", unsigned{h.Width});
    Line(text, "Height=%u", unsigned{h.Height});
    Line(text, "Depth=%u", unsigned{h.Depth});
    Line(text, "NumTaps=%u", unsigned{h.NumTaps});
    Line(text, "Colour=%u", unsigned{h.Colour});
    Line(text, "HBin=%u", unsigned{h.HBin});
    Line(text, "Left=%u", unsigned{h.Left});
    Line(text, "Right=%u", unsigned{h.Right});
    Line(text, "VBin=%u", unsigned{h.VBin});
    Line(text, "Top=%u", unsigned{h.Top});
    Line(text, "Bottom=%u", unsigned{h.Bottom});
    Line(text, "TapOffset=%u,%u", unsigned{h.TapOffset[0]}, unsigned{h.TapOffset[1]});
    Line(text, "TapGain=%.9g,%.9g", static_cast<double>(h.TapGain[0]), static_cast<double>(h.TapGain[1]));
    Line(text, "PreExposure=%" PRIu32, h.PreExposure);
    Line(text, "Exposure=%" PRIu32, h.Exposure);
    Line(text, "StrobePos=%" PRIu32, h.StrobePos);
    Line(text, "BoardTemp=%.9g", static_cast<double>(h.BoardTemp));
    Line(text, "CcdTemp=%.9g", static_cast<double>(h.CcdTemp));
}

// ---- libtiff on our own files and on memory

// libtiff's messages about one handle go to its owner instead of stderr.
int Complaint(TIFF*, void* owner, const char* module, const char* format, va_list args) {
    char text[256];
    const int n = std::snprintf(text, sizeof text, "%s: ", module ? module : "libtiff");
    std::vsnprintf(text + (n > 0 && n < 128 ? n : 0), sizeof text - (n > 0 && n < 128 ? n : 0), format, args);
    if (owner) static_cast<TiffStackFile*>(owner)->Complain(text);
    return 1;
}
int Silence(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// A file or a memory block as libtiff's client: read, write and seek at a
// position of our own.
class Stream {
public:
    virtual ~Stream() = default;
    virtual tmsize_t ReadAt(uint64_t at, void* data, tmsize_t count) = 0;
    virtual bool WriteAt(uint64_t at, const void* data, tmsize_t count) = 0;

    uint64_t position = 0;
    uint64_t size = 0;
    bool failed = false;  // a write was refused, or the stream was given up
};

tmsize_t StreamRead(thandle_t h, void* data, tmsize_t count) {
    auto* s = static_cast<Stream*>(h);
    const tmsize_t n = s->ReadAt(s->position, data, count);
    if (n > 0) s->position += static_cast<uint64_t>(n);
    return n;
}
tmsize_t StreamWrite(thandle_t h, void* data, tmsize_t count) {
    auto* s = static_cast<Stream*>(h);
    // A stream that failed once takes nothing more.
    if (count < 0 || s->failed || !s->WriteAt(s->position, data, count)) {
        s->failed = true;
        return -1;
    }
    s->position += static_cast<uint64_t>(count);
    if (s->position > s->size) s->size = s->position;
    return count;
}
toff_t StreamSeek(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<Stream*>(h);
    const uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->size : 0;
    s->position = base + offset;
    return s->position;
}
int StreamClose(thandle_t) {
    return 0;  // the owner closes
}
toff_t StreamSize(thandle_t h) {
    return static_cast<Stream*>(h)->size;
}
int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}
void NoUnmap(thandle_t, void*, toff_t) {}

TIFF* OpenStream(Stream& stream, const char* name, const char* mode, TIFFErrorHandlerExtR handler, void* owner) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, handler, owner);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silence, nullptr);
    TIFF* tiff = TIFFClientOpenExt(name, mode, &stream, StreamRead, StreamWrite, StreamSeek, StreamClose, StreamSize,
                                   NoMap, NoUnmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

class MemoryStream : public Stream {
public:
    explicit MemoryStream(std::vector<uint8_t>& bytes) : bytes_(bytes) { bytes_.clear(); }
    tmsize_t ReadAt(uint64_t at, void* data, tmsize_t count) override {
        if (at >= bytes_.size() || count <= 0) return 0;
        const size_t n = std::min<size_t>(static_cast<size_t>(count), bytes_.size() - static_cast<size_t>(at));
        std::memcpy(data, bytes_.data() + at, n);
        return static_cast<tmsize_t>(n);
    }
    bool WriteAt(uint64_t at, const void* data, tmsize_t count) override {
        try {
            if (at + static_cast<uint64_t>(count) > bytes_.size()) bytes_.resize(static_cast<size_t>(at + count));
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::memcpy(bytes_.data() + at, data, static_cast<size_t>(count));
        return true;
    }

private:
    std::vector<uint8_t>& bytes_;
};

uint16_t CompressionTag(TiffCompression c) {
    switch (c) {
        case TiffCompression::Deflate:
            return COMPRESSION_ADOBE_DEFLATE;
        case TiffCompression::Lzw:
            return COMPRESSION_LZW;
        case TiffCompression::None:
            break;
    }
    return COMPRESSION_NONE;
}

// The tags of a page in `format`, all but its description.
bool SetPageTags(TIFF* tiff, const TiffPageFormat& format) {
    const uint16_t compression = CompressionTag(format.Compression);
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, format.Width) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, format.Height) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, format.Bits) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, format.Samples) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, format.Samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, format.Height) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // LZW with the horizontal predictor; Deflate without one: ImageJ reads
    // the predictor of LZW pages but not of Deflate pages, whose samples it
    // would show as the predictor's differences.
    if (ok && format.Compression == TiffCompression::Lzw)
        ok = TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    return ok;
}

// The most bytes the strip of a page can take: LZW may grow data that
// does not compress by up to half; Deflate by far less.
uint64_t StripBound(const TiffPageFormat& format) {
    const uint64_t bytes = format.PageBytes();
    return format.Compression == TiffCompression::None ? bytes : bytes + bytes / 2 + 1024;
}

}  // namespace

TiffPageFormat PageFormatFor(const QmvHeader& header, TiffPages pages, TiffCompression compression) {
    TiffPageFormat format;
    format.Pages = pages;
    format.Colour = header.Colour;
    format.Width = header.Width;
    format.Height = header.Height;
    format.Bits = pages == TiffPages::Display || header.Depth <= 8 ? 8 : 16;
    format.Samples = pages == TiffPages::Raw ? 1 : 3;
    format.Compression = compression;
    return format;
}

std::string PageDescription(const QmvHeader& header, const TiffPageFormat& format, uint32_t page, uint32_t pages,
                            double meanInterval, uint32_t frame, double time) {
    std::string text;
    if (page == 0) {
        // ImageJ reads the first page's description only. "images=" tells
        // it the pages' data lie one after the other uncompressed, and it
        // then reads them as one block; a compressed stack leaves it out,
        // so that ImageJ reads page by page.
        text = "ImageJ=1.11a\n";
        if (format.Compression == TiffCompression::None) Line(text, "images=%" PRIu32, pages);
        Line(text, "frames=%" PRIu32, pages);
        text += "hyperstack=true\n";
        if (format.Samples == 1) text += "mode=grayscale\n";
        text += "loop=false\n";
        if (meanInterval > 0) Line(text, "finterval=%.17g", meanInterval);
        text += "unit=pixel\n";
        text += "tunit=sec\n";
        HeaderLines(text, header);
    }
    Line(text, "Frame=%" PRIu32, frame);
    Line(text, "Time=%.17g", time);
    return text;
}

// ---- Pages

struct TiffPageEncoder::Scratch {
    std::vector<uint8_t> pixels;  // the page uncompressed, top row first
    std::vector<uint8_t> memory;  // the in-memory TIFF that compresses it
    ColourImageScratch colour;    // for RawColour pages
};

TiffPageEncoder::TiffPageEncoder() : scratch_(new Scratch) {}
TiffPageEncoder::~TiffPageEncoder() = default;

bool TiffPageEncoder::Encode(const TiffPageFormat& format, const ShownFrame& frame, std::vector<uint8_t>& page) {
    if (frame.Width != format.Width || frame.Height != format.Height) return false;
    const uint64_t bytes = format.PageBytes();
    const uint32_t width = format.Width, height = format.Height;
    const uint8_t* pixels = nullptr;
    try {
        if (format.Pages != TiffPages::Display) {
            if (!frame.Raw || frame.FrameBytes * uint64_t{format.Samples} != bytes ||
                (frame.Depth <= 8) != (format.Bits == 8))
                return false;
            if (format.Pages == TiffPages::Raw) {
                pixels = frame.Raw;  // the raw frame is the page: rows top first, little-endian samples
            } else {
                // The raw mosaic demosaiced as the display image is; a
                // frame that is no mosaic is refused.
                scratch_->pixels.resize(static_cast<size_t>(bytes));
                if (!RawColourImage(frame.Raw, frame.Colour, width, height, frame.Depth, scratch_->pixels.data(),
                                    scratch_->colour))
                    return false;
                pixels = scratch_->pixels.data();
            }
        } else {
            // The display image: rows bottom first, blue, green, red, or
            // palette indices into the colour map.
            const bool colour = ShowsColourImage(frame.Colour);
            if (colour ? !frame.Rgb : !frame.Mapped || !frame.MappedInfo) return false;
            scratch_->pixels.resize(static_cast<size_t>(bytes));
            uint8_t* out = scratch_->pixels.data();
            for (uint32_t y = 0; y < height; ++y) {
                const uint32_t stored = height - 1 - y;
                uint8_t* row = out + size_t{y} * width * 3;
                if (colour) {
                    const uint8_t* in = frame.Rgb + size_t{stored} * RgbStrideFor(width);
                    for (uint32_t x = 0; x < width; ++x) {
                        row[3 * x] = in[3 * x + 2];
                        row[3 * x + 1] = in[3 * x + 1];
                        row[3 * x + 2] = in[3 * x];
                    }
                } else {
                    const uint8_t* in = frame.Mapped + size_t{stored} * MappedStrideFor(width);
                    const uint8_t* map = frame.MappedInfo->colours;
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint8_t* entry = map + 4 * in[x];
                        row[3 * x] = entry[2];
                        row[3 * x + 1] = entry[1];
                        row[3 * x + 2] = entry[0];
                    }
                }
            }
            pixels = out;
        }
        if (format.Compression == TiffCompression::None) {
            page.assign(pixels, pixels + bytes);
            return true;
        }
        // libtiff may work on the samples in place (the predictor does):
        // they go in a copy.
        if (pixels != scratch_->pixels.data()) scratch_->pixels.assign(pixels, pixels + bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // libtiff compresses the page as a strip of a TIFF in memory; the page
    // is that strip.
    MemoryStream memory(scratch_->memory);
    TIFF* tiff = OpenStream(memory, "page", "wlm", Complaint, nullptr);
    if (!tiff) return false;
    // zlib's fastest level: on 12-bit camera frames it compresses nearly as
    // well as its default in a fraction of the time.
    bool ok = SetPageTags(tiff, format) &&
              (format.Compression != TiffCompression::Deflate || TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1)) &&
              TIFFWriteEncodedStrip(tiff, 0, scratch_->pixels.data(), static_cast<tmsize_t>(bytes)) >= 0;
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    ok = ok && TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) &&
         TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) && offsets && counts && !memory.failed &&
         offsets[0] + counts[0] <= scratch_->memory.size();
    if (ok) {
        try {
            page.assign(scratch_->memory.data() + offsets[0], scratch_->memory.data() + offsets[0] + counts[0]);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    TIFFClose(tiff);
    return ok;
}

// ---- The stack file

struct TiffStackFile::Io : Stream {
    tmsize_t ReadAt(uint64_t at, void* data, tmsize_t count) override {
        if (count <= 0 || !Place(at)) return 0;
        const size_t n = file.Read(data, static_cast<size_t>(count));
        at_ = n == static_cast<size_t>(count) ? at + n : kUnknown;
        return static_cast<tmsize_t>(n);
    }
    bool WriteAt(uint64_t at, const void* data, tmsize_t count) override {
        if (!Place(at) || !file.Write(data, static_cast<size_t>(count))) {
            at_ = kUnknown;
            return false;
        }
        at_ = at + static_cast<uint64_t>(count);
        return true;
    }

    OutputFile file;

private:
    static constexpr uint64_t kUnknown = UINT64_MAX;
    // Moves the file's position to `at` unless it is there already.
    bool Place(uint64_t at) {
        if (at == at_) return true;
        at_ = kUnknown;
        if (!file.Seek(at)) return false;
        at_ = at;
        return true;
    }
    uint64_t at_ = 0;  // where the file's position is
};

bool StackTemporaryPath(const char* path, char (&temporary)[kTextBytes]) {
    const int n = std::snprintf(temporary, sizeof temporary, "%s.part", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof temporary) {
        temporary[0] = '\0';
        return false;
    }
    return true;
}

TiffStackFile::TiffStackFile() = default;
TiffStackFile::~TiffStackFile() {
    Discard();
}

bool TiffStackFile::Create(const char* path, const TiffPageFormat& format, uint32_t pages,
                           const std::function<std::string(uint32_t page)>& description, uint64_t bigTiffAbove) {
    Discard();
    problem_.clear();
    char temporary[kTextBytes];
    if (pages == 0 || std::strlen(path) >= sizeof target_ || !StackTemporaryPath(path, temporary)) return false;
    std::memcpy(target_, path, std::strlen(path) + 1);

    // The largest the file can get: headers, directories with their tag
    // values and descriptions, and the strips.
    std::vector<std::string> texts;
    uint64_t largest = 16;
    try {
        texts.reserve(pages);
        for (uint32_t k = 0; k < pages; ++k) {
            texts.push_back(description(k));
            largest += 512 + texts.back().size() + StripBound(format);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    bigTiff_ = largest > bigTiffAbove;

    io_.reset(new (std::nothrow) Io);
    if (!io_ || !io_->file.Create(temporary, true)) {
        io_.reset();
        return false;
    }
    TIFF* tiff = OpenStream(*io_, temporary, bigTiff_ ? "w8lm" : "wlm", Complaint, this);
    if (!tiff) {
        Discard();
        return false;
    }
    tiff_ = tiff;
    pages_ = pages;
    appended_ = 0;
    // The directories first, with room for the one strip of each page left
    // open; the strips follow them in page order.
    for (uint32_t k = 0; k < pages; ++k) {
        if (!SetPageTags(tiff, format) || !TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, texts[k].c_str()) ||
            !TIFFDeferStrileArrayWriting(tiff) || !TIFFWriteCheck(tiff, 0, "TiffStackFile") ||
            !TIFFWriteDirectory(tiff) || io_->failed) {
            Discard();
            return false;
        }
        std::string().swap(texts[k]);
    }
    if (!TIFFSetDirectory(tiff, 0)) {
        Discard();
        return false;
    }
    return true;
}

bool TiffStackFile::Append(const uint8_t* strip, size_t bytes) {
    auto* tiff = static_cast<TIFF*>(tiff_);
    if (!tiff || appended_ >= pages_ || bytes == 0) return false;
    const bool ok = (appended_ == 0 || TIFFReadDirectory(tiff)) &&
                    TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t*>(strip), static_cast<tmsize_t>(bytes)) ==
                        static_cast<tmsize_t>(bytes) &&
                    TIFFForceStrileArrayWriting(tiff) && !io_->failed;
    if (!ok) {
        Discard();
        return false;
    }
    ++appended_;
    return true;
}

bool TiffStackFile::Finish() {
    auto* tiff = static_cast<TIFF*>(tiff_);
    if (!tiff || appended_ != pages_) {
        Discard();
        return false;
    }
    TIFFClose(tiff);
    tiff_ = nullptr;
    const bool ok = !io_->failed && io_->file.CloseAs(target_);
    if (!ok) io_->file.Discard();
    io_.reset();
    return ok;
}

void TiffStackFile::RefuseWrites() {
    if (io_) io_->failed = true;
}

void TiffStackFile::Discard() {
    if (tiff_) {
        // Nothing more may reach the file: it is removed anyway.
        io_->failed = true;
        TIFFClose(static_cast<TIFF*>(tiff_));
        tiff_ = nullptr;
    }
    if (io_) {
        io_->file.Discard();
        io_.reset();
    }
}
