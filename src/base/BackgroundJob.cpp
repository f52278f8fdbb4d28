/*
 * Runs one piece of work at a time on its own thread and keeps its status for other threads to
 * read. Start clears the old state and launches Run; the work reports through Progress, Run
 * records how it ended, and GetStatus copies the result out, all under one mutex. `changed` is
 * copied under that mutex but called after its release, so the callback may itself call GetStatus.
 */
#include "base/BackgroundJob.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

namespace {

// How often, at most, a running job tells its window of progress.
constexpr auto kChangedInterval = std::chrono::milliseconds(20);

}  // namespace

BackgroundJob::~BackgroundJob() {
    Stop();
}

bool BackgroundJob::Start(std::function<std::string(BackgroundJob&)> work, std::function<void()> changed) {
    // Comes before the lock: the old thread needs the mutex to finish, so joining it while holding
    // the mutex would deadlock. Assigning to a thread still joinable would also end the program.
    Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_.Reset();
    status_ = Status{};
    status_.running = true;
    changed_ = std::move(changed);
    start_ = std::chrono::steady_clock::now();
    told_ = start_ - kChangedInterval;  // the first step is told at once
    try {
        thread_ = std::thread(&BackgroundJob::Run, this, std::move(work));
    } catch (const std::system_error&) {
        status_.running = false;
        return false;
    }
    return true;
}

namespace {

// The note of work that threw. Empty when even that cannot be had (no
// memory left for the text).
std::string FailureNote(const std::exception_ptr& thrown) {
    try {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            return "failed: out of memory";
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        } catch (...) {
            return "failed: an unknown error";
        }
    } catch (...) {
        return std::string();
    }
}

}  // namespace

void BackgroundJob::Run(std::function<std::string(BackgroundJob&)> work) {
    std::string note;
    std::exception_ptr thrown;
    try {
        note = work(*this);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) note = FailureNote(thrown);
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_.note = std::move(note);
        status_.seconds = SecondsSinceStart();
        // Tells whether Cancel was called by now, so work that ran to its end despite a late
        // Cancel still counts as cancelled.
        status_.cancelled = cancel_.Cancelled();
        status_.failed = thrown != nullptr;
        status_.running = false;
        status_.finished = true;
        changed = changed_;
    }
    if (changed) changed();
}

void BackgroundJob::Progress(uint64_t done, uint64_t total) {
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_.done = done;
        status_.total = total;
        const auto now = std::chrono::steady_clock::now();
        // Steps within 20 ms of the last call update the status silently; Run's closing call has
        // no such limit, so the final figures are announced.
        if (now - told_ >= kChangedInterval) {
            told_ = now;
            changed = changed_;
        }
    }
    if (changed) changed();
}

void BackgroundJob::Cancel() {
    cancel_.Cancel();
}

// Waits as long as the work takes to notice the flag. Not for the job's own thread, which cannot
// join itself.
void BackgroundJob::Stop() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

double BackgroundJob::SecondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

BackgroundJob::Status BackgroundJob::GetStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Status status = status_;
    if (status.running) status.seconds = SecondsSinceStart();
    return status;
}

double SecondsLeft(uint64_t done, uint64_t total, double seconds) {
    // The negated comparison also catches NaN.
    if (done == 0 || !(seconds >= 0)) return -1;
    if (done >= total) return 0;
    // 50 of 200 steps in 10 s give 0.2 s a step, so 30 s for the other 150.
    return seconds / static_cast<double>(done) * static_cast<double>(total - done);
}

std::string TimeLeftText(double seconds) {
    if (!(seconds >= 0)) return "estimating the time left...";
    if (seconds < 1) return "less than a second left";
    // Rounded before the unit is chosen: 59.6 becomes 60 and reads "about 1 min 00 s left".
    const auto whole = static_cast<unsigned long long>(std::llround(seconds));
    char text[64];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "about %llu h %02llu min left", whole / 3600, whole % 3600 / 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "about %llu min %02llu s left", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "about %llu s left", whole);
    return text;
}

std::string FramesDoneText(uint64_t done, uint64_t total) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu of %llu frames done", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total));
    return text;
}
