// Exporting a run of frames of a movie as one TIFF stack, on the workers of
// the batch export: they read, map and encode the pages side by side, the
// calling thread appends them in frame order. The file appears under its
// name only when every page is in it; a frame that cannot be read, a page
// that cannot be written or a cancel leaves no file.
//
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/BatchExport.h"
#include "output/TiffStack.h"

struct StackExport {
    SharedMovie Movie;  // the movie exported; without one nothing runs
    ExportDisplay Display = CurrentExportDisplay();
    const char* Path = "";  // the file to write; an existing one is replaced at the end
    uint32_t First = 0;     // the frames First, First + Step, ... up to Last
    uint32_t Last = 0;
    uint32_t Step = 1;
    unsigned Jobs = 1;
    TiffPages Pages = TiffPages::Raw;
    TiffCompression Compression = TiffCompression::None;
    int32_t ImageMin = 0;  // the intensity window of the display images
    int32_t ImageMax = 0;
    uint64_t BigTiffAbove = kClassicTiffLimit;
    // Told of each frame in frame order, on the calling thread, once its
    // page is in the file (Written) or the run stops at it (with the reason
    // when a frame could not be read).
    std::function<void(uint32_t frame, FrameOutcome outcome, const std::string& reason)> Done;
    // Set from any thread to give the export up: no file is left.
    const std::atomic<bool>* Cancel = nullptr;
};

enum class StackOutcome {
    Written,     // the whole stack is on disk under its name
    BadRange,    // no frames in the range, or beyond the movie; colour pages of a grey movie
    NotCreated,  // the file could not be created
    Unreadable,  // a frame could not be read (StackResult::Frame)
    NotWritten,  // a page could not be written (StackResult::Frame)
    Cancelled,
    NoWorkers,  // no worker could be set up
};

struct StackResult {
    StackOutcome Outcome = StackOutcome::BadRange;
    uint32_t Pages = 0;  // pages in the file (when Written)
    uint32_t Frame = 0;  // the frame the run stopped at
    bool BigTiff = false;
    std::string Problem;  // libtiff's complaint, when there was one
};

StackResult ExportStack(const StackExport& request);

// The mean time between the frames first, first + step, ... up to last of
// a movie whose frame times are `times` (0 for a single frame).
double MeanFrameInterval(const std::vector<double>& times, uint32_t first, uint32_t last, uint32_t step);
