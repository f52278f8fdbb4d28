// Exporting the frame on screen: the viewer's side of the writers. Each
// stops playback while it reads the shown slot and resumes it (forward)
// after a successful write.
#pragma once

#include <string>

#include "movie/MovieFormat.h"
#include "output/FrameWriter.h"

class MovieViewer;

// A frame of a movie with this header (frames of `frameBytes` bytes, shot
// `shot`) as the writers read it: its raw, mapped and colour images and the
// colour maps of the display images, all owned by the caller.
ShownFrame MovieFrame(const QmvHeader& header, uint32_t frameBytes, int32_t shot, const BitmapInfo* mappedInfo,
                      const BitmapInfo* rgbInfo, const uint8_t* raw, const uint8_t* mapped, const uint8_t* rgb,
                      int32_t frame);

// The shown slot of the viewer as the writers read it.
ShownFrame ShownFrameOf(const MovieViewer& viewer);

// Writes the frame on screen into OutputDir. False, with nothing written,
// while no frame of the loaded movie is shown, when the frame on screen
// cannot be shown, or when the file cannot be written; playback then stays
// stopped. `note`, when given, receives what the user is told: "wrote " and
// the file's whole path; why the frame cannot be shown; "can't write " and
// the path; empty when there is no frame at all.
bool ExportFrame(MovieViewer& viewer, ExportKind kind, std::string* note = nullptr);

inline bool WriteBmpFile(MovieViewer& viewer, std::string* note = nullptr) {
    return ExportFrame(viewer, ExportKind::Bmp, note);
}
inline bool WritePngFile(MovieViewer& viewer, std::string* note = nullptr) {
    return ExportFrame(viewer, ExportKind::Png, note);
}
inline bool WriteBinFile(MovieViewer& viewer, std::string* note = nullptr) {
    return ExportFrame(viewer, ExportKind::Bin, note);
}
