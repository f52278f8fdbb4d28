// The playback thread under Wine: a real thread on the performance counter
// and Sleep, started and awaited as the viewer window does.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../unit/PlaybackFixture.h"
#include "WinTestSupport.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "playback/PlaybackThread_win.h"
#include "base/Settings.h"
#include "shell/Startup.h"

namespace {

int64_t Counter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double SecondsSince(int64_t start) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(Counter() - start) / static_cast<double>(frequency.QuadPart);
}

// The window system's part of a viewer without windows: bitmaps are always
// made, and the frames shown and play-button states are recorded for the
// test's thread. Playback starts and ends through the thread functions as in
// the viewer window.
class ThreadHost : public ViewerHost {
public:
    MovieViewer* viewer = nullptr;
    // When set, every frame shown is also sent to this window, as the
    // status bar read-out is. A send that is not handled within 5 s stops
    // playback, so that a wait that does not handle it fails instead of
    // hanging.
    HWND readout = nullptr;
    std::atomic<bool> sendTimedOut{false};

    struct Shown {
        int frame;
        int64_t at;  // performance counter
        int sample;  // the shown slot's first raw sample
    };

    void InvalidateView(bool) override {}
    void LayoutView() override {}
    void UpdatePlayButtons(int play) override {
        Lock lock(guard_);
        playButtons_.push_back(play);
    }
    void UpdateTimeReadout(int) override {}
    void UpdateStatusFrame(int frame) override {
        if (frame < 0) return;  // a set-up blanks the read-outs first: no frame shown
        {
            Lock lock(guard_);
            shown_.push_back({frame, Counter(), viewer->Raw[viewer->Shown][0]});
        }
        DWORD_PTR result = 0;
        if (readout && !SendMessageTimeoutA(readout, WM_APP, frame, 0, SMTO_NORMAL, 5000, &result)) {
            sendTimedOut = true;
            viewer->StopPlay();
        }
    }
    void ShowPixelValue() override {}
    bool UpdateBitmap(int, bool) override {
        ++mapped;
        return true;
    }
    std::atomic<int> mapped{0};  // frames read and mapped
    void DeleteBitmaps() override {}
    bool StartPlayback() override { return StartPlaybackThread(*viewer); }
    void WaitForPlaybackEnd() override { WaitForPlaybackThread(); }

    std::vector<Shown> ShownFrames() {
        Lock lock(guard_);
        return shown_;
    }
    std::vector<int> Frames() {
        std::vector<int> frames;
        for (const Shown& s : ShownFrames()) frames.push_back(s.frame);
        return frames;
    }
    size_t Count() {
        Lock lock(guard_);
        return shown_.size();
    }
    std::vector<int> PlayButtons() {
        Lock lock(guard_);
        return playButtons_;
    }
    void Clear() {
        Lock lock(guard_);
        shown_.clear();
        playButtons_.clear();
    }

private:
    class Lock {
    public:
        explicit Lock(SRWLOCK& guard) : guard_(guard) { AcquireSRWLockExclusive(&guard_); }
        ~Lock() { ReleaseSRWLockExclusive(&guard_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SRWLOCK& guard_;
    };

    SRWLOCK guard_ = SRWLOCK_INIT;
    std::vector<Shown> shown_;      // guarded
    std::vector<int> playButtons_;  // guarded
};

// Handles this thread's messages until `done` holds or 10 s have passed;
// returns whether it holds.
template <class Done>
bool Await(Done done) {
    return wintest::PumpUntil(done, 10000);
}

// True when each frame follows the one before by `direction`, wrapping in a
// movie of `count` frames.
bool Follows(const std::vector<int>& frames, int direction, int count) {
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] != (frames[i - 1] + direction + count) % count) return false;
    return true;
}

// Each case runs on a raw movie and on a JPEG-2000 one, whose frames are
// read ahead by worker threads.
class PlaybackWin : public wintest::ScratchTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ViewerSettings.ColMap = 0;
        ViewerSettings.Rate = 1;
        viewer_ = std::make_unique<MovieViewer>(host_);
        host_.viewer = viewer_.get();
    }
    void TearDown() override {
        viewer_.reset();  // waits for the thread's end
        FileLoaded = 0;
        ViewerSettings.Rate = 100;
        ViewerSettings.KeepSpeed = 0;
        ScratchTest::TearDown();
    }

    // `count` frames taken `step` seconds apart.
    std::string Movie(int count, double step, int unreadable = -1) {
        std::vector<double> times;
        for (int i = 0; i < count; ++i) times.push_back(i * step);
        return Write("m.qmv", playbackfixture::Movie(times, unreadable, GetParam()));
    }
    void Open(const std::string& path) { playbackfixture::Open(*viewer_, path); }

    ThreadHost host_;
    std::unique_ptr<MovieViewer> viewer_;
};

TEST_P(PlaybackWin, PlaysInOrderAndWrapsAtBothEnds) {
    Open(Movie(5, 0.005));
    ASSERT_TRUE(Await([&] { return host_.Count() >= 8; }));
    // A second thread is never started beside a running one.
    EXPECT_FALSE(StartPlaybackThread(*viewer_));
    ASSERT_TRUE(Await([&] { return host_.Count() >= 12; }));
    viewer_->StopAndWait();
    std::vector<int> frames = host_.Frames();
    EXPECT_EQ(frames[0], 0);
    EXPECT_TRUE(Follows(frames, 1, 5)) << testing::PrintToString(frames);
    // Frame i has every sample i: each frame shown is the frame read.
    for (const auto& shown : host_.ShownFrames()) EXPECT_EQ(shown.sample, shown.frame);

    viewer_->GoToFrame(1);
    host_.Clear();
    viewer_->PlayBackward();
    ASSERT_TRUE(Await([&] { return host_.Count() >= 12; }));
    viewer_->StopAndWait();
    frames = host_.Frames();
    EXPECT_EQ(frames[0], 1);
    EXPECT_TRUE(Follows(frames, -1, 5)) << testing::PrintToString(frames);
    for (const auto& shown : host_.ShownFrames()) EXPECT_EQ(shown.sample, shown.frame);

    // Turned while playing forward: one run forward, then one backward.
    host_.Clear();
    viewer_->TogglePlay();
    ASSERT_TRUE(Await([&] { return host_.Count() >= 4; }));
    viewer_->PlayBackward();
    const size_t turnedAfter = host_.Count();
    ASSERT_TRUE(Await([&] { return host_.Count() >= turnedAfter + 8; }));
    viewer_->StopAndWait();
    frames = host_.Frames();
    size_t turn = 1;
    while (turn < frames.size() && frames[turn] == (frames[turn - 1] + 1) % 5) ++turn;
    ASSERT_LE(turn, turnedAfter + 1);  // the frame chosen before the turn may still come
    EXPECT_TRUE(Follows(std::vector<int>(frames.begin() + turn - 1, frames.end()), -1, 5))
        << testing::PrintToString(frames);
    EXPECT_EQ(viewer_->CurFrame, frames.back());
}

// Frame n is due n scaled intervals after the thread's start: it never comes
// earlier, nor much later. The schedule is absolute, so lateness does not
// add up; the bound leaves room for a busy machine, not for a slower pace.
TEST_P(PlaybackWin, FramesFollowTheirSchedule) {
    // Rate 20 and 5 ms steps: a frame every 100 ms from the thread's start.
    ViewerSettings.Rate = 20;
    const int64_t before = Counter();
    Open(Movie(3, 0.005));
    ASSERT_TRUE(Await([&] { return host_.Count() >= 10; }));
    viewer_->StopAndWait();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const auto shown = host_.ShownFrames();
    ASSERT_GE(shown.size(), 10u);
    for (size_t n = 0; n < shown.size(); ++n) {
        const double at = static_cast<double>(shown[n].at - before) / static_cast<double>(frequency.QuadPart);
        EXPECT_GE(at, n * 0.1) << "frame " << n;
        EXPECT_LE(at, n * 0.1 + 0.5) << "frame " << n;
    }
}

TEST_P(PlaybackWin, StopDuringALongIntervalEndsTheThreadPromptly) {
    // Rate 100000 and 10 ms steps: the next frame would be due in 1000 s.
    ViewerSettings.Rate = 100000;
    Open(Movie(3, 0.01));
    ASSERT_TRUE(Await([&] { return host_.Count() >= 1; }));
    Sleep(50);  // well into the wait
    const int64_t start = Counter();
    viewer_->StopAndWait();
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(host_.Frames(), std::vector<int>{0});
    EXPECT_EQ(viewer_->CurFrame, 0);
    // The ended thread's place is free for the next one.
    viewer_->TogglePlay();
    EXPECT_EQ(viewer_->Play, 1);
    ASSERT_TRUE(Await([&] { return host_.Count() >= 2; }));
}

// Keeping the set speed on a movie too fast for the sleep between frames:
// every step goes over the frames there is no time for, unread, and the
// frames shown keep up with the set time. Only bounds that hold on any
// machine are checked: a frame is never early, and (a raw movie, whose steps
// are decided one at a time) a frame's due time is never before the moment
// its step was decided.
TEST_P(PlaybackWin, KeepingTheSetSpeedStepsOverFramesUnread) {
    ViewerSettings.Rate = 100;  // 10 us frames: one due every 1 ms
    ViewerSettings.KeepSpeed = 1;
    constexpr int kFrames = 250;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double scaled = 0.001 * static_cast<double>(frequency.QuadPart);  // ticks per frame
    const double sleep = 0.010 * static_cast<double>(frequency.QuadPart);
    const int64_t before = Counter();
    Open(Movie(kFrames, 0.00001));
    const int mappedAtOpen = host_.mapped;
    ASSERT_TRUE(Await([&] { return host_.Count() >= 30; }));
    viewer_->StopAndWait();
    const auto shown = host_.ShownFrames();
    size_t passed = 0;
    for (size_t n = 1; n < shown.size(); ++n) {
        const int step = (shown[n].frame - shown[n - 1].frame + kFrames) % kFrames;
        // A step is decided one sleep (10 ms, ten frames) after the frame
        // before it at the soonest.
        EXPECT_GE(step, 10) << "shown " << n;
        passed += static_cast<size_t>(step);
        EXPECT_EQ(shown[n].sample, shown[n].frame);
        EXPECT_GE(static_cast<double>(shown[n].at - before), static_cast<double>(passed) * scaled) << "early: " << n;
        if (!GetParam()) {
            EXPECT_GE(static_cast<double>(shown[0].at) + static_cast<double>(passed) * scaled,
                      static_cast<double>(shown[n - 1].at) + sleep - scaled)
                << "behind the set time: " << n;
        }
    }
    // Read were only the frames shown (and one read as playback stopped).
    const int mapped = host_.mapped - mappedAtOpen;
    EXPECT_LE(mapped, static_cast<int>(shown.size()) + 1);
    EXPECT_LT(static_cast<size_t>(mapped) * 5, passed);
}

// A frame that cannot be read is passed: playback goes on past it.
TEST_P(PlaybackWin, AnUnreadableFrameIsPassed) {
    Open(Movie(5, 0.005, 3));
    ASSERT_TRUE(Await([&] { return viewer_->CurFrame == 4; }));
    EXPECT_NE(viewer_->Play, 0);
    viewer_->StopAndWait();
    const std::vector<int> frames = host_.Frames();
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

// The read-out window of the next test: counts what the playback thread
// sends it and stops playback at the fifth frame.
struct Readout {
    MovieViewer* viewer = nullptr;
    DWORD thread = 0;  // the thread that must handle the messages
    int received = 0;
    bool wrongThread = false;
};
Readout TheReadout;

LRESULT CALLBACK ReadoutProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_APP) return DefWindowProcA(window, message, wparam, lparam);
    if (GetCurrentThreadId() != TheReadout.thread) TheReadout.wrongThread = true;
    if (++TheReadout.received == 5) TheReadout.viewer->StopPlay();
    return 0;
}

TEST_P(PlaybackWin, WaitingHandlesTheMessagesTheThreadSends) {
    WNDCLASSA type = {};
    type.lpfnWndProc = ReadoutProc;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "QMVplaybacktestreadout";
    RegisterClassA(&type);
    HWND window =
        CreateWindowExA(0, type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    TheReadout = {viewer_.get(), GetCurrentThreadId(), 0, false};
    host_.readout = window;

    // Playing with nothing stopping it but the read-out window, which runs
    // only while this thread waits for the playback thread's end.
    Open(Movie(5, 0.005));
    WaitForPlaybackThread();
    host_.readout = nullptr;
    EXPECT_FALSE(host_.sendTimedOut);
    EXPECT_FALSE(TheReadout.wrongThread);
    EXPECT_EQ(TheReadout.received, 5);
    EXPECT_EQ(host_.Frames(), (std::vector<int>{0, 1, 2, 3, 4}));
    DestroyWindow(window);
    UnregisterClassA(type.lpszClassName, type.hInstance);
}

INSTANTIATE_TEST_SUITE_P(RawAndJpeg2000, PlaybackWin, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Jpeg2000" : "Raw"; });

}  // namespace
