// Writing the frame on screen into a file of the export folder: the display
// image as a Windows bitmap (.bmp), the raw samples as a grey PNG (.png) or
// the raw frame as it is (.bin), named after the shot and the frame number.
//
// The writers know nothing of the viewer: the caller stops playback, fills
// a ShownFrame from the shown slot and resumes playback afterwards. They
// show nothing to the user and report only by their result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Settings.h"
#include "imaging/BitmapInfo.h"
#include "output/Output.h"
#include "output/OutputFile.h"

enum class ExportKind { Bmp, Png, Bin };

// The frame on screen, as the writers read it. All buffers belong to the
// viewer (the shown slot) or to the display code and must stay unchanged
// while a writer runs; the writers change none of them.
struct ShownFrame {
    const uint8_t* Raw = nullptr;     // FrameBytes bytes, top row first
    const uint8_t* Mapped = nullptr;  // 8-bit display image, bottom row first, MappedStrideFor(Width) per row
    const uint8_t* Rgb = nullptr;     // 24-bit image (Colour 1 or 2), bottom row first, RgbStrideFor(Width) per row
    const BitmapInfo* MappedInfo = nullptr;  // header and colour map of Mapped
    const BitmapInfo* RgbInfo = nullptr;     // header of Rgb
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Depth = 0;   // bits per raw sample, 1..16
    uint16_t Colour = 0;  // 0 monochrome; 1 or 2 a colour mosaic with an Rgb image
    uint32_t FrameBytes = 0;
    int32_t Shot = 0;    // ShotNumber of the movie
    int32_t Frame = -1;  // CurFrame; -1 while no frame of the movie is shown
};

// True when `frame` holds a frame of the movie (Frame not negative) with
// everything the writer of `kind` reads: its buffers present and the sizes
// of the geometry consistent, so that no writer reads past a buffer.
bool CanExport(ExportKind kind, const ShownFrame& frame);

// The three writers. Each writes the whole file into `out` and returns
// false, without writing anything, when CanExport refuses the frame, and
// false as soon as a write into `out` fails.
bool WriteBmp(const ShownFrame& frame, Output& out);
bool WritePng(const ShownFrame& frame, Output& out);
bool WriteBin(const ShownFrame& frame, Output& out);
bool WriteExport(ExportKind kind, const ShownFrame& frame, Output& out);

// "z2147483648_2147483647.bin" and its zero.
inline constexpr size_t kExportNameBytes = 27;

// The file name for a shot and a frame: "%d_%04d.bmp" (.png, .bin), with a
// leading 'z' for a negative shot, whose magnitude is printed. False, with
// an empty name, for a negative frame.
bool ExportFileName(ExportKind kind, int32_t shot, int32_t frame, char (&name)[kExportNameBytes]);

// `outputDir`, a backslash only when outputDir is not empty, then `fileName`.
// False, with an empty path, when that would be longer than 255 characters.
bool ComposeExportPath(const char* outputDir, const char* fileName, char (&path)[kTextBytes]);

// Creates `path` through `file`, writes the export into it and closes it.
// A failed write or close discards the file. False when the frame cannot be
// exported (nothing is created then), the file cannot be created, or its
// content could not be stored.
bool ExportToFile(ExportKind kind, const ShownFrame& frame, const char* path, OutputFile& file);

// The whole export: the name, the path in `outputDir` (empty: the current
// directory), then ExportToFile. An existing file of the name is replaced.
// `path`, when given, receives the path of the file written or tried (empty
// when the frame cannot be exported at all).
bool ExportShownFrame(ExportKind kind, const ShownFrame& frame, const char* outputDir, std::string* path = nullptr);
