/*
 * Measures one region over many frames and hands each frame's statistics, or the reason it could
 * not be read, to a sink. RunTrace checks the request, then has a worker pool run Measure for each
 * frame and passes the results to Deliver. SourceRequests prepares matching requests for several
 * movies from the first one's time span. BackgroundTrace runs such requests one after another in a
 * job and collects the results under a mutex, from which callers copy what is new while the job is
 * still running.
 */
#include "analysis/Trace.h"

#include <algorithm>
#include <cmath>

#include "base/WorkerPool.h"

namespace {

// Frames a worker may run ahead of the oldest frame not yet handed over, per
// worker: bounds the memory of a trace of any length.
constexpr uint32_t kAheadPerWorker = 64;

// The frame of each place in a trace: first + i, or the i-th of the frames
// asked for by number.
struct TraceFrames {
    uint32_t first = 0;
    // A reference, not a copy: the request's list must outlive this object, as it does within
    // RunTrace.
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
    // The reader's view is measured only after a read without a fault; otherwise the slot gets
    // empty statistics, so no samples of a failed read are counted.
    slot.fault = reader.Read(file, movie, frame, area);
    slot.stats = slot.fault ? RegionStats{} : ComputeRegionStats(reader.View());
}

// Hands one frame's result to the sink and counts it.
void Deliver(const QmvMovie& movie, uint32_t frame, Slot& slot, const TraceSink& sink, TraceOutcome& out) {
    // The counts go up even when the sink has no callback for the result, because RunTrace derives
    // `cancelled` from them and BackgroundTrace its progress.
    if (!slot.fault) {
        ++out.read;
        if (sink.point) sink.point({frame, movie.Time(frame), slot.stats});
    } else {
        ++out.unreadable;
        if (sink.failure) sink.failure({frame, movie.Time(frame), slot.fault.Kind, slot.fault.Reason()});
    }
}

// The frames a request asks of `movie`, as RunTrace counts them when it
// runs.
uint64_t PlannedFrames(const QmvMovie& movie, const TraceRequest& request) {
    // Only an estimate for progress: the region, the listed frame numbers and the file are not
    // checked here, so RunTrace may still refuse the request. A range of 10 to 500 in a movie of
    // 100 frames counts as 99 - 10 + 1 = 90.
    if (!request.frames.empty()) return request.frames.size();
    const uint32_t count = movie.FrameCount();
    if (count == 0) return 0;
    const uint32_t last = std::min(request.last, count - 1);
    return request.first > last ? 0 : uint64_t{last} - request.first + 1;
}

}  // namespace

// Gives one request per source, in the same order, so that results can be matched by index. The
// first source keeps the asked range; the others get the frames whose time, shifted by their
// offset, falls within the first's span.
std::vector<TraceRequest> SourceRequests(const std::vector<TraceSource>& sources, uint32_t first, uint32_t last) {
    std::vector<TraceRequest> requests;
    if (sources.empty()) return requests;
    const TraceSource& lead = sources[0];
    TraceRequest request;
    request.region = lead.region;
    request.first = first;
    request.last = last;
    requests.push_back(request);

    const uint32_t leadCount = lead.movie ? lead.movie->FrameCount() : 0;
    const uint32_t end = leadCount == 0 ? 0 : std::min(last, leadCount - 1);
    // When the first movie is taken whole, the others are too, and no times are compared, so
    // frames outside the first's span are kept as well.
    const bool whole = leadCount > 0 && first == 0 && end == leadCount - 1;
    // The first's times on the common axis.
    double low = INFINITY, high = -INFINITY;
    // If no finite time is found, low stays above high and no frame of the other movies can match.
    for (uint32_t frame = first; !whole && leadCount > 0 && frame <= end; ++frame) {
        const double at = lead.movie->Time(frame) + lead.offsetSeconds;
        if (!std::isfinite(at)) continue;
        low = std::min(low, at);
        high = std::max(high, at);
    }
    for (size_t k = 1; k < sources.size(); ++k) {
        const TraceSource& source = sources[k];
        TraceRequest other;
        other.region = source.region;
        // None, unless frames are found below.
        other.first = 1;
        // First above last with an empty frame list is the form RunTrace answers with
        // NoFramesAsked.
        other.last = 0;
        if (source.movie && whole) {
            other.first = 0;
            // RunTrace cuts this down to the movie's own last frame.
            other.last = UINT32_MAX;
        } else if (source.movie) {
            std::vector<uint32_t> frames;
            const uint32_t count = source.movie->FrameCount();
            for (uint32_t frame = 0; frame < count; ++frame) {
                const double at = source.movie->Time(frame) + source.offsetSeconds;
                // A time that is not a number fails both comparisons and leaves its frame out.
                if (at >= low && at <= high) frames.push_back(frame);
            }
            // The numbers were gathered in ascending order, so a span equal to the count means
            // there are no gaps. Frames 4, 5, 6 give 6 - 4 + 1 = 3 and become a range; 4 and 6
            // give 3 against 2 and stay a list.
            if (!frames.empty() && frames.back() - frames.front() + 1 == frames.size()) {
                other.first = frames.front();
                other.last = frames.back();
            } else {
                // An empty list also lands here and leaves the range at 1 to 0, that is, no
                // frames.
                other.frames = std::move(frames);
            }
        }
        requests.push_back(std::move(other));
    }
    return requests;
}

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

// Every refusal returns before `ran` is set and before the sink hears anything. Once running, a
// frame that cannot be read is reported and counted, and the trace goes on.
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
    // The test for an empty movie keeps count - 1 from wrapping round to the largest number.
    const uint32_t last = count == 0 ? 0 : std::min(request.last, count - 1);
    // The range matters only when no frames are listed. The list's size is limited because places
    // in a trace are counted in 32 bits.
    if (count == 0 || (request.frames.empty() && first > last) || request.frames.size() > UINT32_MAX) {
        out.problem = TraceOutcome::NoFramesAsked;
        return out;
    }
    // All listed numbers are checked up front, so one missing frame refuses the whole trace
    // instead of ending it halfway.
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
    // No more jobs than frames: 8 jobs asked for 3 frames become 3, with 3 readers and at most 3 *
    // 64 = 192 frames in flight.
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
    // One reader per job, so that workers do not share the one holding the samples they are
    // measuring.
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
    // Failed frames count as handed over, so only frames never delivered make the trace cancelled.
    // A stop that comes after the last delivery leaves it complete.
    out.cancelled = out.read + out.unreadable < out.total;
    return out;
}

// The job's work holds `this` and writes to found_, so it is stopped before the members go.
BackgroundTrace::~BackgroundTrace() {
    Stop();
}

bool BackgroundTrace::Start(SharedMovie movie, const TraceRequest& request, std::function<void()> changed) {
    std::vector<TraceJob> jobs;
    jobs.push_back({std::move(movie), request});
    return Start(std::move(jobs), std::move(changed));
}

bool BackgroundTrace::Start(std::vector<TraceJob> jobs, std::function<void()> changed) {
    // The previous run comes to its end first, since it writes to found_ by index and the list is
    // about to be emptied and resized.
    Stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        found_.clear();
        found_.resize(jobs.size());
    }
    // The job takes over the list of traces. found_ was sized from it beforehand, while it still
    // had its entries.
    return job_.Start(
        [this, jobs = std::move(jobs)](BackgroundJob& job) {
            Run(jobs, job);
            return std::string();
        },
        std::move(changed));
}

// Runs the traces in turn and reports them as a single progress count. Each trace's results go to
// the entry of found_ with its own index, under the mutex, because other threads may be copying
// from it.
void BackgroundTrace::Run(const std::vector<TraceJob>& jobs, BackgroundJob& job) {
    std::vector<uint64_t> planned;
    uint64_t total = 0;
    for (const TraceJob& one : jobs) {
        planned.push_back(one.movie ? PlannedFrames(*one.movie, one.request) : 0);
        total += planned.back();
    }
    uint64_t before = 0;  // frames handed over by the traces before
    for (size_t i = 0; i < jobs.size(); ++i) {
        TraceSink sink;
        sink.point = [this, i](const TracePoint& p) {
            std::lock_guard<std::mutex> lock(mutex_);
            found_[i].points.push_back(p);
        };
        sink.failure = [this, i](const TraceFailure& f) {
            std::lock_guard<std::mutex> lock(mutex_);
            found_[i].failures.push_back(f);
        };
        // `before` and `total` are captured by reference, so they must outlive the sink. With 100
        // frames already handed over, a second trace's 20th is reported as 120.
        sink.progress = [&job, &before, &total](uint32_t done, uint32_t) { job.Progress(before + done, total); };
        TraceOutcome outcome;
        if (jobs[i].movie)
            outcome = RunTrace(*jobs[i].movie, jobs[i].request, job.Token(), sink);
        else
            outcome.problem = TraceOutcome::NoFramesAsked;  // no movie, no frames
        before += uint64_t{outcome.read} + outcome.unreadable;
        // A trace that was refused takes its planned frames out of the total, or progress could
        // not reach the end: plans of 100 and 50 with the first refused leave 50.
        if (!outcome.ran) total -= planned[i];
        if (jobs.size() > 1) job.Progress(before, total);
        // The outcome is moved away last, after its counts have been used above.
        std::lock_guard<std::mutex> lock(mutex_);
        found_[i].outcome = std::move(outcome);
    }
}

BackgroundTrace::Status BackgroundTrace::GetStatus() const {
    // The job says finished only once the traces have left their outcomes.
    const BackgroundJob::Status job = job_.GetStatus();
    std::lock_guard<std::mutex> lock(mutex_);
    Status status;
    status.running = job.running;
    status.finished = job.finished;
    status.done = static_cast<uint32_t>(job.done);
    status.total = static_cast<uint32_t>(job.total);
    // Counted from the failures gathered so far, so the number grows while the traces run.
    for (const Found& found : found_) status.unreadable += static_cast<uint32_t>(found.failures.size());
    if (job.finished) {
        // The planned total gives way to the sum of what the traces themselves report.
        status.total = 0;
        for (const Found& found : found_) {
            status.total += found.outcome.total;
            status.outcomes.push_back(found.outcome);
        }
        if (!found_.empty()) status.outcome = found_[0].outcome;
    }
    if (job.failed) {
        // The trace threw (out of memory while the points grew): what came
        // in before stays, and the outcome says why it went no further.
        status.outcome.ran = false;
        status.outcome.problem = TraceOutcome::Failed;
        status.outcome.note = job.note;
    }
    return status;
}

// Appends the points from index `from` on and returns how many, so a caller can add that to `from`
// and ask only for news next time. With 10 points and `from` 7, three are appended; an unknown
// trace or nothing new leaves `out` as it was.
size_t BackgroundTrace::CopyPoints(size_t trace, size_t from, std::vector<TracePoint>& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (trace >= found_.size()) return 0;
    const std::vector<TracePoint>& points = found_[trace].points;
    if (from >= points.size()) return 0;
    out.insert(out.end(), points.begin() + static_cast<ptrdiff_t>(from), points.end());
    return points.size() - from;
}

// Works as CopyPoints does, with its own count: failures and points grow separately, so a caller
// keeps one position for each.
size_t BackgroundTrace::CopyFailures(size_t trace, size_t from, std::vector<TraceFailure>& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (trace >= found_.size()) return 0;
    const std::vector<TraceFailure>& failures = found_[trace].failures;
    if (from >= failures.size()) return 0;
    out.insert(out.end(), failures.begin() + static_cast<ptrdiff_t>(from), failures.end());
    return failures.size() - from;
}

// Gives the first trace's failures only, as a copy that stays valid when a new start empties the
// list.
std::vector<TraceFailure> BackgroundTrace::Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return found_.empty() ? std::vector<TraceFailure>() : found_[0].failures;
}
