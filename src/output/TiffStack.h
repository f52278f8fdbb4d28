// A run of frames as one multi-page TIFF file (a stack), written through
// libtiff: one page per frame, either the raw samples as 8- or 16-bit grey
// or the display image as 8-bit RGB, uncompressed or with lossless
// compression: Deflate without a predictor (which ImageJ reads right), or
// LZW with the horizontal predictor.
//
// Layout. The directories of all pages come first, then the pixel data of
// the pages in page order, each page one strip, with nothing between them.
// An uncompressed stack is therefore one contiguous block of images after
// the directories, which is how ImageJ reads a stack whose first page
// describes it. Files that could pass the classic TIFF limit of 4 GB are
// written as BigTIFF.
//
// Metadata, in each page's ImageDescription as "key=value" lines:
// - the first page starts with ImageJ's keys ("ImageJ=", "images=" for an
//   uncompressed stack, "frames=", "finterval=" the mean frame interval in
//   seconds, "unit=", ...), then every field of the movie header, then
//   the page's own keys;
// - every page holds "Frame=" (its frame number in the movie) and "Time="
//   (its recorded time in seconds, printed so that it reads back exactly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "movie/MovieFormat.h"
#include "output/FrameWriter.h"
#include "output/Output.h"
#include "output/OutputFile.h"

enum class TiffCompression { None, Deflate, Lzw };

// What a page shows of its frame.
enum class TiffPages {
    Raw,        // the raw samples as grey (the mosaic as recorded for colour movies)
    RawColour,  // the raw samples of a colour movie demosaicked into RGB, unscaled
    Display,    // the display image as 8-bit RGB: intensity window and colour map applied
};

// The classic TIFF file's offsets are 32 bits: above this size it must be
// BigTIFF.
inline constexpr uint64_t kClassicTiffLimit = 0xFFFFFFFFu;

// How the pages of a stack look.
struct TiffPageFormat {
    TiffPages Pages = TiffPages::Raw;
    uint16_t Colour = 0;  // the movie's colour mosaic, for RawColour pages
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t Bits = 8;     // per sample: 8 or 16
    uint16_t Samples = 1;  // 1 grey, 3 RGB
    TiffCompression Compression = TiffCompression::None;

    uint64_t PageBytes() const { return uint64_t{Width} * Height * Samples * (Bits / 8u); }
};

// The pages of a movie with this header: samples of 8 bits up to Depth 8,
// else 16, for Raw and RawColour pages; 8 bits for Display pages.
TiffPageFormat PageFormatFor(const QmvHeader& header, TiffPages pages, TiffCompression compression);

// The ImageDescription of the page showing `frame`. The first page
// (`page` 0) also describes the stack: `pages` pages, `meanInterval` the
// mean time between them in seconds (left out when not above 0), and the
// movie `header`.
std::string PageDescription(const QmvHeader& header, const TiffPageFormat& format, uint32_t page, uint32_t pages,
                            double meanInterval, uint32_t frame, double time);

// Turns frames into the strip of their page, as the file holds it. One
// encoder per thread; it keeps its buffers from page to page.
class TiffPageEncoder {
public:
    TiffPageEncoder();
    ~TiffPageEncoder();
    TiffPageEncoder(const TiffPageEncoder&) = delete;
    TiffPageEncoder& operator=(const TiffPageEncoder&) = delete;

    // The page of `frame` in `format` into `page` (replacing what it held).
    // Raw and RawColour pages are made of the raw frame (demosaicked as the
    // display image is, but from the raw samples), Display pages of the
    // display image (Mapped with its colour map, or Rgb for colour movies).
    // False when the frame does not fit the format (RawColour pages of a
    // movie without a colour mosaic) or memory runs out.
    bool Encode(const TiffPageFormat& format, const ShownFrame& frame, std::vector<uint8_t>& page);

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

// A stack file being written: created under a temporary name beside its
// target, given the target's name only when every page is in it, and
// removed when anything fails or the writer is dropped before Finish.
class TiffStackFile {
public:
    TiffStackFile();
    ~TiffStackFile();
    TiffStackFile(const TiffStackFile&) = delete;
    TiffStackFile& operator=(const TiffStackFile&) = delete;

    // Creates the temporary file for `path` and writes the directories of
    // `pages` pages, page k described by description(k). The file is
    // BigTIFF when its largest possible size exceeds `bigTiffAbove` bytes.
    // False, with nothing left on disk, when it cannot.
    bool Create(const char* path, const TiffPageFormat& format, uint32_t pages,
                const std::function<std::string(uint32_t page)>& description,
                uint64_t bigTiffAbove = kClassicTiffLimit);

    // Appends the strip of the next page, as TiffPageEncoder made it.
    bool Append(const uint8_t* strip, size_t bytes);

    // After the last page: closes the file and gives it its name. False,
    // with nothing left on disk, when a page is missing or it cannot.
    bool Finish();

    // Drops the file, whatever was written.
    void Discard();

    // For tests: from here on every write to the file fails, as on a full
    // disk, also those libtiff makes while it closes the file.
    void RefuseWrites();

    bool IsBigTiff() const { return bigTiff_; }
    // libtiff's first complaint, if any.
    const std::string& Problem() const { return problem_; }

    // Where libtiff's messages about a file go (for the libtiff handles of
    // this file).
    void Complain(const char* text) {
        if (problem_.empty()) problem_ = text;
    }

private:
    struct Io;
    std::unique_ptr<Io> io_;
    void* tiff_ = nullptr;  // the libtiff handle (TIFF*)
    char target_[kTextBytes] = {};
    uint32_t pages_ = 0;
    uint32_t appended_ = 0;
    bool bigTiff_ = false;
    std::string problem_;
};

// The temporary name under which the stack for `path` is written: the
// path with ".part" appended. False when that is longer than 255
// characters.
bool StackTemporaryPath(const char* path, char (&temporary)[kTextBytes]);
