#include "output/BatchExport.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/GrowBuffer.h"
#include "base/Settings.h"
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
    bool Ready = false;  // guarded by the run's lock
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
            slot.Reason = std::move(fault.Reason);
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

class Run {
public:
    Run(const BatchExport& batch, int32_t shot, unsigned slots) : batch_(batch), shot_(shot), ring_(slots) {}

    // A worker's loop: takes up the next frame while a slot is free.
    void Work(Worker& worker) {
        const uint64_t count = FramesInRun(batch_.First, batch_.Last, batch_.Step);
        for (;;) {
            uint32_t index;
            Slot* slot;
            {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [&] { return stop_ || taken_ == count || taken_ - released_ < ring_.size(); });
                if (stop_ || taken_ == count) return;
                index = static_cast<uint32_t>(batch_.First + taken_ * batch_.Step);
                slot = &ring_[taken_ % ring_.size()];
                ++taken_;
                if (batch_.TakenUp) batch_.TakenUp(static_cast<unsigned>(taken_ - released_));
            }
            worker.Make(index, batch_, *slot);
            {
                std::lock_guard lock(mutex_);
                slot->Ready = true;
            }
            ready_.notify_one();
        }
    }

    // The calling thread's part: the files in frame order.
    void Write(BatchResult& result) {
        const uint64_t count = FramesInRun(batch_.First, batch_.Last, batch_.Step);
        for (uint64_t k = 0; k < count; ++k) {
            Slot& slot = ring_[k % ring_.size()];
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return slot.Ready; });
            }
            if (batch_.Cancel && batch_.Cancel->load()) {
                Stop();
                result.Cancelled = true;
                return;
            }
            const uint32_t index = static_cast<uint32_t>(batch_.First + k * batch_.Step);
            FrameOutcome outcome = slot.Outcome;
            if (outcome == FrameOutcome::Written &&
                !(batch_.Sink ? batch_.Sink->Append(index, slot.File) : WriteFile(batch_, shot_, index, slot.File)))
                outcome = FrameOutcome::NotWritten;
            if (outcome == FrameOutcome::Written) ++result.Written;
            if (outcome == FrameOutcome::Unreadable) ++result.Unreadable;
            if (batch_.Done) batch_.Done(index, outcome, slot.Reason);
            {
                std::lock_guard lock(mutex_);
                slot.Ready = false;
                ++released_;
                if (Stops(outcome)) stop_ = true;
            }
            freed_.notify_all();
            if (Stops(outcome)) {
                result.Stopped = true;
                return;
            }
        }
    }

private:
    // The workers take up no further frame.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        freed_.notify_all();
    }

    bool Stops(FrameOutcome outcome) const {
        return outcome == FrameOutcome::NotWritten || (batch_.Sink && outcome == FrameOutcome::Unreadable);
    }

    const BatchExport& batch_;
    int32_t shot_;
    std::vector<Slot> ring_;  // frame k of the run goes into slot k % size
    std::mutex mutex_;
    std::condition_variable freed_;  // a slot was freed, or the run stops
    std::condition_variable ready_;  // a slot was filled
    uint64_t taken_ = 0;             // frames taken up by the workers
    uint64_t released_ = 0;          // frames whose slot was freed again
    bool stop_ = false;
};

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
    Run run(batch, movie.ShotNumber, slots);
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
        try {
            threads.emplace_back([&run, w = worker.get()] { run.Work(*w); });
        } catch (const std::system_error&) {
            break;  // go on with the workers that started
        }
    }
    if (threads.empty()) return result;
    result.Ran = true;
    result.Workers = static_cast<unsigned>(threads.size());
    result.Slots = slots;
    run.Write(result);
    for (std::thread& t : threads) t.join();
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
