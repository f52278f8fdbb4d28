// An ordered, bounded pool of worker threads. Work items 0 .. n-1 are
// handed out in turn to worker threads, each with a state of its own (a
// reader with its buffers, say); each item's result is handed back on the
// calling thread strictly in item order. Only a fixed number of items are in
// flight at a time (taken up by a worker and not yet handed back), so the
// memory of a run is bounded whatever its length: the result of item k
// lives in slot k % bound of a ring, reused from one item to the next.
//
// Stopping: a cancel (set from any thread) stops the handing out of items;
// the items whose work began are finished, then the workers end and no
// further result is handed back. The hand-back may also stop the run. Work
// that throws stops the run likewise: once every worker has ended the
// exception is rethrown on the calling thread (so a BackgroundJob reports
// it). The pool waits on condition variables, never for a while, and no
// thread outlives the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/CancelToken.h"

// The number of workers to start when none is asked for: one per core, at
// least one.
unsigned DefaultWorkerCount();

struct PoolPlan {
    uint64_t items = 0;    // the work items 0 .. items-1
    unsigned threads = 1;  // worker threads to start, one per state and no more than there are items;
                           // 0: the calling thread does the work alone, with the first state
    size_t inFlight = 1;   // items taken up and not yet handed back, at most (at least 1)
    // When no thread can be started: true, the calling thread does the work
    // alone; false, the run is given up (PoolResult::ran false).
    bool aloneWithoutThreads = true;
    const CancelToken* cancel = nullptr;
    // On the calling thread, after each item handed back.
    std::function<void(uint64_t done, uint64_t total)> progress;
    // On the worker, as it takes up an item: the items then in flight. It
    // must not wait for the run.
    std::function<void(size_t inFlight)> takenUp;
};

struct PoolResult {
    bool ran = false;         // false: no thread could be started (or no state given), nothing was done
    unsigned threads = 0;     // worker threads that ran; 0: the calling thread worked alone
    uint64_t handedBack = 0;  // items whose results were handed back
    bool cancelled = false;   // the cancel stopped the run before its last item
    bool stopped = false;     // the hand-back stopped the run
};

namespace worker_pool_detail {

// The ring's size: the in-flight bound, no larger than the run.
size_t RingSize(const PoolPlan& plan);

// The run itself: `work(worker, item, slot)` on worker `worker` (or on the
// calling thread as worker 0), `handBack(item, slot)` on the calling thread;
// slot is item % ringSize.
PoolResult Run(const PoolPlan& plan, size_t states, size_t ringSize,
               const std::function<void(size_t worker, uint64_t item, size_t slot)>& work,
               const std::function<bool(uint64_t item, size_t slot)>& handBack);

}  // namespace worker_pool_detail

// Runs the items of `plan` on the pool. `work(State&, uint64_t item,
// Result&)` fills an item's result on a worker (the Result object is that of
// an earlier item, reused: it keeps its buffers); `handBack(uint64_t item,
// Result&)` receives it on the calling thread, in item order, and returns
// false to stop the run. Returns once every worker has ended.
template <class Result, class State, class Work, class HandBack>
PoolResult RunWorkerPool(std::vector<State>& states, const PoolPlan& plan, Work&& work, HandBack&& handBack) {
    std::vector<Result> ring(worker_pool_detail::RingSize(plan));
    return worker_pool_detail::Run(
        plan, states.size(), ring.size(),
        [&](size_t worker, uint64_t item, size_t slot) { work(states[worker], item, ring[slot]); },
        [&](uint64_t item, size_t slot) -> bool { return handBack(item, ring[slot]); });
}
