/*
 * Sums time and calls per playback phase in atomic counters, so that several threads can add
 * without a lock. PhaseTimer feeds Add, while NoteFrameShown and NotePainted check the flag
 * themselves. The counters are relaxed and independent: a Read during playback may see a phase's
 * time without its call.
 */
#include "base/FrameProfile.h"

#include <chrono>

namespace frameprofile {

std::atomic<bool> Enabled{false};

namespace {

constexpr int kPhases = static_cast<int>(FramePhase::Count);
std::atomic<int64_t> g_nanoseconds[kPhases];
std::atomic<int64_t> g_calls[kPhases];
std::atomic<int64_t> g_shown{0};
std::atomic<int64_t> g_painted{0};
std::atomic<int> g_lastPainted{-1};

}  // namespace

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Add(FramePhase phase, int64_t nanoseconds) {
    const int i = static_cast<int>(phase);
    // Count is a size, not a phase, and is refused like other values outside the arrays.
    if (i < 0 || i >= kPhases) return;
    g_nanoseconds[i].fetch_add(nanoseconds, std::memory_order_relaxed);
    g_calls[i].fetch_add(1, std::memory_order_relaxed);
}

void NoteFrameShown() {
    if (Enabled.load(std::memory_order_relaxed)) g_shown.fetch_add(1, std::memory_order_relaxed);
}

void NotePainted(int frame) {
    if (!Enabled.load(std::memory_order_relaxed)) return;
    // Only a change of frame counts: paints of 5, 5, 6, 5 add three. The initial -1 lets frame 0
    // count.
    if (g_lastPainted.exchange(frame, std::memory_order_relaxed) != frame)
        g_painted.fetch_add(1, std::memory_order_relaxed);
}

Totals Read() {
    Totals totals;
    for (int i = 0; i < kPhases; ++i) {
        totals.nanoseconds[i] = g_nanoseconds[i].load(std::memory_order_relaxed);
        totals.calls[i] = g_calls[i].load(std::memory_order_relaxed);
    }
    totals.framesShown = g_shown.load(std::memory_order_relaxed);
    totals.framesPainted = g_painted.load(std::memory_order_relaxed);
    return totals;
}

void Reset() {
    for (int i = 0; i < kPhases; ++i) {
        g_nanoseconds[i].store(0, std::memory_order_relaxed);
        g_calls[i].store(0, std::memory_order_relaxed);
    }
    g_shown.store(0, std::memory_order_relaxed);
    g_painted.store(0, std::memory_order_relaxed);
}

}  // namespace frameprofile
