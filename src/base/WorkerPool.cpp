#include "base/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

unsigned DefaultWorkerCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace worker_pool_detail {

size_t RingSize(const PoolPlan& plan) {
    return static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(plan.inFlight, 1), plan.items));
}

namespace {

using WorkFn = std::function<void(size_t worker, uint64_t item, size_t slot)>;
using HandBackFn = std::function<bool(uint64_t item, size_t slot)>;

bool Cancelled(const PoolPlan& plan) {
    return plan.cancel && plan.cancel->Cancelled();
}

// The shared part of a run with worker threads.
class Shared {
public:
    Shared(const PoolPlan& plan, size_t ringSize, const WorkFn& work)
        : plan_(plan), ringSize_(ringSize), work_(work), ready_(ringSize, 0) {}

    // A worker's loop: takes up the next item while the bound allows.
    void Work(size_t worker) {
        for (;;) {
            uint64_t item;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stop_ || taken_ == plan_.items || taken_ - handed_ < ringSize_; });
                if (stop_ || taken_ == plan_.items) return;
                if (Cancelled(plan_)) {
                    // No further item is handed out; the calling thread
                    // learns that the next one will not come.
                    StopLocked();
                    return;
                }
                item = taken_++;
                if (plan_.takenUp) plan_.takenUp(static_cast<size_t>(taken_ - handed_));
            }
            try {
                work_(worker, item, static_cast<size_t>(item % ringSize_));
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                StopLocked();
                return;
            }
            {
                std::lock_guard lock(mutex_);
                ready_[item % ringSize_] = 1;
            }
            filled_.notify_all();
        }
    }

    // The calling thread's part: the results in item order.
    void HandBack(const HandBackFn& handBack, PoolResult& result) {
        for (uint64_t k = 0; k < plan_.items; ++k) {
            const size_t slot = static_cast<size_t>(k % ringSize_);
            {
                std::unique_lock lock(mutex_);
                filled_.wait(lock, [&] { return ready_[slot] || failure_ || (stop_ && k >= taken_); });
                if (failure_ || !ready_[slot]) {
                    result.cancelled = !failure_;
                    return;
                }
            }
            if (Cancelled(plan_)) {
                result.cancelled = true;
                return;
            }
            const bool goOn = handBack(k, slot);
            {
                std::lock_guard lock(mutex_);
                ready_[slot] = 0;
                ++handed_;
                ++result.handedBack;
            }
            room_.notify_all();
            if (plan_.progress) plan_.progress(result.handedBack, plan_.items);
            if (!goOn) {
                result.stopped = true;
                return;
            }
        }
    }

    // The workers take up no further item.
    void Stop() {
        std::lock_guard lock(mutex_);
        StopLocked();
    }

    std::exception_ptr Failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    void StopLocked() {
        stop_ = true;
        room_.notify_all();
        filled_.notify_all();
    }

    const PoolPlan& plan_;
    const size_t ringSize_;
    const WorkFn& work_;

    std::mutex mutex_;
    std::condition_variable room_;    // an item was handed back, or the run stops
    std::condition_variable filled_;  // a result came in, or the run stops
    std::vector<char> ready_;         // the result in slot s is in
    uint64_t taken_ = 0;              // items taken up by the workers
    uint64_t handed_ = 0;             // items handed back
    bool stop_ = false;
    std::exception_ptr failure_;  // the first exception a worker's work threw
};

// The run on the calling thread alone, with the first state.
void RunAlone(const PoolPlan& plan, const WorkFn& work, const HandBackFn& handBack, PoolResult& result) {
    for (uint64_t k = 0; k < plan.items; ++k) {
        if (Cancelled(plan)) {
            result.cancelled = true;
            return;
        }
        if (plan.takenUp) plan.takenUp(1);
        work(0, k, 0);
        // As with workers: no result is handed back once the cancel is seen.
        if (Cancelled(plan)) {
            result.cancelled = true;
            return;
        }
        const bool goOn = handBack(k, 0);
        ++result.handedBack;
        if (plan.progress) plan.progress(result.handedBack, plan.items);
        if (!goOn) {
            result.stopped = true;
            return;
        }
    }
}

}  // namespace

PoolResult Run(const PoolPlan& plan, size_t states, size_t ringSize, const WorkFn& work, const HandBackFn& handBack) {
    PoolResult result;
    if (plan.items == 0) {
        result.ran = true;
        return result;
    }
    if (states == 0 || ringSize == 0) return result;
    const size_t wanted = std::min<uint64_t>({size_t{plan.threads}, states, plan.items});

    Shared shared(plan, ringSize, work);
    std::vector<std::thread> threads;
    threads.reserve(wanted);
    for (size_t w = 0; w < wanted; ++w) {
        try {
            threads.emplace_back(&Shared::Work, &shared, w);
        } catch (const std::system_error&) {
            break;  // go on with the workers that started
        }
    }
    if (threads.empty()) {
        if (plan.threads > 0 && !plan.aloneWithoutThreads) return result;
        result.ran = true;
        RunAlone(plan, work, handBack, result);
        return result;
    }

    result.ran = true;
    result.threads = static_cast<unsigned>(threads.size());
    std::exception_ptr thrown;  // what the calling thread's own part threw
    try {
        shared.HandBack(handBack, result);
    } catch (...) {
        thrown = std::current_exception();
    }
    shared.Stop();
    for (std::thread& t : threads) t.join();
    if (thrown) std::rethrow_exception(thrown);
    if (std::exception_ptr failure = shared.Failure()) std::rethrow_exception(failure);
    return result;
}

}  // namespace worker_pool_detail
