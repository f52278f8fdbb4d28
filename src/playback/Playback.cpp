#include "playback/Playback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/FrameProfile.h"
#include "base/Settings.h"
#include "base/WorkerPool.h"
#include "playback/FramePrefetch.h"
#include "playback/MovieViewer.h"

namespace {

// A recorded interval as a wait: 0 for one that cannot be (NaN fails both
// comparisons).
double SoundInterval(double interval) {
    if (!(interval >= 0) || !(interval <= std::numeric_limits<double>::max())) return 0;
    return interval;
}

// A quarter of the counter's range: a day at any real frequency is far less.
constexpr double kMaxTicks = 4611686018427387904.0;  // 2^62

}  // namespace

PlayStep NextPlayStep(int current, int direction, int count, const double* times) {
    if (count < 2 || current < 0 || current >= count) return {};
    if (direction > 0) {
        if (current + 1 >= count) return {0, SoundInterval(times[count - 1] - times[count - 2])};
        return {current + 1, SoundInterval(times[current + 1] - times[current])};
    }
    if (current - 1 < 0) return {count - 1, SoundInterval(times[1] - times[0])};
    return {current - 1, SoundInterval(times[current] - times[current - 1])};
}

PlaybackSchedule::PlaybackSchedule(int64_t start, int64_t frequency)
    : due_(start), frequency_(frequency < 1 ? 1 : frequency) {}

int64_t PlaybackSchedule::Advance(double interval, int32_t rate) {
    // A long interval times a large rate may overflow to infinity, which the
    // cap takes in.
    double seconds = SoundInterval(interval) * (rate < 0 ? 0 : rate);
    if (seconds > kMaxFrameWait) seconds = kMaxFrameWait;

    // Rounded to the nearest tick; what is left over goes with the next step.
    const double exact = seconds * static_cast<double>(frequency_) + carry_;
    double whole = std::floor(exact + 0.5);
    if (whole > kMaxTicks) whole = kMaxTicks;
    carry_ = exact - whole;
    if (!(carry_ >= -0.5 && carry_ <= 0.5)) carry_ = 0;  // only when capped above

    const auto ticks = static_cast<int64_t>(whole);  // 0 to 2^62
    if (due_ > 0 && ticks > std::numeric_limits<int64_t>::max() - due_)
        due_ = std::numeric_limits<int64_t>::max();
    else
        due_ += ticks;
    return due_;
}

KeptStep NextKeptStep(int current, int direction, int count, const double* times, int32_t rate, int64_t earliest,
                      PlaybackSchedule& schedule) {
    const PlayStep first = NextPlayStep(current, direction, count, times);
    schedule.Advance(first.interval, rate);
    KeptStep step{first.frame, first.interval, 0};
    while (step.skipped < count - 2) {
        const PlayStep after = NextPlayStep(step.frame, direction, count, times);
        PlaybackSchedule trial = schedule;
        if (trial.Advance(after.interval, rate) > earliest) break;
        schedule = trial;
        step.frame = after.frame;
        step.interval += after.interval;
        ++step.skipped;
    }
    return step;
}

SpeedMeter::SpeedMeter(int64_t frequency) : frequency_(frequency < 1 ? 1 : frequency) {}

void SpeedMeter::Start(int64_t start) {
    size_ = 0;
    next_ = 0;
    recorded_ = 0;
    Note(start, 0);
}

void SpeedMeter::Note(int64_t now, double interval) {
    recorded_ += SoundInterval(interval);
    points_[next_] = {now, recorded_};
    next_ = (next_ + 1) % kPoints;
    if (size_ < kPoints) ++size_;
}

double SpeedMeter::Reached() const {
    if (size_ < 2) return 0;
    const auto back = [&](size_t n) -> const Point& { return points_[(next_ + kPoints - n) % kPoints]; };
    const Point& last = back(1);
    const Point* from = nullptr;
    for (size_t n = 2; n <= size_ && !from; ++n)
        if (static_cast<double>(last.at) - static_cast<double>(back(n).at) >= static_cast<double>(frequency_))
            from = &back(n);
    if (!from) {
        if (size_ < kPoints) return 0;  // less than a second so far
        from = &back(size_);
    }
    const double recorded = last.recorded - from->recorded;
    if (!(recorded > 0)) return 0;
    return (static_cast<double>(last.at) - static_cast<double>(from->at)) / static_cast<double>(frequency_) / recorded;
}

double NoticeableSlowDown(double reached, int32_t rate) {
    if (!(reached > 0) || !std::isfinite(reached)) return 0;
    const double set = rate < 0 ? 0 : rate;
    return std::fabs(reached - set) > kSpeedTolerance * set ? reached : 0;
}

namespace {

// `at` plus `ticks`, stopping at the counter's largest value.
int64_t Later(int64_t at, int64_t ticks) {
    return at > 0 && ticks > std::numeric_limits<int64_t>::max() - at ? std::numeric_limits<int64_t>::max()
                                                                      : at + ticks;
}

// A step decided ahead while playback keeps the set speed: the step, when
// its frame is due, and the schedule as it stood before it.
struct DecidedStep {
    KeptStep step;
    int64_t due = 0;
    PlaybackSchedule before{0, 1};
};

// The steps decided ahead, nearest first, for one direction and rate; a
// ring of fixed room, so that playing allocates nothing.
class DecidedSteps {
public:
    static constexpr size_t kRoom = 8;
    int direction = 0;
    int32_t rate = -1;

    size_t Size() const { return size_; }
    const DecidedStep& At(size_t i) const { return steps_[(first_ + i) % kRoom]; }
    void Push(const DecidedStep& step) {
        steps_[(first_ + size_) % kRoom] = step;
        ++size_;
    }
    DecidedStep Pop() {
        const DecidedStep step = steps_[first_];
        first_ = (first_ + 1) % kRoom;
        --size_;
        return step;
    }
    // Forgets the steps decided, with the schedule put back to where it
    // stood before the first of them.
    void Drop(PlaybackSchedule& schedule) {
        if (size_ > 0) schedule = At(0).before;
        size_ = 0;
    }
    // The frames decided, nearest first, into `frames` (kRoom of them).
    void Frames(int* frames) const {
        for (size_t i = 0; i < size_; ++i) frames[i] = At(i).step.frame;
    }

private:
    std::array<DecidedStep, kRoom> steps_{};
    size_t first_ = 0;
    size_t size_ = 0;
};

// Tells the viewer that no slow-down is reached any more, however playback
// ends.
class SlowDownCleared {
public:
    explicit SlowDownCleared(MovieViewer& viewer) : viewer_(viewer) {}
    ~SlowDownCleared() { viewer_.SetSlowDown(0); }
    SlowDownCleared(const SlowDownCleared&) = delete;
    SlowDownCleared& operator=(const SlowDownCleared&) = delete;

private:
    MovieViewer& viewer_;
};

}  // namespace

void RunPlayback(MovieViewer& viewer, PlaybackClock& clock, const FramePrefetch::Reader& reader) {
    const int64_t frequency = std::max<int64_t>(1, clock.Frequency());
    PlaybackSchedule schedule(clock.Now(), frequency);
    const auto sleepTicks =
        static_cast<int64_t>(std::min(static_cast<double>(frequency) * kPlaybackSleepMs / 1000.0, kMaxTicks));
    SpeedMeter meter(frequency);
    meter.Start(schedule.Due());
    int32_t meteredRate = ViewerSettings.Rate;
    SlowDownCleared cleared(viewer);
    // Replaced only once this thread has ended.
    const QmvMovie& movie = viewer.Movie();

    int current = viewer.CurFrame;
    if (current < 0) current = 0;
    double interval = 0;  // recorded seconds from the frame shown before to `current`

    // Compressed frames are read and decoded ahead while this thread waits.
    std::unique_ptr<FramePrefetch> ahead;
    if (viewer.Codec != CodecKind::Raw)
        ahead =
            std::make_unique<FramePrefetch>(viewer.SharedMovieShown(),
                                            FrameCodec{viewer.Codec, viewer.DecoderFormat, viewer.DecoderThreads},
                                            PrefetchWorkers(DefaultWorkerCount()), reader);
    // Keeping the set speed, the steps are decided as far ahead as frames
    // are read ahead, so that only frames that are going to be shown are.
    DecidedSteps decided;
    const size_t depth = ahead && ahead->Active() ? std::min(ahead->Room(), DecidedSteps::kRoom) : 1;
    std::array<int, DecidedSteps::kRoom> planned{};

    for (;;) {
        if (!viewer.AdvanceTo(current, ahead.get())) {
            viewer.StopPlay();
            return;
        }
        const int direction = viewer.Play;
        if (direction == 0) return;

        const int64_t shownAt = clock.Now();
        const int32_t rate = ViewerSettings.Rate;
        if (rate != meteredRate) {
            meter.Start(shownAt);
            meteredRate = rate;
        } else {
            meter.Note(shownAt, interval);
        }
        viewer.SetSlowDown(NoticeableSlowDown(meter.Reached(), rate));

        const int count = static_cast<int>(std::min<uint32_t>(movie.FrameCount(), INT32_MAX));
        const double* times = movie.FrameIndex.Times.data();
        int next = 0;
        int64_t due = 0;
        if (ViewerSettings.KeepSpeed == 0) {
            decided.Drop(schedule);
            const PlayStep step = NextPlayStep(current, direction, count, times);
            schedule.Advance(step.interval, rate);
            if (ahead) ahead->Plan(step.frame, direction, count);
            next = step.frame;
            interval = step.interval;
            due = schedule.Due();
        } else {
            // A turn or a new rate takes effect at the next step.
            if (decided.direction != direction || decided.rate != rate) decided.Drop(schedule);
            decided.direction = direction;
            decided.rate = rate;
            // Each frame decided comes at the soonest one sleep after the
            // one before it, and not before it is due.
            int64_t at = shownAt;
            for (size_t i = 0; i < decided.Size(); ++i) at = std::max(Later(at, sleepTicks), decided.At(i).due);
            int from = decided.Size() > 0 ? decided.At(decided.Size() - 1).step.frame : current;
            while (decided.Size() < depth) {
                const PlaybackSchedule before = schedule;
                const int64_t earliest = Later(at, sleepTicks);
                const KeptStep step = NextKeptStep(from, direction, count, times, rate, earliest, schedule);
                decided.Push({step, schedule.Due(), before});
                at = std::max(earliest, schedule.Due());
                from = step.frame;
            }
            if (ahead) {
                decided.Frames(planned.data());
                ahead->PlanFrames(planned.data(), decided.Size());
            }
            const DecidedStep taken = decided.Pop();
            next = taken.step.frame;
            interval = taken.step.interval;
            due = taken.due;
        }

        // Play is looked at after every sleep, so that a stop ends even a
        // wait of minutes at once.
        do {
            {
                PhaseTimer sleeping(FramePhase::Sleep);
                clock.Sleep(kPlaybackSleepMs);
            }
            if (viewer.Play == 0) return;
        } while (clock.Now() < due);
        current = next;
    }
}
