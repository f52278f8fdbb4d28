// Exporting a run of frames of a movie on a pool of workers. Each worker
// reads, decodes and maps a frame into buffers of its own and has the
// writer of the export kind turn it into the file's bytes in memory; the
// calling thread creates the files one after the other in frame order.
// The files are byte for byte those the viewer's writers make of the frame
// on screen. A few frames are in flight at a time, whatever the length of
// the run: a worker takes up the next frame only while one of a fixed
// number of slots is free, and the slot of a frame is freed once its file
// is written.
//
// The run reads the movie it is given, shared with whoever else reads it
// (the viewer may show another movie meanwhile), and the display images'
// headers and colour maps as they were when the export was asked for. The
// workers open the movie file each for their own reads, at the same time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "imaging/BitmapInfo.h"
#include "movie/QmvMovie.h"
#include "output/FrameWriter.h"
#include "output/Output.h"

// The headers and colour maps of the display images an export writes, as
// they were when it was asked for: the viewer may change its colour map
// while the export runs.
struct ExportDisplay {
    BitmapInfo MappedInfo{};
    BitmapInfo RgbInfo{};
};

// The display images' headers and colour maps as they are now (MappedInfo,
// RgbInfo).
ExportDisplay CurrentExportDisplay();

enum class FrameOutcome {
    Written,     // the file is on disk
    Unreadable,  // the frame could not be read, decoded or mapped: no file, the run goes on
    NotWritten,  // the file could not be made or written: nothing of it is left, the run stops
};

// Where the frames of an export go when they make one file together (a
// stack of pages) rather than a file each. The workers encode each frame's
// page, the calling thread appends the pages in frame order.
class PageSink {
public:
    virtual ~PageSink() = default;
    // True when the pages are made of the display images, which the workers
    // then map; else only the raw frame is read.
    virtual bool NeedsDisplayImages() const = 0;
    // On a worker: the bytes of the page of `frame` into `page`, which is
    // empty. It may be called on several workers at once.
    virtual bool Encode(const ShownFrame& frame, MemoryOutput& page) const = 0;
    // On the calling thread, in frame order: appends the page. False stops
    // the run.
    virtual bool Append(uint32_t frame, const MemoryOutput& page) = 0;
};

struct BatchExport {
    SharedMovie Movie;  // the movie exported; without one nothing runs
    ExportDisplay Display = CurrentExportDisplay();
    ExportKind Kind = ExportKind::Bmp;
    uint32_t First = 0;  // the frames First, First + Step, ... up to Last, below the movie's frame count
    uint32_t Last = 0;
    uint32_t Step = 1;
    // When set, the pages go here instead of into a file each (Kind and
    // OutputDir are not used), and a frame that cannot be read stops the run
    // like a page that cannot be written: a stack has no gaps.
    PageSink* Sink = nullptr;
    unsigned Jobs = 1;  // workers to start; no more than there are frames
    const char* OutputDir = "";
    int32_t ImageMin = 0;  // the intensity window of the display images
    int32_t ImageMax = 0;
    // Told of each frame in frame order, on the calling thread, once its
    // file is written or the frame has failed; `reason` says why an
    // unreadable frame could not be read (empty otherwise).
    std::function<void(uint32_t frame, FrameOutcome outcome, const std::string& reason)> Done;
    // Told, on the worker, how many frames are in flight (taken up and not
    // yet through Done) each time a worker takes one up. For tests; it must
    // not wait for the run.
    std::function<void(unsigned inFlight)> TakenUp;
    // Set from any thread to stop the run before the next file: the files
    // written stay, none is left half written.
    const std::atomic<bool>* Cancel = nullptr;
};

struct BatchResult {
    bool Ran = false;  // false: no worker could be set up, and nothing was done
    unsigned Workers = 0;
    unsigned Slots = 0;  // frames that may be in flight at once
    uint32_t Written = 0;
    uint32_t Unreadable = 0;
    bool Stopped =
        false;  // a file could not be written (or, for a sink, a frame not read); the frames after it were left
    bool Cancelled = false;  // stopped by Cancel before the last frame
};

// The number of frames First, First + Step, ... up to Last; 0 for an empty
// range or a step of 0.
uint32_t FramesInRun(uint32_t first, uint32_t last, uint32_t step);

// Runs the export and returns once every worker has ended.
BatchResult ExportFrames(const BatchExport& batch);

class MovieViewer;

// The export without workers: frames `first` to `last`, every `step`-th, shown by `viewer`
// (set up for the loaded movie) and written one after the other as the
// viewer's export commands write them, each frame read once (a frame the
// set-up has put on screen is not read again). `done` as for BatchExport.
// False when a file could not be written; the frames after it are left.
bool ExportFramesInTurn(MovieViewer& viewer, ExportKind kind, uint32_t first, uint32_t last, uint32_t step,
                        const std::function<void(uint32_t frame, FrameOutcome outcome, const std::string& reason)>& done);
