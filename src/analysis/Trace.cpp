#include "analysis/Trace.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// How long a waiting thread sleeps before it looks at the cancel token
// again.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);

// Frames a worker may run ahead of the oldest frame not yet handed over, per
// worker: bounds the memory of a trace of any length.
constexpr uint32_t kAheadPerWorker = 64;

unsigned DefaultJobs() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// The frame of each place in a trace: first + i, or the i-th of the frames
// asked for by number.
struct TraceFrames {
    uint32_t first = 0;
    const std::vector<uint32_t>& chosen;
    uint32_t operator[](uint32_t i) const { return chosen.empty() ? first + i : chosen[i]; }
};

// One frame's result, waiting to be handed over.
struct Slot {
    bool ready = false;
    AreaFault fault = AreaFault::None;
    std::string reason;  // of a fault
    RegionStats stats;
};

// Reads and measures one frame into `slot`.
void Measure(AreaReader& reader, MovieFile& file, const QmvMovie& movie, uint32_t frame, const FrameRect& area,
             Slot& slot) {
    slot.fault = reader.Read(file, movie, frame, area);
    slot.stats = slot.fault == AreaFault::None ? ComputeRegionStats(reader.View()) : RegionStats{};
    slot.reason = slot.fault == AreaFault::None ? std::string() : reader.Reason();
}

// Hands one frame's result to the sink and counts it.
void Deliver(const QmvMovie& movie, uint32_t frame, Slot& slot, const TraceSink& sink, TraceOutcome& out) {
    if (slot.fault == AreaFault::None) {
        ++out.read;
        if (sink.point) sink.point({frame, movie.Time(frame), slot.stats});
    } else {
        ++out.unreadable;
        if (sink.failure) sink.failure({frame, movie.Time(frame), slot.fault, std::move(slot.reason)});
    }
    if (sink.progress) sink.progress(out.read + out.unreadable, out.total);
}

// The frames handed out to workers and their results, in a ring of slots.
class Pool {
public:
    Pool(const QmvMovie& movie, const FrameRect& area, MovieFile& file, const TraceFrames& frames, uint32_t total,
         uint32_t ahead, const CancelToken& cancel)
        : movie_(movie), area_(area), file_(file), frames_(frames), total_(total), cancel_(cancel), ring_(ahead) {}

    void Work() {
        AreaReader reader;
        for (;;) {
            uint32_t i;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                while (!stop_ && !cancel_.Cancelled() && next_ < total_ && next_ - handed_ >= ring_.size())
                    room_.wait_for(lock, kCancelPoll);
                if (stop_ || cancel_.Cancelled() || next_ >= total_) return;
                i = next_++;
            }
            Slot result;
            Measure(reader, file_, movie_, frames_[i], area_, result);
            result.ready = true;
            std::lock_guard<std::mutex> lock(mutex_);
            ring_[i % ring_.size()] = std::move(result);
            ready_.notify_one();
        }
    }

    // Hands the results over in frame order until all are through or the
    // trace is cancelled; then stops the workers.
    void HandOver(const TraceSink& sink, TraceOutcome& out) {
        for (uint32_t i = 0; i < total_ && !cancel_.Cancelled(); ++i) {
            Slot slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                Slot& s = ring_[i % ring_.size()];
                while (!s.ready && !cancel_.Cancelled()) ready_.wait_for(lock, kCancelPoll);
                if (!s.ready) break;
                slot = std::move(s);
                s.ready = false;
                ++handed_;
                room_.notify_one();
            }
            Deliver(movie_, frames_[i], slot, sink, out);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        room_.notify_all();
    }

private:
    const QmvMovie& movie_;
    const FrameRect area_;
    MovieFile& file_;
    const TraceFrames frames_;
    const uint32_t total_;
    const CancelToken& cancel_;

    std::mutex mutex_;
    std::condition_variable room_;   // a slot came free, or stop_
    std::condition_variable ready_;  // a result came in
    std::vector<Slot> ring_;         // result of frame i in ring_[i % size]
    uint32_t next_ = 0;              // frames handed out to workers
    uint32_t handed_ = 0;            // frames handed over to the sink
    bool stop_ = false;
};

}  // namespace

TraceOutcome RunTrace(const QmvMovie& movie, const TraceRequest& request, const CancelToken& cancel,
                      const TraceSink& sink) {
    TraceOutcome out;
    out.area = ClipRegion(request.region, movie.MovieHeader.Width, movie.MovieHeader.Height);
    if (out.area.Empty()) {
        out.problem = "the region lies outside the frame";
        return out;
    }
    const auto count = static_cast<uint32_t>(
        std::min<uint64_t>({movie.FrameCount(), movie.FrameIndex.Offsets.size(), movie.FrameIndex.Times.size()}));
    const uint32_t first = request.first;
    const uint32_t last = count == 0 ? 0 : std::min(request.last, count - 1);
    if (count == 0 || (request.frames.empty() && first > last) || request.frames.size() > UINT32_MAX) {
        out.problem = "the movie has none of the frames asked for";
        return out;
    }
    for (const uint32_t frame : request.frames) {
        if (frame >= count) {
            out.problem = "the movie has no frame " + std::to_string(frame);
            return out;
        }
    }
    const TraceFrames frames{first, request.frames};
    MovieFile file;
    if (!file.Open(movie.Path.c_str())) {
        out.problem = "can't open '" + movie.Path + "'";
        return out;
    }
    out.ran = true;
    out.total = request.frames.empty() ? last - first + 1 : static_cast<uint32_t>(request.frames.size());
    const unsigned jobs = std::min<uint64_t>(request.jobs ? request.jobs : DefaultJobs(), out.total);

    std::vector<std::thread> workers;
    std::unique_ptr<Pool> pool;
    if (jobs > 1) {
        pool = std::make_unique<Pool>(movie, out.area, file, frames, out.total, jobs * kAheadPerWorker, cancel);
        for (unsigned j = 0; j < jobs; ++j) {
            try {
                workers.emplace_back(&Pool::Work, pool.get());
            } catch (const std::system_error&) {
                break;  // as many as could be had
            }
        }
    }
    if (!workers.empty()) {
        pool->HandOver(sink, out);
        for (std::thread& w : workers) w.join();
    } else {
        AreaReader reader;
        for (uint32_t i = 0; i < out.total && !cancel.Cancelled(); ++i) {
            Slot slot;
            Measure(reader, file, movie, frames[i], out.area, slot);
            Deliver(movie, frames[i], slot, sink, out);
        }
    }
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
        status.outcome.problem = job.note;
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
