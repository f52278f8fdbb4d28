// A region's time trace: the statistics of one rectangle of every frame in
// a range, read (only the rectangle) and measured on worker threads and
// handed over in frame order. Frames that cannot be read are handed over as
// failures with their reason, never given as zeros. A trace can be
// cancelled between frames; no thread outlives the call (RunTrace) or the
// object (BackgroundTrace) that started it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/AnalysisText.h"
#include "analysis/AreaReader.h"
#include "base/BackgroundJob.h"

struct TraceRequest {
    PixelRect region;            // clipped to the frame
    uint32_t first = 0;          // frames first to last of the movie, both included,
    uint32_t last = UINT32_MAX;  // cut to the movie's frames
    unsigned jobs = 0;           // worker threads; 0: one per core
    // When not empty, these frames (each one the movie has, in any order,
    // repeats allowed) instead of first to last, handed over in this order.
    std::vector<uint32_t> frames;
};

// What the caller hears, on the thread that runs the trace, in frame order
// (the order of request.frames when it is given).
// Each may be left empty.
struct TraceSink {
    std::function<void(const TracePoint&)> point;                 // a frame read and measured
    std::function<void(const TraceFailure&)> failure;             // a frame that could not be read, and why
    std::function<void(uint32_t done, uint32_t total)> progress;  // after each frame of either kind
};

struct TraceOutcome {
    // Why nothing was read (ran is false); TraceProblemText words it.
    enum Problem {
        None,
        RegionOutside,   // the region lies wholly outside the frame
        NoFramesAsked,   // the range holds none of the movie's frames
        NoSuchFrame,     // a frame asked for by number is not in the movie (`missing`)
        FileUnopenable,  // the movie's file could not be opened (`path`)
        Failed,          // the trace failed while it ran (`note`: the job's words)
    };
    bool ran = false;  // false: nothing was read, `problem` says why
    Problem problem = None;
    uint32_t missing = 0;  // the frame of NoSuchFrame
    std::string path;      // the file of FileUnopenable
    std::string note;      // the words of Failed
    FrameRect area;       // the region clipped to the frame
    uint32_t total = 0;   // frames in the range
    uint32_t read = 0;    // frames measured
    uint32_t unreadable = 0;
    bool cancelled = false;  // stopped before the end of the range
};

// Why a trace did not run, in words: "the region lies outside the frame",
// "the movie has none of the frames asked for", "can't open 'PATH'", ...;
// empty when it ran.
std::string TraceProblemText(const TraceOutcome& outcome);

// Runs the trace on `request.jobs` workers (at most one per frame; with one,
// on the calling thread alone) and returns when it is over or cancelled:
// each frame whose reading began is finished first, so a cancel takes
// effect within one frame's time. The movie's file is opened once and read
// by all workers with positioned reads.
TraceOutcome RunTrace(const QmvMovie& movie, const TraceRequest& request, const CancelToken& cancel,
                      const TraceSink& sink);

// One movie of a trace of several movies side by side on one time axis
// (one pane of the viewer).
struct TraceSource {
    SharedMovie movie;         // the pane's movie
    PixelRect region;          // the pane's region
    std::string label;         // legend text, e.g. "shot 40123, camera Phantom 1"
    double offsetSeconds = 0;  // added to the movie's recorded times on the common axis
};

// The requests of a trace of several sources on one time axis, one per
// source, the first source (the active pane) traced over its frames
// `first` to `last` (cut to its movie), each with its source's region:
// - the first traces those frames;
// - every other source traces all its frames when first to last is the
//   whole of the first's movie (from frame 0 to its last frame);
// - else the frames whose time plus the source's offset lies from the
//   smallest to the greatest time plus offset of the first's frames first
//   to last (both ends included, times that are no number left out): from
//   the first frame's time to the last one's for times in order. These in
//   frame order: as a range (`first`, `last`) when they follow each other,
//   else by number (`frames`).
// A source with none of its frames in that time (or without a movie) gets
// a request of no frames (`first` above `last`), which RunTrace refuses as
// NoFramesAsked. No requests without sources.
std::vector<TraceRequest> SourceRequests(const std::vector<TraceSource>& sources, uint32_t first, uint32_t last);

// A movie and what to trace of it, one of the traces a BackgroundTrace
// runs one after the other.
struct TraceJob {
    SharedMovie movie;
    TraceRequest request;
};

// A trace running in the background, for a window, on a BackgroundJob: it
// collects the points and failures as they come, in frame order, and calls
// `changed` on its own thread when frames have come in (after the first
// frame, then at most every 20 ms) and once more at the end. `changed` must
// not wait for the thread that stops the trace (a window posts itself a
// message there). The destructor cancels a running trace and waits for its
// end.
class BackgroundTrace {
public:
    BackgroundTrace() = default;
    ~BackgroundTrace();
    BackgroundTrace(const BackgroundTrace&) = delete;
    BackgroundTrace& operator=(const BackgroundTrace&) = delete;

    // Starts a trace of `movie` (kept open while the trace runs), first
    // stopping (and forgetting) any trace before. False when its thread
    // cannot be started.
    bool Start(SharedMovie movie, const TraceRequest& request, std::function<void()> changed = {});
    // The same for several traces, run one after the other on the one
    // thread, each on the workers its request asks for: the progress counts
    // the frames of all, a cancel stops the one running and those after it
    // read nothing (each ends cancelled). A trace that cannot run (its
    // outcome says why) takes its frames out of the total and the next one
    // starts.
    bool Start(std::vector<TraceJob> jobs, std::function<void()> changed = {});
    // Asks the trace to stop; returns at once.
    void Cancel() { job_.Cancel(); }
    // Cancels and waits until the trace has ended.
    void Stop() { job_.Stop(); }

    // What the trace has come to. With several traces, `done`, `total` and
    // `unreadable` count the frames of all (`total` the frames of those
    // that ran or may still run), `outcome` is the first trace's and
    // `outcomes` holds each trace's, in the order given.
    struct Status {
        bool running = false;  // started and not yet over
        uint32_t done = 0;     // frames handed over (read or not)
        uint32_t total = 0;    // frames in the range (0 before the start)
        uint32_t unreadable = 0;
        bool finished = false;  // over, with `outcome` filled in
        TraceOutcome outcome;
        std::vector<TraceOutcome> outcomes;  // once finished
    };
    Status GetStatus() const;
    // Appends the points from number `from` on (counted from 0 in frame
    // order) to `out`; returns how many it appended. Of the first trace, or
    // of trace number `trace` (from 0; none of a trace not started).
    size_t CopyPoints(size_t from, std::vector<TracePoint>& out) const { return CopyPoints(0, from, out); }
    size_t CopyPoints(size_t trace, size_t from, std::vector<TracePoint>& out) const;
    // The same for the frames that could not be read.
    size_t CopyFailures(size_t from, std::vector<TraceFailure>& out) const { return CopyFailures(0, from, out); }
    size_t CopyFailures(size_t trace, size_t from, std::vector<TraceFailure>& out) const;
    std::vector<TraceFailure> Failures() const;

private:
    // What one trace has found so far.
    struct Found {
        std::vector<TracePoint> points;
        std::vector<TraceFailure> failures;
        TraceOutcome outcome;
    };
    void Run(const std::vector<TraceJob>& jobs, BackgroundJob& job);

    mutable std::mutex mutex_;  // guards the one below
    std::vector<Found> found_;  // one per trace started
    BackgroundJob job_;  // last: its thread ends before the members above go
};
