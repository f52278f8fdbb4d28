#include "playback/FramePrefetch.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "base/FrameProfile.h"
#include "playback/MovieViewer.h"

unsigned PrefetchWorkers(unsigned cores) {
    return std::clamp(cores, 1u, 4u);
}

FramePrefetch::FramePrefetch(SharedMovie movie, const FrameCodec& codec, unsigned workers, Reader reader)
    : movie_(std::move(movie)), codec_(codec), reader_(std::move(reader)), frameBytes_(movie_ ? movie_->FrameBytes : 0) {
    const uint64_t frameBytes = frameBytes_;
    // The workers share out the cores: each decodes on its own thread.
    codec_.Threads = 1;
    workers = std::max(workers, 1u);
    if (frameBytes == 0) return;
    const uint64_t room = std::min<uint64_t>(workers + 1, std::max<uint64_t>(1, kPrefetchBytes / frameBytes));
    buffer_.reset(new (std::nothrow) uint8_t[room * frameBytes]);
    if (!buffer_) return;
    entries_.resize(room);
    plan_.reserve(room);
    for (uint64_t i = 0; i < room; ++i) entries_[i].raw = buffer_.get() + i * frameBytes;

    workers = static_cast<unsigned>(std::min<uint64_t>(workers, room));
    try {
        for (unsigned w = 0; w < workers; ++w) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers than asked for still read ahead; none cannot.
    }
}

FramePrefetch::~FramePrefetch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void FramePrefetch::Plan(int next, int direction, int count) {
    if (!Active() || count < 1 || next < 0 || next >= count) return;
    const int step = direction > 0 ? 1 : -1;

    // The frames wanted, nearest first; a short movie comes round to the
    // first of them again.
    plan_.clear();
    for (int frame = next; plan_.size() < entries_.size(); frame = StepTarget(frame, step, count)) {
        if (!plan_.empty() && frame == plan_.front()) break;
        plan_.push_back(frame);
    }
    Want();
}

void FramePrefetch::PlanFrames(const int* frames, size_t size) {
    if (!Active()) return;
    plan_.clear();
    for (size_t i = 0; i < size && plan_.size() < entries_.size(); ++i)
        if (std::find(plan_.begin(), plan_.end(), frames[i]) == plan_.end()) plan_.push_back(frames[i]);
    Want();
}

void FramePrefetch::Want() {
    const std::vector<int>& wanted = plan_;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& entry : entries_) {
        if (entry.state == State::Empty) continue;
        const auto place = std::find(wanted.begin(), wanted.end(), entry.frame);
        if (place == wanted.end()) {
            // Not wanted any more. One being read is left to its worker and
            // dropped by a later plan that does not want it either.
            if (entry.state != State::Reading) entry.state = State::Empty;
        } else {
            entry.rank = static_cast<int>(place - wanted.begin());
        }
    }
    int added = 0;
    for (size_t rank = 0; rank < wanted.size(); ++rank) {
        const int frame = wanted[rank];
        const bool held = std::any_of(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.state != State::Empty && e.frame == frame; });
        if (held) continue;
        const auto free =
            std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.state == State::Empty; });
        if (free == entries_.end()) break;
        free->frame = frame;
        free->rank = static_cast<int>(rank);
        free->state = State::Wanted;
        ++added;
    }
    // Waking a thread costs a good part of a millisecond under Wine: only
    // as many as there is new work for.
    if (added == 1)
        work_.notify_one();
    else if (added > 1)
        work_.notify_all();
}

FramePrefetch::Taken FramePrefetch::Take(int index, uint8_t* raw) {
    if (!Active()) return Taken::NotHeld;
    PhaseTimer waiting(FramePhase::FrameWait);
    std::unique_lock<std::mutex> lock(mutex_);
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.state != State::Empty && e.frame == index; });
    if (entry == entries_.end()) return Taken::NotHeld;
    taking_ = true;
    done_.wait(lock, [&] { return entry->state == State::Ready || entry->state == State::Failed; });
    taking_ = false;
    waiting.Stop();
    const bool ready = entry->state == State::Ready;
    if (ready) {
        // The entry is not handed to a worker again before it is Empty.
        lock.unlock();
        std::memcpy(raw, entry->raw, frameBytes_);
        lock.lock();
    }
    entry->state = State::Empty;
    return ready ? Taken::Copied : Taken::Failed;
}

void FramePrefetch::Work() {
    // This worker's compressed payloads; owned here, grown to the largest
    // read so far.
    std::unique_ptr<uint8_t[]> payload;
    uint32_t payloadSize = 0;

    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Entry* job = nullptr;
        work_.wait(lock, [&] {
            if (stopping_) return true;
            job = nullptr;
            for (Entry& e : entries_)
                if (e.state == State::Wanted && (!job || e.rank < job->rank)) job = &e;
            return job != nullptr;
        });
        if (stopping_) return;
        job->state = State::Reading;
        const int frame = job->frame;
        uint8_t* raw = job->raw;
        lock.unlock();
        const bool read = reader_ ? reader_(frame, raw)
                                  : ReadRawFrame(*movie_, static_cast<uint32_t>(frame), codec_,
                                                 payload, payloadSize, raw);
        lock.lock();
        job->state = read ? State::Ready : State::Failed;
        if (taking_) done_.notify_one();
    }
}
