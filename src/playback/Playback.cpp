#include "playback/Playback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>

#include "base/FrameProfile.h"
#include "base/Settings.h"
#include "movie/MovieLoader.h"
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

void RunPlayback(MovieViewer& viewer, PlaybackClock& clock) {
    PlaybackSchedule schedule(clock.Now(), clock.Frequency());
    int current = viewer.CurFrame;
    if (current < 0) current = 0;

    // Compressed frames are read and decoded ahead while this thread waits.
    std::unique_ptr<FramePrefetch> ahead;
    if (viewer.Codec != CodecKind::Raw)
        ahead = std::make_unique<FramePrefetch>(FrameCodec{viewer.Codec, viewer.DecoderFormat, viewer.DecoderThreads},
                                                FrameBytes, PrefetchWorkers(std::thread::hardware_concurrency()));

    for (;;) {
        if (!viewer.AdvanceTo(current, ahead.get())) {
            viewer.StopPlay();
            return;
        }
        const int direction = viewer.Play;
        if (direction == 0) return;

        const int count = static_cast<int>(std::min<uint32_t>(MovieHeader.NumFrames, INT32_MAX));
        const PlayStep step = NextPlayStep(current, direction, count, FrameIndex.Times.get());
        schedule.Advance(step.interval, ViewerSettings.Rate);
        if (ahead) ahead->Plan(step.frame, direction, count);

        // Play is looked at after every sleep, so that a stop ends even a
        // wait of minutes at once.
        do {
            {
                PhaseTimer sleeping(FramePhase::Sleep);
                clock.Sleep(kPlaybackSleepMs);
            }
            if (viewer.Play == 0) return;
        } while (clock.Now() < schedule.Due());
        current = step.frame;
    }
}
