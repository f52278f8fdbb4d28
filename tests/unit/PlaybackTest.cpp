// The playback loop on a fake counter: which frames it shows, when, and how
// it ends; and the arithmetic of the next frame and of the schedule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PlaybackFixture.h"
#include "ViewerTestSupport.h"
#include "base/WorkerPool.h"
#include "display/Timeline.h"
#include "movie/FrameReader.h"
#include "movie/Jpeg2000Decoder.h"
#include "playback/Playback.h"
#include "shell/Startup.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlaybackStep, NextFrameWrapsAndTakesTheRecordedInterval) {
    const std::vector<double> times = {0.0, 0.001, 0.003, 0.006};
    const std::vector<double> damaged = {0.0, kNaN, 0.002, 0.001, kInf, 0.004};
    const std::vector<double> two = {1.0, 1.5};
    struct Case {
        const std::vector<double>& times;
        int current, direction, frame;
        double interval;
    } cases[] = {
        {times, 0, 1, 1, 0.001},
        {times, 2, 1, 3, 0.003},
        {times, 3, 1, 0, 0.003},  // wrap: the interval of the step
                                  // into the last frame
        {times, 3, -1, 2, 0.003},
        {times, 1, -1, 0, 0.001},
        {times, 0, -1, 3, 0.001},  // wrap: the interval of the step
                                   // out of frame 0
        {times, 1, 5, 2, 0.002},   // only the sign of the direction counts
        {times, 2, -7, 1, 0.002},
        {damaged, 0, 1, 1, 0},  // not a number
        {damaged, 1, 1, 2, 0},
        {damaged, 2, 1, 3, 0},  // times running backwards
        {damaged, 3, 1, 4, 0},  // infinite
        {damaged, 4, 1, 5, 0},
        {damaged, 5, 1, 0, 0},  // wrap past an infinite time
        {damaged, 4, -1, 3, 0},
        {damaged, 3, -1, 2, 0},
        {damaged, 0, -1, 5, 0},
        {two, 0, 1, 1, 0.5},
        {two, 1, 1, 0, 0.5},
        {two, 0, -1, 1, 0.5},
        {two, 1, -1, 0, 0.5},
    };
    for (const Case& c : cases) {
        const PlayStep step = NextPlayStep(c.current, c.direction, static_cast<int>(c.times.size()), c.times.data());
        EXPECT_EQ(step.frame, c.frame) << c.current << " by " << c.direction;
        EXPECT_DOUBLE_EQ(step.interval, c.interval) << c.current << " by " << c.direction;
    }
}

TEST(PlaybackSchedule, AddsScaledIntervalsInTicks) {
    struct Case {
        int64_t frequency;
        int32_t rate;
        double interval;
        int64_t ticks;
    } cases[] = {
        {10'000'000, 100, 0.001, 1'000'000},  // 1 kHz recording at Rate 100: a tenth of a second
        {1'000'000, 5, 0.0001, 500},
        {3'579'545, 1, 1.0, 3'579'545},
        {3'579'545, 1, 0.25, 894'886},  // 894,886.25 rounds down
        {1000, 100, 0.0, 0},
        {1000, 0, 0.5, 0},  // Rate 0 read from the registry: no wait
        {1000, -5, 0.5, 0},
        {1000, 100, -0.5, 0},
        {1000, 100, kNaN, 0},
        {1000, 100, kInf, 0},
        {1000, 100, -kInf, 0},
        {10'000'000, 100, 3600.0, 864'000'000'000},       // capped at a day
        {10'000'000, INT32_MAX, 1e300, 864'000'000'000},  // the product is infinite
        {10'000'000, INT32_MAX, std::numeric_limits<double>::max(), 864'000'000'000},
        {0, 100, 1.0, 100},  // a counter without a frequency counts as 1 tick a second
    };
    for (const Case& c : cases) {
        const int64_t start = 123'456'789;
        PlaybackSchedule schedule(start, c.frequency);
        EXPECT_EQ(schedule.Due(), start);
        EXPECT_EQ(schedule.Advance(c.interval, c.rate), start + c.ticks)
            << c.interval << " s at Rate " << c.rate << ", " << c.frequency << " Hz";
        EXPECT_EQ(schedule.Due(), start + c.ticks);
    }
}

TEST(PlaybackSchedule, RoundingDoesNotAccumulate) {
    // Each step's exact product has a fraction of a tick; after any number of
    // steps the due time stays within half a tick of the exact sum.
    struct Case {
        int64_t frequency;
        double interval;
        std::vector<int32_t> rates;  // taken in turn, as when Rate changes during play
    } cases[] = {
        {7, 0.1, {1}},              // 0.7 ticks a step
        {1000, 0.0000123, {100}},   // 1.23
        {3'579'545, 0.001, {100}},  // 357,954.5: a tie every step
        {10'000'000, 1.0 / 3000, {100, 300, 7}},
    };
    for (const Case& c : cases) {
        const int64_t start = 1'000'000'000'000;
        PlaybackSchedule schedule(start, c.frequency);
        long double exact = 0;
        for (int n = 0; n < 20000; ++n) {
            const int32_t rate = c.rates[n % c.rates.size()];
            exact += static_cast<long double>(c.interval) * rate * c.frequency;
            const long double error = static_cast<long double>(schedule.Advance(c.interval, rate) - start) - exact;
            ASSERT_LE(std::fabs(static_cast<double>(error)), 0.5 + 1e-3)
                << "step " << n << " at " << c.frequency << " Hz, " << c.interval << " s";
        }
    }
}

TEST(PlaybackSchedule, StopsAtTheEndOfTheCounter) {
    PlaybackSchedule nearEnd(INT64_MAX - 10, 10'000'000);
    EXPECT_EQ(nearEnd.Advance(1.0, 100), INT64_MAX);
    EXPECT_EQ(nearEnd.Advance(1.0, 100), INT64_MAX);

    // The largest waits from the lowest counter value: rising, never wrapping.
    const int64_t start = INT64_MIN + 5;
    PlaybackSchedule huge(start, INT64_MAX);
    int64_t previous = start;
    for (int i = 0; i < 8; ++i) {
        const int64_t due = huge.Advance(1e300, INT32_MAX);
        EXPECT_GT(due, previous) << "step " << i;
        previous = due;
        if (due == INT64_MAX) break;
    }
    EXPECT_EQ(previous, INT64_MAX);
}

// Keeping the set speed: a step goes on over every frame that would be out
// of date before it could be shown, and the schedule with it.
TEST(PlaybackKeptStep, StepsOverTheFramesDueByTheEarliestShow) {
    // Frames 1 ms apart at Rate 100 on a counter of 1000 ticks a second:
    // frame n is due at 100 n ticks.
    const std::vector<double> even = {0, 0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009};
    const std::vector<double> zeroSteps = {0, 0, 0, 0.001};
    const std::vector<double> two = {0, 0.001};
    struct Case {
        const char* what;
        const std::vector<double>& times;
        int current, direction;
        int64_t earliest;
        int frame, skipped;
        double interval;
        int64_t due;
    } cases[] = {
        {"before the next is due", even, 0, 1, 50, 1, 0, 0.001, 100},
        {"the one after is not due yet", even, 0, 1, 199, 1, 0, 0.001, 100},
        {"the one after is due", even, 0, 1, 200, 2, 1, 0.002, 200},
        {"three out of date", even, 0, 1, 450, 4, 3, 0.004, 400},
        {"from the middle", even, 5, 1, 250, 7, 1, 0.002, 200},
        {"over the end", even, 8, 1, 300, 1, 2, 0.003, 300},  // 9, 0 (the wrap waits 1 ms), 1
        {"backward", even, 6, -1, 300, 3, 2, 0.003, 300},
        {"backward over frame 0", even, 1, -1, 200, 9, 1, 0.002, 200},
        {"never round to the frame on screen", even, 0, 1, 1'000'000, 9, 8, 0.009, 900},
        {"two frames never skip", two, 0, 1, 1'000'000, 1, 0, 0.001, 100},
        {"frames of one time go at once", zeroSteps, 0, 1, 0, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackSchedule schedule(0, 1000);
        const KeptStep step = NextKeptStep(c.current, c.direction, static_cast<int>(c.times.size()), c.times.data(),
                                           100, c.earliest, schedule);
        EXPECT_EQ(step.frame, c.frame);
        EXPECT_EQ(step.skipped, c.skipped);
        EXPECT_NEAR(step.interval, c.interval, 1e-12);
        EXPECT_EQ(schedule.Due(), c.due);
    }
}

// The slow-down reached: real time against recorded time over the last
// second of frames.
TEST(PlaybackSpeedMeter, MeasuresTheLastSecond) {
    struct Phase {
        int frames;
        int64_t every;    // ticks between frames (1000 a second)
        double interval;  // recorded seconds between frames
    };
    struct Case {
        const char* what;
        std::vector<Phase> phases;
        double reached;
    } cases[] = {
        {"less than a second", {{9, 100, 0.001}}, 0},
        {"a second at Rate 100", {{10, 100, 0.001}}, 100},
        {"the 10 ms ceiling with 10 us frames", {{200, 11, 0.00001}}, 1100},
        {"frames 2 s apart", {{3, 2000, 0.5}}, 4},
        {"no recorded time", {{300, 10, 0}}, 0},
        {"a damaged interval counts as none", {{20, 100, -1.0}}, 0},
        {"slow, then on time again", {{50, 100, 0.0001}, {20, 100, 0.001}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeedMeter meter(1000);
        int64_t now = 5000;
        meter.Start(now);
        EXPECT_EQ(meter.Reached(), 0);
        for (const Phase& p : c.phases) {
            for (int i = 0; i < p.frames; ++i) meter.Note(now += p.every, p.interval);
        }
        EXPECT_NEAR(meter.Reached(), c.reached, c.reached * 1e-9);
    }
}

TEST(PlaybackSpeedMeter, OnlyANoticeableDifferenceIsShown) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double reached;
        int32_t rate;
        double shown;
    } cases[] = {
        {100, 100, 0}, {104.9, 100, 0}, {95.1, 100, 0}, {105.1, 100, 105.1}, {94.9, 100, 94.9}, {1136, 100, 1136},
        {0, 100, 0},   {kNaN, 100, 0},  {kInf, 100, 0}, {12, 0, 12},         {12, -3, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticeableSlowDown(c.reached, c.rate), c.shown) << c.reached << " at Rate " << c.rate;
}

constexpr int64_t kFrequency = 1'000'000;  // the fake counter counts microseconds
constexpr int64_t kStart = 50'000'000;
constexpr int64_t kMs = kFrequency / 1000;

// A performance counter that moves only when playback sleeps (by the
// sleep's length and `overshoot`) or when a test moves it.
class FakeClock : public PlaybackClock {
public:
    int64_t now = kStart;
    int64_t overshoot = 0;  // ticks every sleep lasts longer than asked
    int sleeps = 0;
    // Runs after every sleep, as the user-interface thread would meanwhile.
    std::function<void()> onSleep;
    // A loop that would not end is stopped here, so that the test fails
    // instead of hanging.
    int sleepLimit = 1'000'000;
    bool ranAway = false;
    MovieViewer* viewer = nullptr;

    int64_t Now() override { return now; }
    int64_t Frequency() override { return kFrequency; }
    void Sleep(int milliseconds) override {
        ++sleeps;
        now += milliseconds * kMs + overshoot;
        if (onSleep) onSleep();
        if (sleeps >= sleepLimit && viewer->Play != 0) {
            ranAway = true;
            viewer->Play = 0;
        }
    }
    // Milliseconds since playback began.
    int64_t Elapsed() const { return (now - kStart) / kMs; }
};

// Records every frame shown with the counter at that moment, and lets a
// test act while a frame is read or shown.
class PlaybackHost : public testsupport::RecordingHost {
public:
    struct Shown {
        int frame;
        int64_t at;  // ticks since playback began
    };
    FakeClock* clock = nullptr;
    MovieViewer* viewer = nullptr;
    std::vector<Shown> shown;
    int reads = 0;
    std::vector<int> mapped;     // the frame of every slot mapped (frame i has samples i)
    std::vector<double> speeds;  // the slow-down at every change of it
    std::function<void()> onRead;
    std::function<void(int frame)> onShow;
    void UpdateStatusFrame(int frame) override {
        RecordingHost::UpdateStatusFrame(frame);
        shown.push_back({frame, clock->now - kStart});
        if (onShow) onShow(frame);
    }
    // Called by every frame read once its pixels are in.
    void ShowPlaybackSpeed() override { speeds.push_back(viewer->SlowDown); }
    bool UpdateBitmap(int slot, bool colour) override {
        mapped.push_back(viewer->Raw[slot][0]);
        ++reads;
        if (onRead) onRead();
        return RecordingHost::UpdateBitmap(slot, colour);
    }
};

// Every case runs on a raw movie, whose frames the loop reads itself, and
// on a JPEG-2000 one, whose frames are read ahead on worker threads: the
// frames shown, their times and the ends of playback are the same.
class PlaybackRun : public testsupport::MovieTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        host_.clock = &clock_;
        viewer_ = std::make_unique<MovieViewer>(host_);
        clock_.viewer = viewer_.get();
        host_.viewer = viewer_.get();
    }
    void TearDown() override {
        viewer_.reset();
        ViewerSettings.KeepSpeed = 0;
        MovieTest::TearDown();
    }

    std::string Movie(const std::vector<double>& times, int unreadable = -1) {
        return Write("m.qmv", playbackfixture::Movie(times, unreadable, GetParam()));
    }
    void Open(const std::string& path) { playbackfixture::Open(*viewer_, path); }

    // Plays on this thread until playback ends; stops it once `frames`
    // frames have been shown.
    void Run(size_t frames = SIZE_MAX) {
        host_.shown.clear();
        clock_.now = kStart;
        clock_.sleeps = 0;
        const int waits = host_.waits;
        auto onShow = host_.onShow;
        host_.onShow = [&, onShow](int frame) {
            // An unreadable frame shows no slot; the test checks its reason.
            if (!viewer_->FrameUnreadable) {
                EXPECT_EQ(ShownSample(), static_cast<unsigned>(frame));
            }
            if (onShow) onShow(frame);
            if (host_.shown.size() == frames) viewer_->StopPlay();
        };
        RunPlayback(*viewer_, clock_, reader_);
        host_.onShow = onShow;
        EXPECT_FALSE(clock_.ranAway);
        EXPECT_EQ(viewer_->Play, 0);
        // The loop never waits for the playback thread: it is that thread.
        EXPECT_EQ(host_.waits, waits);
    }

    std::vector<int> Frames() const {
        std::vector<int> frames;
        for (const auto& s : host_.shown) frames.push_back(s.frame);
        return frames;
    }
    std::vector<int64_t> TimesMs() const {
        std::vector<int64_t> times;
        for (const auto& s : host_.shown) times.push_back(s.at / kMs);
        return times;
    }

    unsigned ShownSample() const { return viewer_->Raw[viewer_->Shown][0]; }
    // At most as many steps are decided ahead as frames are read ahead.
    static size_t DecidedRoom() { return PrefetchWorkers(DefaultWorkerCount()) + 1; }

    FakeClock clock_;
    PlaybackHost host_;
    std::unique_ptr<MovieViewer> viewer_;
    FramePrefetch::Reader reader_;
};

TEST_P(PlaybackRun, ShowsFramesInOrderOnTheSchedule) {
    // At Rate 100 the steps are 100, 200 and 100 ms.
    const std::string path = Movie({0.0, 0.001, 0.003, 0.004});
    struct Case {
        int from;  // frame on screen when playback starts; -1 just after opening
        int direction;
        std::vector<int> frames;
        std::vector<int64_t> ms;
    } cases[] = {
        {-1, 1, {0, 1, 2, 3, 0, 1, 2}, {0, 100, 300, 400, 500, 600, 800}},
        {2, 1, {2, 3, 0, 1}, {0, 100, 200, 300}},
        {1, -1, {1, 0, 3, 2, 1, 0}, {0, 100, 200, 300, 500, 600}},
        {3, -1, {3, 2, 1, 0, 3}, {0, 100, 300, 400, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " by " << c.direction);
        Open(path);
        if (c.from >= 0) {
            viewer_->StopPlay();
            viewer_->GoToFrame(c.from);
            ASSERT_EQ(viewer_->CurFrame, c.from);
            c.direction > 0 ? viewer_->TogglePlay() : viewer_->PlayBackward();
            ASSERT_EQ(viewer_->Play, c.direction);
        }
        const size_t buttons = host_.playButtons.size();
        Run(c.frames.size());
        EXPECT_EQ(Frames(), c.frames);
        EXPECT_EQ(TimesMs(), c.ms);
        EXPECT_EQ(viewer_->CurFrame, c.frames.back());
        // Stopped from outside right after the last frame: no further sleep.
        EXPECT_EQ(clock_.Elapsed(), c.ms.back());
        EXPECT_EQ(host_.playButtons.size(), buttons + 1);  // the stop itself
    }
}

TEST_P(PlaybackRun, TurnsAtTheNextStepAndKeepsTheSchedule) {
    Open(Movie({0.0, 0.001, 0.003, 0.004}));
    // "Play backward" while frame 2 is already chosen and awaited.
    clock_.onSleep = [&] {
        if (clock_.Elapsed() == 150) viewer_->PlayBackward();
    };
    Run(6);
    EXPECT_EQ(Frames(), (std::vector<int>{0, 1, 2, 1, 0, 3}));
    EXPECT_EQ(TimesMs(), (std::vector<int64_t>{0, 100, 300, 500, 600, 700}));
    EXPECT_EQ(host_.playbackStarts, 1);  // turned, not started again
}

TEST_P(PlaybackRun, RateChangeTakesEffectAtTheNextStep) {
    Open(Movie({0.0, 0.001, 0.002, 0.003, 0.004}));
    // Frame 1 is awaited at Rate 100 when the rate becomes 300.
    clock_.onSleep = [&] {
        if (clock_.Elapsed() == 50) ViewerSettings.Rate = 300;
        if (clock_.Elapsed() == 750) ViewerSettings.Rate = 5;
    };
    Run(6);
    EXPECT_EQ(TimesMs(), (std::vector<int64_t>{0, 100, 400, 700, 1000, 1010}));
}

TEST_P(PlaybackRun, ShortAndDamagedIntervalsWaitOneSleep) {
    struct Case {
        std::vector<double> times;
        int32_t rate;
        std::vector<int64_t> ms;
    } cases[] = {
        {{0.0, 0.0001, 0.0002, 0.0003}, 5, {0, 10, 20, 30, 40}},  // 0.5 ms scaled
        {{0.0, 1.0, 2.0}, 0, {0, 10, 20, 30}},
        // Not a number twice, backwards, then a real 100 ms step, due 100 ms
        // after the start: the damaged steps did not move the schedule on.
        {{0.0, kNaN, 0.001, 0.0005, 0.0015}, 100, {0, 10, 20, 30, 100}},
        {{0.0, -kInf, 0.001}, 100, {0, 10, 20, 30}},  // infinite steps, also at the wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Rate " << c.rate);
        ViewerSettings.Rate = c.rate;
        Open(Movie(c.times));
        Run(c.ms.size());
        EXPECT_EQ(TimesMs(), c.ms);
    }
}

TEST_P(PlaybackRun, LateFramesCatchUpWithoutSkipping) {
    // Every sleep lasts 17 ms instead of 10, and frame 5 takes 450 ms to
    // read. Frames are due every 100 ms from the start whatever happened
    // before.
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) times.push_back(i * 0.001);
    Open(Movie(times));
    const int64_t sleep = 17 * kMs;
    clock_.overshoot = 7 * kMs;
    host_.onRead = [&] {
        if (host_.reads == 6) clock_.now += 450 * kMs;
    };
    Run(times.size());
    ASSERT_EQ(host_.shown.size(), times.size());
    for (size_t n = 0; n < times.size(); ++n) {
        const auto& s = host_.shown[n];
        const int64_t due = static_cast<int64_t>(n) * 100 * kMs;
        EXPECT_EQ(s.frame, static_cast<int>(n));
        EXPECT_GE(s.at, due) << "frame " << n << " came early";
        if (n == 0 || n == 5) continue;
        // Either on time (within the sleep that reached the due time) or
        // behind and catching up with only one sleep since the last frame.
        const bool onTime = s.at - due < sleep;
        EXPECT_TRUE(onTime || s.at - host_.shown[n - 1].at == sleep) << "frame " << n;
        if (n >= 20) {
            EXPECT_TRUE(onTime) << "frame " << n << " is still " << (s.at - due) / kMs << " ms late";
        }
    }
}

TEST_P(PlaybackRun, StopEndsPlaybackWithoutShowingAnotherFrame) {
    enum When { kDuringWait, kDuringRead, kAtShow };
    struct Case {
        const char* what;
        int32_t rate;
        When when;
        int at;  // sleep, read or frame shown at which the stop comes
        std::vector<int> frames;
    } cases[] = {
        {"during a wait", 100, kDuringWait, 3, {0}},
        {"during a wait of 100 s", 100000, kDuringWait, 25, {0}},
        {"during a read", 100, kDuringRead, 3, {0, 1}},
        {"as a frame is shown", 100, kAtShow, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerSettings.Rate = c.rate;
        Open(Movie({0.0, 0.001, 0.002, 0.003}));
        host_.reads = 0;
        int sleepsAtStop = -1;
        auto stop = [&] {
            viewer_->StopPlay();
            sleepsAtStop = clock_.sleeps;
        };
        clock_.onSleep = [&] {
            if (c.when == kDuringWait && clock_.sleeps == c.at) stop();
        };
        host_.onRead = [&] {
            if (c.when == kDuringRead && host_.reads == c.at) stop();
        };
        host_.onShow = [&](int frame) {
            if (c.when == kAtShow && frame == c.at) stop();
        };
        Run();
        EXPECT_EQ(Frames(), c.frames);
        EXPECT_EQ(clock_.sleeps, sleepsAtStop);  // not one sleep more
        EXPECT_EQ(viewer_->CurFrame, c.frames.back());
        EXPECT_EQ(ShownSample(), static_cast<unsigned>(c.frames.back()));
        EXPECT_EQ(host_.playButtons.back(), 0);
        clock_.onSleep = nullptr;
        host_.onRead = nullptr;
        host_.onShow = nullptr;
    }
}

// Playback wraps over a movie whose last record the end of the file cuts
// off: that record is not part of the movie.
TEST_P(PlaybackRun, WrapsOverAMovieWhoseLastRecordIsCutOff) {
    qmvwriter::Bytes movie = playbackfixture::Movie({0.0, 0.001, 0.002, 0.003}, -1, GetParam());
    movie.pop_back();
    Open(Write("cut.qmv", movie));
    EXPECT_EQ(viewer_->Movie().MovieHeader.NumFrames, 3u);
    Run(7);
    EXPECT_EQ(Frames(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    viewer_->GoToFrame(1);
    viewer_->PlayBackward();
    Run(4);
    EXPECT_EQ(Frames(), (std::vector<int>{1, 0, 2, 1}));
}

// A frame whose data cannot be read or decoded is passed on its schedule:
// it becomes the frame on screen, shown as unreadable with the reason, and
// playback goes on with the next frame. Only a movie whose file is gone
// stops playback, with the last frame shown left on screen.
TEST_P(PlaybackRun, UnreadableFramesArePassedOnTheirSchedule) {
    const std::string reason =
        GetParam() ? "the JPEG-2000 data is damaged" : "its record holds 1 bytes, a frame needs 12";
    struct Case {
        const char* what;
        int unreadable;   // frame with a payload too short to read
        int deleteAfter;  // frame after whose showing the file is removed
        size_t stopAfter;
        std::vector<int> frames;
        std::vector<int64_t> ms;
        bool stopsItself;
    } cases[] = {
        {"unreadable frame 2", 2, -1, 7, {0, 1, 2, 3, 4, 0, 1}, {0, 100, 200, 300, 400, 500, 600}, false},
        {"unreadable last frame", 4, -1, 7, {0, 1, 2, 3, 4, 0, 1}, {0, 100, 200, 300, 400, 500, 600}, false},
        {"unreadable first frame", 0, -1, 3, {0, 1, 2}, {0, 100, 200}, false},
        {"file removed", -1, 1, SIZE_MAX, {0, 1}, {0, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Movie({0.0, 0.001, 0.002, 0.003, 0.004}, c.unreadable);
        Open(path);
        host_.onShow = [&](int frame) {
            if (frame == c.deleteAfter) std::filesystem::remove(path);
        };
        host_.faults.clear();
        const size_t buttons = host_.playButtons.size();
        Run(c.stopAfter);
        EXPECT_EQ(Frames(), c.frames);
        EXPECT_EQ(TimesMs(), c.ms);
        // Each pass over the unreadable frame said why, and the next frame
        // took the words away again.
        std::vector<std::string> expected;
        for (int frame : c.frames) {
            const bool bad = frame == c.unreadable;
            expected.push_back(bad ? "frame " + std::to_string(frame) + " cannot be shown: " + reason : "");
        }
        EXPECT_EQ(host_.faults, expected);
        ASSERT_EQ(host_.playButtons.size(), buttons + 1);  // the loop's stop, or the test's
        EXPECT_EQ(host_.playButtons.back(), 0);
        EXPECT_EQ(viewer_->CurFrame, c.frames.back());
        if (c.stopsItself) {
            EXPECT_EQ(ShownSample(), static_cast<unsigned>(c.frames.back()));
            EXPECT_FALSE(viewer_->FrameUnreadable);
        }
        host_.onShow = nullptr;
    }
}

// The schedule's decisions as a whole, on the fake counter: whether frames
// are stepped over, which are read, and the slow-down told while playing.
TEST_P(PlaybackRun, KeepsTheSetSpeedOrTellsTheSlowDownReached) {
    constexpr int kFrames = 250;
    struct Case {
        const char* what;
        double step;  // recorded seconds between frames
        bool keep;
        int direction;
        int64_t overshoot;  // ticks every sleep lasts longer than asked
        size_t frames;      // frames shown before the test stops
    } cases[] = {
        // At Rate 100 frames 1 ms apart come every 100 ms: reachable.
        {"reachable", 0.001, false, 1, 0, 25},
        {"reachable, keeping the speed", 0.001, true, 1, 0, 25},
        // Frames 10 us apart would come every 1 ms: one sleep (11.3 ms) each.
        {"unreachable", 0.00001, false, 1, 1300, 150},
        {"unreachable, backward", 0.00001, false, -1, 1300, 150},
        {"unreachable, keeping the speed", 0.00001, true, 1, 1300, 60},
        {"unreachable, keeping the speed backward", 0.00001, true, -1, 1300, 60},
        {"unreachable, keeping the speed on exact sleeps", 0.00001, true, 1, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerSettings.Rate = 100;
        ViewerSettings.KeepSpeed = c.keep ? 1 : 0;
        std::vector<double> times;
        for (int i = 0; i < kFrames; ++i) times.push_back(i * c.step);
        Open(Movie(times));
        if (c.direction < 0) {
            viewer_->StopPlay();
            viewer_->GoToFrame(0);
            viewer_->PlayBackward();
        }
        clock_.overshoot = c.overshoot;
        // The frames read ahead (a JPEG-2000 movie's), and those the loop
        // reads itself: every slot mapped.
        std::mutex guard;
        std::vector<int> readAhead;
        reader_ = [&](int index, uint8_t* raw) {
            {
                std::lock_guard<std::mutex> lock(guard);
                readAhead.push_back(index);
            }
            std::unique_ptr<uint8_t[]> payload;
            uint32_t size = 0;
            return ReadRawFrame(viewer_->Movie(), static_cast<uint32_t>(index),
                                {CodecKind::Jpc, DecoderFormatFor(CodecKind::Jpc), 1}, payload, size, raw);
        };
        host_.speeds.clear();
        host_.mapped.clear();
        Run(c.frames);
        reader_ = nullptr;
        ASSERT_EQ(host_.shown.size(), c.frames);

        const double scaled = c.step * 100 * kFrequency;  // ticks from one frame to the next
        const int64_t sleep = 10 * kMs + c.overshoot;
        const bool reachable = scaled >= static_cast<double>(sleep);
        // Frame n of the run is (n times `direction`) frames on; the wait
        // at a wrap is that of the step before it.
        const auto due = [&](size_t n) { return static_cast<double>(n) * scaled; };
        size_t passed = 0;  // frames gone by, shown or stepped over
        int skipping = 0;   // steps that went over frames
        int longest = 1;    // frames the longest step went on
        for (size_t n = 1; n < host_.shown.size(); ++n) {
            const int from = host_.shown[n - 1].frame, to = host_.shown[n].frame;
            const int step = ((to - from) * c.direction + kFrames) % kFrames;
            ASSERT_GE(step, 1) << "shown " << n;
            passed += static_cast<size_t>(step);
            if (step > 1) ++skipping;
            longest = std::max(longest, step);
            // Never early; keeping the speed, never later than the one
            // sleep before it plus the frames decided ahead of it.
            const int64_t at = host_.shown[n].at;
            EXPECT_GE(static_cast<double>(at), due(passed) - 0.5) << "shown " << n;
            if (c.keep) {
                EXPECT_LE(static_cast<double>(at), due(passed) + 6.0 * sleep) << "shown " << n;
            }
        }
        if (!c.keep || reachable) {
            EXPECT_EQ(skipping, 0) << "every frame is shown";
        } else {
            EXPECT_EQ(skipping, static_cast<int>(c.frames) - 1) << "every step goes over frames";
        }

        // Frames are read only to be shown: of a raw movie exactly those
        // shown, and none stepped over is read ahead.
        std::vector<int> shownFrames = Frames();
        EXPECT_EQ(host_.mapped, shownFrames);
        if (GetParam()) {
            const std::set<int> shown(shownFrames.begin(), shownFrames.end());
            std::lock_guard<std::mutex> lock(guard);
            for (int frame : readAhead) {
                // Steps decided ahead of the last frame shown may have been
                // read; they lie beyond it and were never stepped over.
                const int beyond = ((frame - shownFrames.back()) * c.direction + kFrames) % kFrames;
                const bool decidedAhead = beyond > 0 && beyond <= longest * static_cast<int>(DecidedRoom());
                EXPECT_TRUE(shown.count(frame) || decidedAhead) << "frame " << frame << " read ahead";
            }
        }

        // The slow-down is told once a second has been measured, when it
        // is not the one set, and no more once playback has stopped.
        const double reached = static_cast<double>(sleep) / scaled * 100;
        EXPECT_EQ(viewer_->SlowDown, 0);
        if (c.keep || reachable) {
            EXPECT_TRUE(host_.speeds.empty()) << testing::PrintToString(host_.speeds);
        } else {
            ASSERT_GE(host_.speeds.size(), 2u);
            EXPECT_NEAR(host_.speeds[host_.speeds.size() - 2], reached, reached * 1e-6);
            EXPECT_EQ(SlowDownText(host_.speeds[host_.speeds.size() - 2], 100), "slowed down 1,130 times (set: 100)");
            EXPECT_EQ(host_.speeds.back(), 0);
        }
        // Keeping the speed, the movie goes by in the time set.
        if (c.keep && !reachable) {
            const double elapsed = static_cast<double>(host_.shown.back().at);
            EXPECT_NEAR(elapsed, due(passed), 6.0 * sleep);
        }
        clock_.overshoot = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(RawAndJpeg2000, PlaybackRun, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Jpeg2000" : "Raw"; });

}  // namespace
