// Long work on a thread of its own, for a window that shows its progress
// and offers Cancel: the work tells how many of its steps are done and
// looks at the cancel flag between steps; the window hears `changed` on the
// job's thread (after the first step, then at most every 20 ms, and once
// more at the end) and reads the progress when it likes. What the work
// throws ends the job, not the program: the job ends as failed, its note
// saying why ("failed: out of memory"). `changed` must not
// wait for the thread that stops the job (a window posts itself a message
// there). No thread outlives the object: its destructor cancels a running
// job and waits for its end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/CancelToken.h"

class BackgroundJob {
public:
    BackgroundJob() = default;
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Starts `work` on a new thread, first stopping (and forgetting) any
    // job before. The work runs until it returns; what it returns is kept as
    // the job's note. Work that throws ends the job as failed, with the note
    // "failed: out of memory" for std::bad_alloc, "failed: " and what() for
    // another std::exception. False when the thread cannot be started.
    bool Start(std::function<std::string(BackgroundJob& job)> work, std::function<void()> changed = {});
    // Asks the job to stop; returns at once.
    void Cancel();
    // Cancels and waits until the job has ended.
    void Stop();

    // For the work: what Cancel sets, and its steps done so far.
    const CancelToken& Token() const { return cancel_; }
    const std::atomic<bool>& CancelFlag() const { return cancel_.Flag(); }
    bool Cancelled() const { return cancel_.Cancelled(); }
    void Progress(uint64_t done, uint64_t total);

    struct Status {
        bool running = false;   // started and not yet over
        bool finished = false;  // over, with `note` filled in
        bool cancelled = false;
        bool failed = false;  // the work threw; `note` says what
        uint64_t done = 0;
        uint64_t total = 0;
        double seconds = 0;  // since the start (to the end, once finished)
        std::string note;    // what the work returned
    };
    Status GetStatus() const;

private:
    void Run(std::function<std::string(BackgroundJob&)> work);
    double SecondsSinceStart() const;

    mutable std::mutex mutex_;  // guards everything below but the thread and the flag
    Status status_;
    std::function<void()> changed_;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::steady_clock::time_point told_{};
    CancelToken cancel_;
    std::thread thread_;
};

// The seconds left of a job that has done `done` of `total` steps in
// `seconds`, at the mean pace so far; negative while that is not known
// (nothing done yet).
double SecondsLeft(uint64_t done, uint64_t total, double seconds);

// "about 1 h 05 min left", "about 2 min 07 s left", "about 12 s left",
// "less than a second left"; "estimating the time left..." for a
// negative value.
std::string TimeLeftText(double seconds);

// "37 of 700 frames done".
std::string FramesDoneText(uint64_t done, uint64_t total);
