// Reading ahead during playback of a compressed movie: worker threads read
// and decode the frames playback is going to show next while the playback
// thread waits for their due time, so that a frame whose decoding takes
// longer than the 10 ms sleep still comes on time. The playback thread
// still takes each frame at its step and maps and shows it there; only the
// reading and decoding of the raw pixels are done ahead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "movie/FrameReader.h"

// At most this much memory holds frames read ahead.
inline constexpr uint64_t kPrefetchBytes = 256ull * 1024 * 1024;

class FramePrefetch {
public:
    // Reads frame `index` into `raw` (frameBytes); false when it cannot. For
    // tests, which watch and hold the reads.
    using Reader = std::function<bool(int index, uint8_t* raw)>;

    // Starts `workers` threads (at least 1) reading frames of `movie` with
    // `codec` (or with `reader` when one is given), with room for one frame
    // more than there are workers (fewer if that exceeds kPrefetchBytes).
    // When the room or the threads cannot be had, nothing is read ahead and
    // Active() is false.
    FramePrefetch(SharedMovie movie, const FrameCodec& codec, unsigned workers, Reader reader = {});
    // Waits for the frames being read and ends the workers.
    ~FramePrefetch();
    FramePrefetch(const FramePrefetch&) = delete;
    FramePrefetch& operator=(const FramePrefetch&) = delete;

    bool Active() const { return !workers_.empty(); }

    // Playback goes on with frame `next` of `count` in `direction` (> 0
    // forward, else backward): the frames from `next` on in that direction,
    // wrapping at the ends, are read ahead as far as there is room, the
    // nearest first. Frames read for an earlier plan that are not in this
    // one are dropped.
    void Plan(int next, int direction, int count);
    // Playback goes on with `frames` (`size` of them) in this order and
    // with no others in between: these are read ahead as far as there is
    // room, the first first, and frames not among them are dropped.
    void PlanFrames(const int* frames, size_t size);

    enum class Taken {
        Copied,   // the frame's raw pixels are in `raw`
        Failed,   // it was read ahead and could not be read or decoded
        NotHeld,  // it is not planned: the caller reads it itself
    };
    // Hands over frame `index`, waiting while it is being read, and copies
    // its raw pixels (frameBytes) to `raw`.
    Taken Take(int index, uint8_t* raw);

    // Room for frames read ahead (for tests).
    size_t Room() const { return entries_.size(); }

private:
    enum class State { Empty, Wanted, Reading, Ready, Failed };
    struct Entry {
        int frame = -1;
        int rank = 0;  // place in the plan: the lowest is read first
        State state = State::Empty;
        uint8_t* raw = nullptr;  // frameBytes in buffer_
    };

    void Work();  // a worker's loop
    void Want();  // reads plan_ ahead and drops the rest

    SharedMovie movie_;
    FrameCodec codec_;
    Reader reader_;
    uint64_t frameBytes_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;  // the entries' raw frames; owned here
    std::vector<Entry> entries_;         // guarded by mutex_, but for .raw
    std::vector<int> plan_;              // Plan's list of frames, kept to spare allocating it per frame

    std::mutex mutex_;
    std::condition_variable work_;  // for the workers: an entry is Wanted, or stopping_
    std::condition_variable done_;  // for Take: an entry is read, while taking_
    bool stopping_ = false;
    bool taking_ = false;  // Take waits for a frame
    std::vector<std::thread> workers_;
};

// How many threads read ahead on a machine of `cores` processors: one per
// core, from 1 to 4.
unsigned PrefetchWorkers(unsigned cores);
