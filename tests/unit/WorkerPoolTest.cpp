// The ordered, bounded worker pool: results come back in item order however
// the workers finish, no more items are in flight than the bound, a cancel
// or a throwing item stops the run cleanly, and no thread outlives the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BoundedRun.h"
#include "base/BackgroundJob.h"
#include "base/WorkerPool.h"

namespace {

using testsupport::ChecksWithin;

// The one time limit for the whole suite. The condition waits in the first two tests have no
// timeout of their own, so a pool that ran too few workers would block there until this limit,
// handed to ChecksWithin, is reached.
constexpr double kBound = 60;

// The threads of this process now.
size_t ThreadsNow() {
    // On Linux /proc/self/task holds one entry per live thread, the calling thread included. The
    // number means little alone: the tests take it before and after a run inside the same body and
    // compare the two.
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A worker's own state: which thread used it, and how often.
struct State {
    // Plain fields without lock or atomic: they hold up only while the pool gives each state to a
    // single thread, which is the very thing `shared` records.
    std::thread::id owner;
    bool shared = false;  // used by a second thread
    uint64_t items = 0;
    void Use() {
        // The first use claims the state for its thread; a later use from another thread sets
        // `shared`. The owner is never replaced and the flag never cleared, so one stray use among
        // hundreds still shows after the run.
        if (items++ == 0)
            owner = std::this_thread::get_id();
        else if (owner != std::this_thread::get_id())
            shared = true;
    }
};

struct Result {
    // Starts at a value no item here has. With 0 instead, a result that was never filled would
    // pass for item 0, whose square is 0 too.
    uint64_t item = UINT64_MAX;
    uint64_t square = 0;
};

// Both fields are overwritten, so nothing of an earlier item could remain in a result object that
// is used again. Takes no lock, since state and result belong to the one item being worked on.
void Fill(State& state, uint64_t item, Result& result) {
    state.Use();
    result.item = item;
    result.square = item * item;
}

// Items 0, 1 and 2 each wait for their successor, so item 3 ends first and item 0 last. This needs
// four workers and room for four items at once: with fewer, item 3 could never begin and the
// others would wait for good.
TEST(WorkerPool, ResultsComeBackInItemOrderWhenWorkersFinishOutOfOrder) {
    ChecksWithin(kBound, [] {
        // In each group of four items the last finishes first: an item waits
        // for the one after it before it ends.
        constexpr unsigned kGroup = 4;
        // A multiple of the group size, so the last item, 39, is the last of its group and waits
        // for nothing; a partial group would end in an item that looks past the end of `finished`.
        constexpr uint64_t kItems = 40;
        std::mutex mutex;
        std::condition_variable changed;
        // Read and written under `mutex` only. That matters even for different items, as
        // vector<bool> packs neighbouring elements into shared storage.
        std::vector<bool> finished(kItems, false);
        std::vector<uint64_t> finishOrder, handedOrder;
        std::vector<State> states(kGroup);
        PoolPlan plan;
        plan.items = kItems;
        plan.threads = kGroup;
        // With room for just one group, item 4 cannot begin before item 0 is handed back, and item
        // 0 is the last of its group to finish. Groups therefore never mix, and the finish order
        // can be compared exactly.
        plan.inFlight = kGroup;
        const PoolResult r = RunWorkerPool<Result>(
            states, plan,
            [&](State& state, uint64_t item, Result& result) {
                std::unique_lock lock(mutex);
                if (item % kGroup != kGroup - 1) changed.wait(lock, [&] { return finished[item + 1]; });
                Fill(state, item, result);
                finished[item] = true;
                finishOrder.push_back(item);
                // Wakes all waiters, because each waits for a different item; a single wake-up
                // could go to a worker whose successor is not finished and be lost.
                changed.notify_all();
            },
            [&](uint64_t item, const Result& result) {
                EXPECT_EQ(result.item, item);
                EXPECT_EQ(result.square, item * item);
                handedOrder.push_back(item);
                return true;
            });
        std::vector<uint64_t> inOrder, reversedGroups;
        for (uint64_t i = 0; i < kItems; ++i) {
            inOrder.push_back(i);
            // Mirrors i within its group: for i = 5 the group starts at 4 and the offset is 3 - 1
            // = 2, giving 6. Items 4 to 7 so become 7, 6, 5, 4.
            reversedGroups.push_back(i / kGroup * kGroup + (kGroup - 1 - i % kGroup));
        }
        EXPECT_EQ(finishOrder, reversedGroups);
        EXPECT_EQ(handedOrder, inOrder);
        EXPECT_EQ(r.handedBack, kItems);
        EXPECT_EQ(r.threads, kGroup);
    });
}

TEST(WorkerPool, NoMoreItemsInFlightThanTheBound) {
    struct Case {
        unsigned threads;
        size_t bound;
    };
    // More threads than room, more room than threads, and room for one item only. In the second
    // case two workers must go on to further items while finished results still wait to be handed
    // back.
    for (const Case c : {Case{6, 3}, Case{2, 5}, Case{4, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, bound " << c.bound);
        ChecksWithin(kBound, [&] {
            constexpr uint64_t kItems = 300;
            // Items begun and not yet handed back, counted by the items
            // themselves; each hand-back first waits until the workers
            // have filled the room the bound gives them.
            std::mutex mutex;
            std::condition_variable changed;
            size_t inFlight = 0, most = 0;
            std::vector<State> states(c.threads);
            PoolPlan plan;
            plan.items = kItems;
            plan.threads = c.threads;
            plan.inFlight = c.bound;
            const PoolResult r = RunWorkerPool<Result>(
                states, plan,
                [&](State& state, uint64_t item, Result& result) {
                    Fill(state, item, result);
                    std::lock_guard lock(mutex);
                    // Counted from within the work, so an item that the pool began too early
                    // raises `most` above the bound.
                    most = std::max(most, ++inFlight);
                    changed.notify_all();
                },
                [&](uint64_t item, const Result& result) {
                    EXPECT_EQ(result.item, item);
                    std::unique_lock lock(mutex);
                    // Items before this one are already handed back, so kItems - item are left,
                    // this one included. With bound 5 and item 297 only 3 can be in flight;
                    // waiting for 5 would never end. The item being handed back still takes up
                    // room here.
                    changed.wait(lock, [&] { return inFlight >= std::min<uint64_t>(c.bound, kItems - item); });
                    // Must come before the return: once the hand-back is over the pool may begin
                    // another item, which would otherwise be counted on top of this one.
                    --inFlight;
                    return true;
                });
            EXPECT_EQ(r.handedBack, kItems);
            // Equality checks both sides: the wait in the first hand-back makes the count reach
            // the bound, and an item begun too early would take it higher.
            EXPECT_EQ(most, c.bound);
        });
    }
}

TEST(WorkerPool, CancelHandsOutNoFurtherItemAndFinishesTheBegunOnes) {
    enum class When { BeforeTheStart, InAHandBack, InAWorkItem };
    struct Case {
        unsigned threads;  // 0: the calling thread alone
        When when;
        uint64_t mostHandedBack;  // the items handed back are 0 .. up to this - 1
    };
    constexpr uint64_t kAt = 10;  // the item during which the cancel comes
    // A cancel during the hand-back of item 10 still counts that item, so 0 to 10 make 11. A
    // cancel during its work leaves it finished but not handed back, so at most 0 to 9, which is
    // 10.
    for (const Case c :
         {Case{3, When::BeforeTheStart, 0}, Case{0, When::BeforeTheStart, 0}, Case{3, When::InAHandBack, kAt + 1},
          Case{0, When::InAHandBack, kAt + 1}, Case{3, When::InAWorkItem, kAt}, Case{0, When::InAWorkItem, kAt}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, case " << static_cast<int>(c.when));
        ChecksWithin(kBound, [&] {
            constexpr uint64_t kItems = 1000;
            constexpr size_t kInFlight = 8;
            const size_t threadsBefore = ThreadsNow();
            CancelToken cancel;
            if (c.when == When::BeforeTheStart) cancel.Cancel();
            std::atomic<uint64_t> begun{0}, ended{0};
            std::vector<uint64_t> handed;
            // With 0 threads the calling thread does the work and still needs one state.
            std::vector<State> states(std::max(c.threads, 1u));
            PoolPlan plan;
            plan.items = kItems;
            plan.threads = c.threads;
            plan.inFlight = kInFlight;
            plan.cancel = &cancel;
            const PoolResult r = RunWorkerPool<Result>(
                states, plan,
                [&](State& state, uint64_t item, Result& result) {
                    // The two counters enclose the work and the cancel, so they differ after the
                    // run if an item was abandoned halfway or is still running. They are atomic
                    // because several workers raise them.
                    ++begun;
                    Fill(state, item, result);
                    if (c.when == When::InAWorkItem && item == kAt) cancel.Cancel();
                    ++ended;
                },
                [&](uint64_t item, const Result&) {
                    handed.push_back(item);
                    if (c.when == When::InAHandBack && item == kAt) cancel.Cancel();
                    return true;
                });
            // Cancelled and stopped are separate outcomes: `stopped` is for a hand-back that
            // returns false, and this one returns true throughout.
            EXPECT_TRUE(r.cancelled);
            EXPECT_FALSE(r.stopped);
            EXPECT_EQ(r.handedBack, handed.size());
            // Workers that cancel in item 10 may do so while earlier results still wait, and those
            // need not be handed back, so only an upper limit holds. Without workers, or with the
            // cancel in a hand-back, the count is exact.
            if (c.threads == 0 || c.when != When::InAWorkItem) {
                EXPECT_EQ(handed.size(), c.mostHandedBack);
            } else {
                EXPECT_LE(handed.size(), c.mostHandedBack);
            }
            for (size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], i);
            EXPECT_EQ(begun.load(), ended.load()) << "every begun item is finished";
            // The room for items in flight is the slack: after a cancel in the hand-back of item
            // 10, at most 11 + 8 = 19 of the 1000 items may have begun.
            EXPECT_LE(begun.load(), c.mostHandedBack + kInFlight) << "no item is handed out after the cancel";
            if (c.when == When::BeforeTheStart) {
                EXPECT_EQ(begun.load(), 0u);
            }
            EXPECT_EQ(ThreadsNow(), threadsBefore);
        });
    }
}

TEST(WorkerPool, WhatAnItemThrowsReachesTheCallerOnceEveryWorkerHasEnded) {
    struct Case {
        unsigned threads;
        bool inWork;  // else the hand-back throws
    };
    constexpr uint64_t kThrower = 7;
    for (const Case c : {Case{3, true}, Case{0, true}, Case{3, false}, Case{0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << (c.inWork ? "work" : "hand-back"));
        ChecksWithin(kBound, [&] {
            const size_t threadsBefore = ThreadsNow();
            std::atomic<uint64_t> begun{0}, ended{0};
            std::vector<uint64_t> handed;
            std::vector<State> states(std::max(c.threads, 1u));
            PoolPlan plan;
            plan.items = 500;
            plan.threads = c.threads;
            plan.inFlight = 6;
            std::string caught;
            try {
                RunWorkerPool<Result>(
                    states, plan,
                    [&](State& state, uint64_t item, Result& result) {
                        ++begun;
                        Fill(state, item, result);
                        ++ended;  // a thrower counts as ended too
                        if (c.inWork && item == kThrower) throw std::runtime_error("item 7");
                    },
                    [&](uint64_t item, const Result&) {
                        // Throws before the item is recorded, so `handed` ends with item 6 and
                        // holds exactly 7 entries.
                        if (!c.inWork && item == kThrower) throw std::runtime_error("item 7");
                        handed.push_back(item);
                        return true;
                    });
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
            EXPECT_EQ(caught, "item 7");
            // A worker can throw in item 7 before items 0 to 6 are all handed back, so fewer than
            // 7 are allowed there. The other cases go strictly in order and give exactly 7.
            EXPECT_LE(handed.size(), kThrower);
            if (!c.inWork || c.threads == 0) {
                EXPECT_EQ(handed.size(), kThrower);
            }
            for (size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], i);
            // Read after the exception was caught: equal counts show that no worker was still
            // inside an item when it reached the caller.
            EXPECT_EQ(begun.load(), ended.load());
            EXPECT_LT(begun.load(), plan.items) << "the run stopped";
            EXPECT_EQ(ThreadsNow(), threadsBefore) << "no thread is left";
        });
    }
}

TEST(WorkerPool, AThrowingItemEndsABackgroundJobAsFailed) {
    ChecksWithin(kBound, [] {
        // Declared before the job and so destroyed after it, which keeps the callback's target
        // alive for as long as the job exists.
        testsupport::Changes changes;
        BackgroundJob job;
        ASSERT_TRUE(job.Start(
            [](BackgroundJob&) {
                std::vector<State> states(4);
                PoolPlan plan;
                plan.items = 100;
                plan.threads = 4;
                plan.inFlight = 6;
                RunWorkerPool<Result>(
                    states, plan,
                    [](State& state, uint64_t item, Result& result) {
                        Fill(state, item, result);
                        // Only this item throws, so the text in the job's note is the same
                        // whichever worker gets it. The exception leaves the job's function, and
                        // the return of "finished" is not reached.
                        if (item == 40) throw std::runtime_error("item 40 went wrong");
                    },
                    [](uint64_t, const Result&) { return true; });
                return std::string("finished");
            },
            changes.Callback()));
        ASSERT_TRUE(changes.WaitUntil([&] { return job.GetStatus().finished; }));
        const BackgroundJob::Status status = job.GetStatus();
        EXPECT_TRUE(status.failed);
        EXPECT_EQ(status.note, "failed: item 40 went wrong");
    });
}

TEST(WorkerPool, AnyNumberOfWorkersAndItems) {
    struct Case {
        unsigned threads;  // 0: the calling thread alone
        uint64_t items;
        size_t bound;
        unsigned ran;  // the threads that ran
    };
    // The expected thread count is the smaller of threads and items: 8 threads for 3 items run 3,
    // and 4 threads for no items run none. The bound does not lower it: 3 threads with room for 2
    // items still run 3.
    for (const Case c : {Case{1, 50, 1, 1}, Case{1, 50, 3, 1}, Case{8, 3, 8, 3}, Case{3, 100, 2, 3}, Case{0, 20, 4, 0},
                         Case{4, 0, 4, 0}, Case{0, 0, 1, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.items << " items, bound " << c.bound);
        ChecksWithin(kBound, [&] {
            const size_t threadsBefore = ThreadsNow();
            std::vector<State> states(std::max(c.threads, 1u));
            std::vector<uint64_t> handed, progress;
            PoolPlan plan;
            plan.items = c.items;
            plan.threads = c.threads;
            plan.inFlight = c.bound;
            plan.progress = [&](uint64_t done, uint64_t total) {
                EXPECT_EQ(total, c.items);
                progress.push_back(done);
            };
            const PoolResult r = RunWorkerPool<Result>(states, plan, Fill, [&](uint64_t item, const Result& result) {
                EXPECT_EQ(result.item, item);
                EXPECT_EQ(result.square, item * item);
                handed.push_back(item);
                return true;
            });
            EXPECT_TRUE(r.ran);
            EXPECT_FALSE(r.cancelled);
            EXPECT_FALSE(r.stopped);
            EXPECT_EQ(r.threads, c.ran);
            EXPECT_EQ(r.handedBack, c.items);
            std::vector<uint64_t> expected;
            for (uint64_t i = 0; i < c.items; ++i) expected.push_back(i);
            EXPECT_EQ(handed, expected);
            // Progress reports how many items are done, not which one, so the expected values
            // shift from 0 .. n-1 to 1 .. n. With no items both lists stay empty, so progress must
            // not be called at all.
            for (uint64_t& e : expected) ++e;
            EXPECT_EQ(progress, expected);
            uint64_t worked = 0;
            for (size_t s = 0; s < states.size(); ++s) {
                EXPECT_FALSE(states[s].shared) << "state " << s;
                // When the calling thread works alone `ran` is 0, yet state 0 is used, hence the
                // minimum of 1. For 8 threads and 3 items, states 3 to 7 must stay untouched.
                if (s >= std::max(c.ran, 1u)) {
                    EXPECT_EQ(states[s].items, 0u) << "state " << s;
                }
                worked += states[s].items;
            }
            // Together with the handed list this shows that no item was worked on twice, even if
            // its result came back just once.
            EXPECT_EQ(worked, c.items);
            EXPECT_EQ(ThreadsNow(), threadsBefore);
        });
    }
}

TEST(WorkerPool, TheHandBackStopsTheRun) {
    for (unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        ChecksWithin(kBound, [&] {
            std::vector<State> states(std::max(threads, 1u));
            std::atomic<uint64_t> begun{0};
            std::vector<uint64_t> handed;
            PoolPlan plan;
            plan.items = 1000;
            plan.threads = threads;
            plan.inFlight = 5;
            const PoolResult r = RunWorkerPool<Result>(
                states, plan,
                [&](State& state, uint64_t item, Result& result) {
                    ++begun;
                    Fill(state, item, result);
                },
                [&](uint64_t item, const Result&) {
                    handed.push_back(item);
                    // The first false comes at item 12, which has already been recorded, so 0 to
                    // 12 make the 13 entries expected below.
                    return item < 12;
                });
            EXPECT_TRUE(r.stopped);
            EXPECT_FALSE(r.cancelled);
            EXPECT_EQ(handed.size(), 13u);
            // Workers may be ahead of the hand-back by the room in flight, so up to 13 + 5 = 18
            // items can have begun when the run stops.
            EXPECT_LE(begun.load(), 13u + plan.inFlight);
        });
    }
}

}  // namespace
