#include "analysis/Trace.h"

#include <algorithm>

#include "base/WorkerPool.h"

namespace {

// Frames a worker may run ahead of the oldest frame not yet handed over, per
// worker: bounds the memory of a trace of any length.
constexpr uint32_t kAheadPerWorker = 64;

// The frame of each place in a trace: first + i, or the i-th of the frames
// asked for by number.
struct TraceFrames {
    uint32_t first = 0;
    const std::vector<uint32_t>& chosen;
    uint32_t operator[](uint32_t i) const { return chosen.empty() ? first + i : chosen[i]; }
};

// One frame's result, waiting to be handed over.
struct Slot {
    FrameFault fault;
    RegionStats stats;
};

// Reads and measures one frame into `slot`.
void Measure(AreaReader& reader, MovieFile& file, const QmvMovie& movie, uint32_t frame, const FrameRect& area,
             Slot& slot) {
    slot.fault = reader.Read(file, movie, frame, area);
    slot.stats = slot.fault ? RegionStats{} : ComputeRegionStats(reader.View());
}

// Hands one frame's result to the sink and counts it.
void Deliver(const QmvMovie& movie, uint32_t frame, Slot& slot, const TraceSink& sink, TraceOutcome& out) {
    if (!slot.fault) {
        ++out.read;
        if (sink.point) sink.point({frame, movie.Time(frame), slot.stats});
    } else {
        ++out.unreadable;
        if (sink.failure) sink.failure({frame, movie.Time(frame), slot.fault.Kind, slot.fault.Reason()});
    }
}

}  // namespace

std::string TraceProblemText(const TraceOutcome& outcome) {
    switch (outcome.problem) {
        case TraceOutcome::None:
            return "";
        case TraceOutcome::RegionOutside:
            return "the region lies outside the frame";
        case TraceOutcome::NoFramesAsked:
            return "the movie has none of the frames asked for";
        case TraceOutcome::NoSuchFrame:
            return "the movie has no frame " + std::to_string(outcome.missing);
        case TraceOutcome::FileUnopenable:
            return "can't open '" + outcome.path + "'";
        case TraceOutcome::Failed:
            return outcome.note;
    }
    return "";
}

TraceOutcome RunTrace(const QmvMovie& movie, const TraceRequest& request, const CancelToken& cancel,
                      const TraceSink& sink) {
    TraceOutcome out;
    out.area = ClipRegion(request.region, movie.MovieHeader.Width, movie.MovieHeader.Height);
    if (out.area.Empty()) {
        out.problem = TraceOutcome::RegionOutside;
        return out;
    }
    const uint32_t count = movie.FrameCount();
    const uint32_t first = request.first;
    const uint32_t last = count == 0 ? 0 : std::min(request.last, count - 1);
    if (count == 0 || (request.frames.empty() && first > last) || request.frames.size() > UINT32_MAX) {
        out.problem = TraceOutcome::NoFramesAsked;
        return out;
    }
    for (const uint32_t frame : request.frames) {
        if (frame >= count) {
            out.problem = TraceOutcome::NoSuchFrame;
            out.missing = frame;
            return out;
        }
    }
    const TraceFrames frames{first, request.frames};
    MovieFile file;
    if (!file.Open(movie.Path.c_str())) {
        out.problem = TraceOutcome::FileUnopenable;
        out.path = movie.Path;
        return out;
    }
    out.ran = true;
    out.total = request.frames.empty() ? last - first + 1 : static_cast<uint32_t>(request.frames.size());
    const unsigned jobs = std::min<uint64_t>(request.jobs ? request.jobs : DefaultWorkerCount(), out.total);

    // With one job, or when no worker thread can be started, the calling
    // thread reads the frames alone.
    PoolPlan plan;
    plan.items = out.total;
    plan.threads = jobs > 1 ? jobs : 0;
    plan.inFlight = size_t{jobs} * kAheadPerWorker;
    plan.cancel = &cancel;
    if (sink.progress)
        plan.progress = [&](uint64_t done, uint64_t total) {
            sink.progress(static_cast<uint32_t>(done), static_cast<uint32_t>(total));
        };
    const FrameRect area = out.area;
    std::vector<AreaReader> readers(jobs);
    RunWorkerPool<Slot>(
        readers, plan,
        [&](AreaReader& reader, uint64_t i, Slot& slot) {
            Measure(reader, file, movie, frames[static_cast<uint32_t>(i)], area, slot);
        },
        [&](uint64_t i, Slot& slot) {
            Deliver(movie, frames[static_cast<uint32_t>(i)], slot, sink, out);
            return true;
        });
    out.cancelled = out.read + out.unreadable < out.total;
    return out;
}

BackgroundTrace::~BackgroundTrace() {
    Stop();
}

bool BackgroundTrace::Start(SharedMovie movie, const TraceRequest& request, std::function<void()> changed) {
    Stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        points_.clear();
        failures_.clear();
        outcome_ = TraceOutcome{};
    }
    return job_.Start(
        [this, movie = std::move(movie), request](BackgroundJob& job) {
            Run(*movie, request, job);
            return std::string();
        },
        std::move(changed));
}

void BackgroundTrace::Run(const QmvMovie& movie, const TraceRequest& request, BackgroundJob& job) {
    TraceSink sink;
    sink.point = [this](const TracePoint& p) {
        std::lock_guard<std::mutex> lock(mutex_);
        points_.push_back(p);
    };
    sink.failure = [this](const TraceFailure& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(f);
    };
    sink.progress = [&job](uint32_t done, uint32_t total) { job.Progress(done, total); };
    TraceOutcome outcome = RunTrace(movie, request, job.Token(), sink);
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = std::move(outcome);
}

BackgroundTrace::Status BackgroundTrace::GetStatus() const {
    // The job says finished only once the trace has left its outcome.
    const BackgroundJob::Status job = job_.GetStatus();
    std::lock_guard<std::mutex> lock(mutex_);
    Status status;
    status.running = job.running;
    status.finished = job.finished;
    status.done = static_cast<uint32_t>(job.done);
    status.total = static_cast<uint32_t>(job.finished ? outcome_.total : job.total);
    status.unreadable = static_cast<uint32_t>(failures_.size());
    if (job.finished) status.outcome = outcome_;
    if (job.failed) {
        // The trace threw (out of memory while the points grew): what came
        // in before stays, and the outcome says why it went no further.
        status.outcome.ran = false;
        status.outcome.problem = TraceOutcome::Failed;
        status.outcome.note = job.note;
    }
    return status;
}

size_t BackgroundTrace::CopyPoints(size_t from, std::vector<TracePoint>& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= points_.size()) return 0;
    out.insert(out.end(), points_.begin() + static_cast<ptrdiff_t>(from), points_.end());
    return points_.size() - from;
}

size_t BackgroundTrace::CopyFailures(size_t from, std::vector<TraceFailure>& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= failures_.size()) return 0;
    out.insert(out.end(), failures_.begin() + static_cast<ptrdiff_t>(from), failures_.end());
    return failures_.size() - from;
}

std::vector<TraceFailure> BackgroundTrace::Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}
