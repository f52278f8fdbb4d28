#include "output/BatchExport.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/GrowBuffer.h"
#include "base/Settings.h"
#include "base/WorkerPool.h"
#include "imaging/BitmapInfo.h"
#include "imaging/FrameImage.h"
#include "imaging/PixelMap.h"
#include "movie/FrameReader.h"
#include "movie/Jpeg2000Decoder.h"
#include "output/FrameExport.h"
#include "output/OutputFile.h"
#include "playback/MovieViewer.h"

namespace {

// A frame in flight: the bytes of its file, made by a worker and written by
// the calling thread.
struct Slot {
    MemoryOutput File;
    FrameOutcome Outcome = FrameOutcome::Written;
    std::string Reason;  // why the frame could not be read
};

// What one worker owns: the images of the frame it works on (the display
// images only for BMP files), its payload buffer and its intensity table.
// Allocated before the worker starts.
class Worker {
public:
    Worker(const QmvMovie& movie, const ExportDisplay& display) : movie_(movie), display_(display) {}

    bool Allocate(bool displayImages) {
        const QmvMovie& movie = movie_;
        raw_.reset(new (std::nothrow) uint8_t[movie.FrameBytes]);
        if (!raw_) return false;
        if (!displayImages) return AllocatePayload();
        // The display images are zeroed, so that the padding of their rows
        // is written as zeros.
        const uint32_t width = movie.MovieHeader.Width, height = movie.MovieHeader.Height;
        mapped_.reset(new (std::nothrow) uint8_t[size_t{MappedStrideFor(width)} * height]());
        if (!mapped_) return false;
        if (ShowsColourImage(movie.MovieHeader.Colour)) {
            rgb_.reset(new (std::nothrow) uint8_t[size_t{RgbStrideFor(width)} * height]());
            if (!rgb_) return false;
        }
        return AllocatePayload();
    }

    // Reads and maps frame `index` and writes its file into `slot`.
    void Make(uint32_t index, const BatchExport& batch, Slot& slot) {
        slot.File.bytes.clear();  // keeps its room for the next file
        slot.Reason.clear();
        FrameFault fault;
        // One decoding thread per worker: the workers share out the cores.
        if (!ReadQmvFrame(movie_, index, raw_.get(), payload_, payloadSize_, &fault, 1)) {
            slot.Outcome = FrameOutcome::Unreadable;
            slot.Reason = fault.Reason();
            return;
        }
        // Only the BMP file (and a stack of display images) shows the
        // display image; the others are made of the raw frame alone.
        if (NeedsDisplayImages(batch) && !MapRawFrame(movie_.MovieHeader, raw_.get(), batch.ImageMin, batch.ImageMax,
                                                      intensity_, mapped_.get(), rgb_.get())) {
            slot.Outcome = FrameOutcome::Unreadable;
            slot.Reason = "no display image could be made of it";
            return;
        }
        const ShownFrame frame =
            MovieFrame(movie_.MovieHeader, movie_.FrameBytes, movie_.ShotNumber, &display_.MappedInfo,
                       &display_.RgbInfo, raw_.get(), mapped_.get(), rgb_.get(), static_cast<int32_t>(index));
        const bool made = batch.Sink ? batch.Sink->Encode(frame, slot.File) : WriteExport(batch.Kind, frame, slot.File);
        slot.Outcome = made ? FrameOutcome::Written : FrameOutcome::NotWritten;
    }

    static bool NeedsDisplayImages(const BatchExport& batch) {
        return batch.Sink ? batch.Sink->NeedsDisplayImages() : batch.Kind == ExportKind::Bmp;
    }

private:
    // Room for a compressed payload as large as a raw frame, as the viewer
    // keeps; a larger one grows the buffer.
    bool AllocatePayload() {
        return movie_.Codec == CodecKind::Raw || GrowBuffer(payload_, payloadSize_, movie_.FrameBytes);
    }

    const QmvMovie& movie_;
    const ExportDisplay& display_;
    std::unique_ptr<uint8_t[]> raw_, mapped_, rgb_;
    std::unique_ptr<uint8_t[]> payload_;
    uint32_t payloadSize_ = 0;
    IntensityTable intensity_;
};

// Creates the frame's file and writes the bytes a worker made; a file that
// could not be written completely is removed.
bool WriteFile(const BatchExport& batch, int32_t shot, uint32_t index, const MemoryOutput& bytes) {
    char name[kExportNameBytes];
    char path[kTextBytes];
    if (!ExportFileName(batch.Kind, shot, static_cast<int32_t>(index), name) ||
        !ComposeExportPath(batch.OutputDir, name, path))
        return false;
    OutputFile file;
    if (!file.Create(path)) return false;
    if (file.Write(bytes.bytes.data(), bytes.bytes.size()) && file.Close()) return true;
    file.Discard();
    return false;
}

bool Stops(const BatchExport& batch, FrameOutcome outcome) {
    return outcome == FrameOutcome::NotWritten || (batch.Sink && outcome == FrameOutcome::Unreadable);
}

}  // namespace

uint32_t FramesInRun(uint32_t first, uint32_t last, uint32_t step) {
    if (first > last || step == 0) return 0;
    return (last - first) / step + 1;
}

ExportDisplay CurrentExportDisplay() {
    return {MappedInfo, RgbInfo};
}

BatchResult ExportFrames(const BatchExport& batch) {
    BatchResult result;
    if (!batch.Movie) return result;
    const QmvMovie& movie = *batch.Movie;
    if (batch.First > batch.Last || batch.Last >= movie.FrameCount() || batch.Jobs == 0 || batch.Step == 0)
        return result;
    const uint64_t count = FramesInRun(batch.First, batch.Last, batch.Step);
    const unsigned wanted = static_cast<unsigned>(std::min<uint64_t>(batch.Jobs, count));

    // As many workers as memory allows, up to the number asked for.
    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned i = 0; i < wanted; ++i) {
        auto worker = std::unique_ptr<Worker>(new (std::nothrow) Worker(movie, batch.Display));
        if (!worker || !worker->Allocate(Worker::NeedsDisplayImages(batch))) break;
        workers.push_back(std::move(worker));
    }

    // Two slots beyond one per worker: a worker finds a free slot while the
    // oldest frame is being written and the next one waits for it.
    const unsigned slots = wanted + 2;
    PoolPlan plan;
    plan.items = count;
    plan.threads = static_cast<unsigned>(workers.size());
    plan.inFlight = slots;
    plan.aloneWithoutThreads = false;
    if (batch.TakenUp) plan.takenUp = [&](size_t inFlight) { batch.TakenUp(static_cast<unsigned>(inFlight)); };
    const PoolResult run = RunWorkerPool<Slot>(
        workers, plan,
        [&](std::unique_ptr<Worker>& worker, uint64_t k, Slot& slot) {
            worker->Make(static_cast<uint32_t>(batch.First + k * batch.Step), batch, slot);
        },
        // The files in frame order, on the calling thread.
        [&](uint64_t k, Slot& slot) {
            if (batch.Cancel && batch.Cancel->load()) {
                result.Cancelled = true;
                return false;
            }
            const uint32_t index = static_cast<uint32_t>(batch.First + k * batch.Step);
            FrameOutcome outcome = slot.Outcome;
            if (outcome == FrameOutcome::Written &&
                !(batch.Sink ? batch.Sink->Append(index, slot.File) : WriteFile(batch, movie.ShotNumber, index, slot.File)))
                outcome = FrameOutcome::NotWritten;
            if (outcome == FrameOutcome::Written) ++result.Written;
            if (outcome == FrameOutcome::Unreadable) ++result.Unreadable;
            if (batch.Done) batch.Done(index, outcome, slot.Reason);
            if (Stops(batch, outcome)) {
                result.Stopped = true;
                return false;
            }
            return true;
        });
    if (!run.ran) return result;
    result.Ran = true;
    result.Workers = run.threads;
    result.Slots = slots;
    return result;
}

bool ExportFramesInTurn(MovieViewer& viewer, ExportKind kind, uint32_t first, uint32_t last, uint32_t step,
                        const std::function<void(uint32_t frame, FrameOutcome outcome, const std::string& reason)>& done) {
    for (uint64_t i = first; i <= last; i += step > 0 ? step : 1) {
        const int frame = static_cast<int>(i);
        FrameOutcome outcome = FrameOutcome::Written;
        std::string reason;
        const bool shown = viewer.HasFrame() && viewer.CurFrame == frame;
        if (!shown && !viewer.ShowFrame(frame)) {
            outcome = FrameOutcome::Unreadable;
            reason = viewer.LastReadFault();
        } else if (!ExportFrame(viewer, kind)) {
            outcome = FrameOutcome::NotWritten;
        }
        if (done) done(static_cast<uint32_t>(i), outcome, reason);
        if (outcome == FrameOutcome::NotWritten) return false;
    }
    return true;
}
