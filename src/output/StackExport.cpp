/*
 * Writes a run of movie frames as the pages of one TIFF file. ExportStack checks the request,
 * creates the file and hands the batch export a sink: Encode turns a frame into page bytes in
 * memory, and Append passes those bytes to the file. The outcome is then worked out from how the
 * run ended, and the file is either finished or discarded.
 */
#include "output/StackExport.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>


namespace {

// The batch export's pages go into the stack file.
class StackSink : public PageSink {
public:
    StackSink(TiffStackFile& file, const TiffPageFormat& format) : file_(file), format_(format) {}

    bool NeedsDisplayImages() const override { return format_.Pages == TiffPages::Display; }

    // The workers share a few encoders, each kept with its buffers for the
    // run: one is taken for a page and given back after it. (Not one
    // thread_local encoder per worker: MinGW's threads free such objects
    // unreliably at their exit.)
    bool Encode(const ShownFrame& frame, MemoryOutput& page) const override {
        // The lock covers only taking an encoder and giving it back, so pages are encoded in
        // parallel. The list never holds more encoders than there were Encode calls running at
        // once.
        std::unique_ptr<TiffPageEncoder> encoder;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                encoder = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!encoder) encoder.reset(new (std::nothrow) TiffPageEncoder);
        if (!encoder) return false;
        const bool made = encoder->Encode(format_, frame, page.bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            spare_.push_back(std::move(encoder));
        } catch (const std::bad_alloc&) {
            // dropped: the next page makes another
        }
        return made;
    }

    bool Append(uint32_t, const MemoryOutput& page) override {
        return file_.Append(page.bytes.data(), page.bytes.size());
    }

private:
    // Held by reference, so the file must outlive the sink.
    TiffStackFile& file_;
    TiffPageFormat format_;
    mutable std::mutex mutex_;  // guards spare_
    mutable std::vector<std::unique_ptr<TiffPageEncoder>> spare_;
};

}  // namespace

double MeanFrameInterval(const std::vector<double>& times, uint32_t first, uint32_t last, uint32_t step) {
    const uint32_t count = FramesInRun(first, last, step);
    if (count < 2) return 0;
    // The last frame really in the run, which may lie before last: three frames from 10 in steps
    // of 4 end at 18, even when last is 20. The mean then divides the time between frames 10 and
    // 18 by 2 intervals.
    const uint32_t end = first + (count - 1) * step;
    if (end >= times.size()) return 0;
    return (times[end] - times[first]) / (count - 1);
}

StackResult ExportStack(const StackExport& request) {
    StackResult result;
    if (!request.Movie) return result;
    const QmvMovie& movie = *request.Movie;
    const uint32_t pages = FramesInRun(request.First, request.Last, request.Step);
    // Each of these returns keeps the default outcome, BadRange, and comes before any file is
    // created.
    if (pages == 0 || request.Last >= movie.FrameCount() || request.Jobs == 0 ||
        (request.Pages == TiffPages::RawColour && !ShowsColourImage(movie.MovieHeader.Colour)))
        return result;

    const TiffPageFormat format = PageFormatFor(movie.MovieHeader, request.Pages, request.Compression);
    const double interval = MeanFrameInterval(movie.FrameIndex.Times, request.First, request.Last, request.Step);
    TiffStackFile file;
    const bool created = file.Create(
        request.Path, format, pages,
        [&](uint32_t page) {
            // Page numbers count from 0 within the stack: with First 10 and Step 5, page 2 is
            // frame 20. The check of Last against the frame count keeps the index into Times
            // within the movie's frames.
            const uint32_t frame = request.First + page * request.Step;
            return PageDescription(movie.MovieHeader, format, page, pages, interval, frame, movie.FrameIndex.Times[frame]);
        },
        request.BigTiffAbove);
    // Read before the test of created, so the result tells the file's kind on failure too.
    result.BigTiff = file.IsBigTiff();
    if (!created) {
        result.Outcome = StackOutcome::NotCreated;
        result.Problem = file.Problem();
        return result;
    }

    StackSink sink(file, format);
    BatchExport batch;
    batch.Movie = request.Movie;
    batch.Display = request.Display;
    batch.Cancel = request.Cancel;
    batch.First = request.First;
    batch.Last = request.Last;
    batch.Step = request.Step;
    batch.Jobs = request.Jobs;
    batch.Sink = &sink;
    batch.ImageMin = request.ImageMin;
    batch.ImageMax = request.ImageMax;
    bool unreadable = false;
    // Notes the frame that was not written and whether reading was the cause, since the batch
    // result is only asked below whether the run stopped. The caller's own callback comes after
    // that and may be empty.
    batch.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string& reason) {
        if (outcome != FrameOutcome::Written) {
            result.Frame = frame;
            unreadable = outcome == FrameOutcome::Unreadable;
        }
        if (request.Done) request.Done(frame, outcome, reason);
    };
    const BatchResult run = ExportFrames(batch);
    if (!run.Ran) {
        result.Outcome = StackOutcome::NoWorkers;
    } else if (request.Cancel && request.Cancel->load()) {
        result.Outcome = StackOutcome::Cancelled;
    } else if (run.Stopped) {
        result.Outcome = unreadable ? StackOutcome::Unreadable : StackOutcome::NotWritten;
    } else if (!file.Finish()) {
        result.Outcome = StackOutcome::NotWritten;
        result.Frame = request.Last;
    } else {
        result.Outcome = StackOutcome::Written;
        result.Pages = pages;
        return result;
    }
    // Every outcome but Written comes here. The message is fetched while the file object still
    // stands as the failure left it, before Discard.
    result.Problem = file.Problem();
    file.Discard();
    return result;
}
