// Exporting a run of frames in the background, for the viewer: one TIFF
// stack or a file per frame (BMP, PNG, raw), written by the batch export's
// workers from the movie it is given (shared, so it stays open however
// long the export runs), so that playback, stepping and even loading
// another movie go on meanwhile.
// Progress and cancel through BackgroundJob.
//
// What a stopped export leaves: a stack is written under a temporary name
// and renamed only when whole, so a cancel or a failure leaves no file. Of
// the files of a per-frame export, those completed before a cancel or a
// failure stay (each whole); the one in progress is never left half
// written. The note of the finished job tells the user which happened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/BackgroundJob.h"
#include "output/BatchExport.h"
#include "output/TiffStack.h"

enum class FramesFormat { TiffStack, Bmp, Png, Bin };

// What to export.
struct FramesExport {
    SharedMovie Movie;  // the movie exported
    ExportDisplay Display = CurrentExportDisplay();
    FramesFormat Format = FramesFormat::TiffStack;
    bool DisplayColours = false;  // a stack of the display images (8-bit RGB) rather than raw samples
    uint32_t First = 0;           // the frames First, First + Step, ... up to Last
    uint32_t Last = 0;
    uint32_t Step = 1;
    std::string Folder;    // where the files go ("" the current folder)
    std::string Name;      // the stack's file name (not used for a file per frame)
    int32_t ImageMin = 0;  // the intensity window of the display images
    int32_t ImageMax = 0;
    TiffCompression Compression = TiffCompression::None;
    unsigned Jobs = 1;  // workers
};

// The kind of file of a per-frame format (Bmp for TiffStack, which has none).
ExportKind KindOf(FramesFormat format);

// The default name of a stack of frames first to last of a shot, after
// the files of single frames: "4711_0200-0900.tif" ("z" before a
// negative shot's magnitude).
std::string StackFileName(int32_t shot, uint32_t first, uint32_t last);

// What a per-frame export names its files, with NNNN for the frame number:
// "4711_NNNN.png".
std::string FrameFilesPattern(FramesFormat format, int32_t shot);

// How an export of frames ended: what the user is told, as a value.
struct FramesOutcome {
    enum class Ending {
        Written,      // every file (or the whole stack) is on disk; Unreadable frames were left out
        Cancelled,    // stopped by Cancel
        PathTooLong,  // the folder and the stack's name exceed 255 characters
        NotCreated,   // the stack's file could not be created (Problem: libtiff's complaint)
        Unreadable,   // a frame of a stack could not be read (Frame; Problem: why)
        NotWritten,   // a file, or the stack, could not be written (Frame for a file per frame; Problem for a stack)
        BadRange,     // the frames are not in the movie
        NoMemory,     // no worker could be set up
    };
    Ending Kind = Ending::Written;
    bool Stack = false;       // a TIFF stack, else a file per frame
    uint32_t Written = 0;     // pages in the stack, or files written
    uint32_t Unreadable = 0;  // frames of a file-per-frame export that could not be read
    uint32_t Frame = 0;       // the frame the export stopped at
    bool BigTiff = false;
    std::string Where;    // the stack's full path, or the folder of the files
    std::string Problem;  // libtiff's complaint, or why the frame could not be read
};

// What the user is told: "wrote 700 frames into C:\out\a.tif", "export
// cancelled: no file written", ...
std::string FramesOutcomeText(const FramesOutcome& outcome);

// Runs `request` to the end, on the calling thread, telling `job` (when
// given) of each frame done and stopping at its cancel flag.
FramesOutcome RunFramesExport(const FramesExport& request, BackgroundJob* job,
                              const std::function<void(uint32_t frame)>& afterFrame = {});

// The export on a BackgroundJob, whose note is the outcome's text. AfterFrame, for tests, is called on the
// export's thread after each frame is done (it may hold the export there).
class BackgroundExport {
public:
    // Starts the export of `request`, first stopping any export before.
    // False when its thread cannot be started.
    bool Start(const FramesExport& request, std::function<void()> changed = {});
    void Cancel() { job_.Cancel(); }
    void Stop() { job_.Stop(); }
    BackgroundJob::Status GetStatus() const { return job_.GetStatus(); }

    std::function<void(uint32_t frame)> AfterFrame;

private:
    BackgroundJob job_;  // last: its thread ends before the members above go
};
