#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>

#include <sys/time.h>

#include "PlaybackFixture.h"
#include "ViewerTestSupport.h"
#include "imaging/BitmapInfo.h"

namespace {

using testsupport::ViewerTest;

TEST(StepTarget, WrapsToTheOtherEnd) {
    struct Case {
        int current, delta, count, target;
    } cases[] = {
        {20, 10, 25, 0},  {5, -10, 25, 24}, {24, 1, 25, 0},  {0, -1, 25, 24},  {3, 1, 25, 4},
        {13, 10, 25, 23}, {14, 10, 25, 24}, {15, 10, 25, 0}, {10, -10, 25, 0}, {9, -10, 25, 24},
        {-1, 1, 25, 0},   {-1, -1, 25, 24}, {0, 1, 2, 1},    {1, 1, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepTarget(c.current, c.delta, c.count), c.target)
            << c.current << " + " << c.delta << " of " << c.count;
}

// A frame whose data cannot be decoded does not trap the frame commands:
// each lands on it, shows it as unreadable (the view erased to its
// background, the reason beside the frame's read-outs) and goes on past it,
// forward and backward, also when it is the last frame.
TEST_F(ViewerTest, UnreadableFramesAreSteppedOnto) {
    const std::string damaged = "cannot be shown: the JPEG-2000 data is damaged";
    struct Case {
        int unreadable;
        int from;
        void (MovieViewer::*step)();
        std::vector<int> path;  // the frames the steps land on
    } cases[] = {
        {2, 1, &MovieViewer::StepForward, {2, 3, 4, 0}},
        {2, 3, &MovieViewer::StepBackward, {2, 1, 0, 4}},
        {4, 3, &MovieViewer::StepForward, {4, 0, 1}},
        {4, 0, &MovieViewer::StepBackward, {4, 3}},
        {0, 4, &MovieViewer::JumpForward, {0, 0}},
        {0, 1, &MovieViewer::StepBackward, {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.unreadable << " damaged, from " << c.from);
        ASSERT_TRUE(
            Open(Write("d.qmv", playbackfixture::Movie({0, 0.1, 0.2, 0.3, 0.4}, c.unreadable, /*jpeg2000=*/true))));
        viewer_->StopPlay();
        viewer_->GoToFrame(c.from);
        ASSERT_EQ(viewer_->CurFrame, c.from);
        for (int frame : c.path) {
            const int erased = host_.erasingInvalidations;
            (viewer_.get()->*c.step)();
            const bool bad = frame == c.unreadable;
            EXPECT_EQ(viewer_->CurFrame, frame);
            EXPECT_EQ(host_.statusFrames.back(), frame);
            EXPECT_EQ(viewer_->FrameUnreadable, bad);
            EXPECT_EQ(viewer_->HasFrame(), !bad);
            EXPECT_EQ(host_.faults.back(), bad ? "frame " + std::to_string(frame) + " " + damaged : "");
            EXPECT_EQ(viewer_->FrameFaultText(), host_.faults.back());
            EXPECT_EQ(host_.erasingInvalidations, erased + (bad ? 1 : 0));
            if (!bad) {
                EXPECT_EQ(ShownSample(), static_cast<unsigned>(frame));
            }
        }
    }
    // A new movie starts with nothing unreadable.
    ASSERT_TRUE(Open(RawMovie("fine.qmv", 1)));
    EXPECT_FALSE(viewer_->FrameUnreadable);
    EXPECT_EQ(host_.faults.back(), "");
}

// A last record that the end of the file cuts off is not part of the movie,
// so stepping past either end wraps over the frames that can be shown.
TEST_F(ViewerTest, SteppingWrapsOverAMovieWhoseLastRecordIsCutOff) {
    for (const char* codec : {"", "JP2"}) {
        SCOPED_TRACE(codec[0] ? codec : "raw");
        std::vector<qmvwriter::Frame> records;
        for (int i = 0; i < 4; ++i) {
            const std::vector<uint16_t> samples(12, static_cast<uint16_t>(20 + i));
            records.push_back({i * 0.01, codec[0] ? qmvwriter::EncodeJpeg2000(samples, 4, 3, 12)
                                                  : qmvwriter::RawPayload(samples, 12)});
        }
        qmvwriter::Bytes movie = qmvwriter::BuildMovie(qmvwriter::MakeHeader(4, 3, 12, codec), records);
        movie.resize(movie.size() - 3);
        ASSERT_TRUE(Open(Write("cut.qmv", movie)));
        ASSERT_EQ(viewer_->Movie().MovieHeader.NumFrames, 3u);
        viewer_->StopPlay();
        viewer_->GoToFrame(1);

        struct Step {
            void (MovieViewer::*operation)();
            int frame;
        } steps[] = {
            {&MovieViewer::StepForward, 2}, {&MovieViewer::StepForward, 0},  {&MovieViewer::StepBackward, 2},
            {&MovieViewer::JumpForward, 0}, {&MovieViewer::JumpBackward, 2}, {&MovieViewer::StepBackward, 1},
        };
        for (const Step& step : steps) {
            (viewer_.get()->*step.operation)();
            ASSERT_EQ(viewer_->CurFrame, step.frame);
            EXPECT_EQ(ShownSample(), 20u + step.frame);
        }
    }
}

TEST_F(ViewerTest, OneFrameShowsAtOnceWithoutPlaying) {
    ASSERT_TRUE(Open(RawMovie("one.qmv", 1, 4, 3, 8, 42)));
    EXPECT_EQ(viewer_->CurFrame, 0);
    EXPECT_EQ(viewer_->Play, 0);
    EXPECT_EQ(host_.playbackStarts, 0);
    EXPECT_EQ(viewer_->Shown, 1);  // read into the slot that was hidden
    EXPECT_EQ(ShownSample(), 42u);
    EXPECT_EQ(host_.playButtons.back(), 0);
    EXPECT_EQ(host_.timeReadouts.back(), 0);
    EXPECT_EQ(host_.statusFrames.back(), 0);
    EXPECT_TRUE(host_.bitmap[1]);
}

TEST_F(ViewerTest, TwoFramesStartPlayingForward) {
    ASSERT_TRUE(Open(RawMovie("two.qmv", 2)));
    EXPECT_EQ(viewer_->Play, 1);
    EXPECT_EQ(viewer_->CurFrame, -1);  // no frame until the playback thread shows one
    EXPECT_EQ(host_.playbackStarts, 1);
    EXPECT_EQ(host_.playButtons.back(), 1);
}

TEST_F(ViewerTest, PlaybackThatCannotStartShowsStopped) {
    host_.canStartPlayback = false;
    ASSERT_TRUE(Open(RawMovie("two.qmv", 2)));
    EXPECT_EQ(viewer_->Play, 0);
    EXPECT_EQ(host_.playButtons.back(), 0);
    viewer_->TogglePlay();
    EXPECT_EQ(viewer_->Play, 0);
    viewer_->PlayBackward();
    EXPECT_EQ(viewer_->Play, 0);
}

TEST_F(ViewerTest, SteppingReadsTheTargetFrames) {
    ASSERT_TRUE(Open(RawMovie("m.qmv", 25)));
    viewer_->StopPlay();
    struct Step {
        void (MovieViewer::*op)();
        int expected;
    } steps[] = {
        {&MovieViewer::StepForward, 0},   {&MovieViewer::StepBackward, 24}, {&MovieViewer::StepForward, 0},
        {&MovieViewer::JumpForward, 10},  {&MovieViewer::JumpForward, 20},  {&MovieViewer::JumpForward, 0},
        {&MovieViewer::StepForward, 1},   {&MovieViewer::JumpBackward, 24}, {&MovieViewer::JumpBackward, 14},
        {&MovieViewer::StepBackward, 13}, {&MovieViewer::Rewind, 0},
    };
    for (const Step& s : steps) {
        const int before = viewer_->Shown;
        (viewer_.get()->*s.op)();
        EXPECT_EQ(viewer_->CurFrame, s.expected);
        EXPECT_EQ(ShownSample(), static_cast<unsigned>(s.expected));
        EXPECT_NE(viewer_->Shown, before);  // every read goes into the hidden slot
    }
    viewer_->GoToFrame(17);
    EXPECT_EQ(viewer_->CurFrame, 17);
    EXPECT_EQ(ShownSample(), 17u);
    EXPECT_EQ(host_.timeReadouts.back(), 17);
}

TEST_F(ViewerTest, PlayStates) {
    ASSERT_TRUE(Open(RawMovie("m.qmv", 25)));  // playing forward
    EXPECT_EQ(host_.playButtons.back(), 1);
    viewer_->StepForward();  // ignored while playing
    EXPECT_EQ(viewer_->CurFrame, -1);
    // Each operation ends with the play buttons showing the new state.
    struct Step {
        const char* what;
        void (MovieViewer::*op)();
        int play, starts;
    } steps[] = {
        {"turn the running playback", &MovieViewer::PlayBackward, -1, 1},
        {"keep going backward", &MovieViewer::PlayBackward, -1, 1},
        {"stop", &MovieViewer::TogglePlay, 0, 1},
        {"start backward from stopped", &MovieViewer::PlayBackward, -1, 2},
        {"rewind: stop and show frame 0", &MovieViewer::Rewind, 0, 2},
        {"start forward", &MovieViewer::TogglePlay, 1, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        (viewer_.get()->*s.op)();
        EXPECT_EQ(viewer_->Play, s.play);
        EXPECT_EQ(host_.playbackStarts, s.starts);
        EXPECT_EQ(host_.playButtons.back(), s.play);
    }
    EXPECT_EQ(viewer_->CurFrame, 0);
    // Every start waited for the previous playback thread to end first.
    EXPECT_GE(host_.waits, host_.playbackStarts);
}

TEST_F(ViewerTest, BufferBlockFollowsEachMovie) {
    ASSERT_TRUE(Open(RawMovie("a.qmv", 1, 10, 3, 8)));
    struct Layout {
        uint32_t frameBytes, mapped, rgb;
    };
    auto check = [&](const Layout& l) {
        EXPECT_EQ(viewer_->Raw[1] - viewer_->Raw[0], l.frameBytes);
        EXPECT_EQ(viewer_->Mapped[0] - viewer_->Raw[1], l.frameBytes);
        EXPECT_EQ(viewer_->Mapped[1] - viewer_->Mapped[0], l.mapped);
        EXPECT_EQ(viewer_->Rgb[0] - viewer_->Mapped[1], l.mapped);
        EXPECT_EQ(viewer_->Rgb[1] - viewer_->Rgb[0], l.rgb);
        EXPECT_LE(static_cast<uint64_t>(viewer_->Rgb[1] + l.rgb - viewer_->Block.get()), viewer_->BlockSize);
    };
    check({30, 12 * 3, 32 * 3});
    EXPECT_EQ(MappedInfo.header.biSizeImage, 12u * 3);
    EXPECT_EQ(RgbInfo.header.biSizeImage, 32u * 3);
    const uint64_t firstSize = viewer_->BlockSize;

    // Same geometry, 16 bits: raw frames twice as large, block grows.
    ASSERT_TRUE(Open(RawMovie("b.qmv", 1, 10, 3, 16, 1000)));
    check({60, 36, 96});
    EXPECT_GT(viewer_->BlockSize, firstSize);
    EXPECT_EQ(ShownSample(), 1000u);
    EXPECT_EQ(host_.layouts, 1);  // the geometry did not change

    // A smaller movie keeps the block, laid out for its own sizes.
    const uint8_t* block = viewer_->Block.get();
    ASSERT_TRUE(Open(RawMovie("c.qmv", 1, 4, 2, 8, 7)));
    EXPECT_EQ(viewer_->Block.get(), block);
    check({8, 8, 12 * 2});
    EXPECT_EQ(ShownSample(), 7u);
    EXPECT_EQ(host_.layouts, 2);
    EXPECT_EQ(MappedInfo.header.biWidth, 4);
    EXPECT_EQ(MappedInfo.header.biHeight, 2);
}

TEST_F(ViewerTest, FailedReadsLeaveTheShownFrame) {
    const std::string path = RawMovie("m.qmv", 3, 4, 3, 16, 500);
    ASSERT_TRUE(Open(path));
    viewer_->StopPlay();
    viewer_->GoToFrame(1);
    ASSERT_EQ(viewer_->CurFrame, 1);
    const int shown = viewer_->Shown;

    // Frame 2's payload is cut short: it is refused.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    viewer_->StepForward();
    EXPECT_EQ(viewer_->CurFrame, 1);
    EXPECT_EQ(viewer_->Shown, shown);
    EXPECT_EQ(ShownSample(), 501u);

    // With the file gone nothing can be read any more.
    std::filesystem::remove(path);
    viewer_->StepBackward();
    viewer_->Rewind();
    EXPECT_EQ(viewer_->CurFrame, 1);
    EXPECT_EQ(ShownSample(), 501u);
}

TEST_F(ViewerTest, RawPayloadsLongerThanAFrame) {
    // Frames of 2 x 2 16-bit samples with 3 extra bytes each: only the first
    // eight bytes are pixels. The first pixel is stored as 0x34, 0x12.
    std::vector<qmvwriter::Frame> records = {{0, {0x34, 0x12, 1, 0, 2, 0, 3, 0, 9, 9, 9}}};
    ASSERT_TRUE(Open(Write("long.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(2, 2, 16), records))));
    EXPECT_EQ(viewer_->CurFrame, 0);
    EXPECT_EQ(ShownSample(), 0x1234u);
}

TEST_F(ViewerTest, BitmapFailureFailsTheRead) {
    host_.canMakeBitmap = false;
    ASSERT_TRUE(Open(RawMovie("one.qmv", 1)));
    EXPECT_EQ(viewer_->CurFrame, -1);
    EXPECT_FALSE(viewer_->HasFrame());
}

// Each viewer holds the movie it shows and reads its frames from that
// movie's file, whatever path the settings remember: two viewers show two
// movies of different geometry side by side.
TEST_F(ViewerTest, TwoViewersShowTwoMoviesSideBySide) {
    host_.canStartPlayback = false;
    ASSERT_TRUE(Open(RawMovie("a.qmv", 3, 4, 3, 8, 10)));
    testsupport::RecordingHost otherHost;
    otherHost.canStartPlayback = false;
    MovieViewer other(otherHost);
    SharedMovie b;
    ASSERT_TRUE(OpenChosenMovie(RawMovie("b.qmv", 5, 6, 2, 12, 100).c_str(), ViewerSettings, b));
    other.SetupMovie(b);
    ViewerSettings.ImageFile[0] = '\0';

    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(viewer_->ShowFrame(step));
        ASSERT_TRUE(other.ShowFrame(4 - step));
        EXPECT_EQ(ShownSample(), 10u + step);
        const uint8_t* raw = other.Raw[other.Shown];
        EXPECT_EQ(raw[0] | raw[1] << 8, 104 - step);
    }
    EXPECT_EQ(viewer_->ImageWidth, 4);
    EXPECT_EQ(other.ImageWidth, 6);
    EXPECT_EQ(viewer_->Movie().FrameCount(), 3u);
    EXPECT_EQ(other.Movie().FrameCount(), 5u);
}

TEST_F(ViewerTest, SetupAndClearLeaveNothingOfThePreviousMovie) {
    struct Case {
        const char* what;
        bool clear;  // else the set-up of a movie whose only frame cannot be read
    } cases[] = {{"clear", true}, {"set-up without a readable frame", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(RawMovie("a.qmv", 1)));
        ASSERT_EQ(host_.statusFrames.back(), 0);
        viewer_->TogglePlay();  // no effect on one frame: the guard is the caller's
        viewer_->CursorX = 2;   // the mouse over a pixel of the frame
        viewer_->CursorY = 1;
        const int erased = host_.erasingInvalidations, cursor = host_.cursorRefreshes;
        if (c.clear) {
            viewer_->ClearMovie();
        } else {
            const std::string path = RawMovie("b.qmv", 1);
            SharedMovie movie;
            ASSERT_TRUE(OpenChosenMovie(path.c_str(), ViewerSettings, movie));
            std::filesystem::remove(path);
            viewer_->SetupMovie(movie);
        }
        EXPECT_EQ(viewer_->Play, 0);
        EXPECT_FALSE(viewer_->HasFrame());
        EXPECT_FALSE(host_.bitmap[0] || host_.bitmap[1]);
        // Nothing of the frame shown before stays in the view or the read-outs.
        EXPECT_EQ(host_.erasingInvalidations, erased + 1);
        EXPECT_EQ(host_.timeReadouts.back(), -1);
        EXPECT_EQ(host_.statusFrames.back(), -1);
        EXPECT_EQ(host_.cursorRefreshes, cursor + 1);
        // A clear leaves no pixel under the cursor; a set-up leaves that to
        // the view, which works it out for the new layout.
        if (c.clear) {
            EXPECT_EQ(viewer_->CursorX, -1);
            EXPECT_EQ(viewer_->CursorY, -1);
        }
    }
}

// The playback thread may end at once (its first frame cannot be read),
// between the moment Play is taken for the buttons and the moment they are
// set: the buttons must still end on the state Play ends in.
TEST_F(ViewerTest, PlayButtonsEndOnTheFinalPlayState) {
    const std::string path = RawMovie("m.qmv", 3);
    struct Case {
        const char* what;
        bool playing;  // playing forward before the operation
        void (*op)(MovieViewer&);
    } cases[] = {
        {"set-up", false, [](MovieViewer& v) { v.SetupMovie(v.SharedMovieShown()); }},
        {"play", false, [](MovieViewer& v) { v.TogglePlay(); }},
        {"play backward", false, [](MovieViewer& v) { v.PlayBackward(); }},
        {"turn backward", true, [](MovieViewer& v) { v.PlayBackward(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(path));
        if (!c.playing) viewer_->StopPlay();
        bool ended = false;
        host_.onPlayButtons = [&](int play) {
            if (play == 0 || ended) return;
            ended = true;
            viewer_->StopPlay();  // what the playback thread does when a read fails
        };
        c.op(*viewer_);
        host_.onPlayButtons = nullptr;
        EXPECT_TRUE(ended);
        EXPECT_EQ(viewer_->Play, 0);
        EXPECT_EQ(host_.playButtons.back(), 0);
    }
}

// A host whose play buttons may also be set from a signal handler.
class SignalSafeHost : public testsupport::RecordingHost {
public:
    void UpdatePlayButtons(int) override {}
};

// The end of a playback thread that failed a read, dropped in at whatever
// instruction a timer signal interrupts.
MovieViewer* g_racingViewer = nullptr;
volatile sig_atomic_t g_ended = 0;
std::atomic<int> g_endings{0};
void EndPlaybackNow(int) {
    if (!g_racingViewer) return;
    g_racingViewer->StopPlay();
    g_ended = 1;
    ++g_endings;
}

// "Play backward" while the playback thread ends on its own, the end
// falling at every point of the operation in turn: Play must end 0 (the
// thread is gone and a new one cannot start here), never -1 with no thread
// to play.
TEST(PlayBackwardRace, NeverLeavesPlayingWithoutAThread) {
    static_assert(std::atomic<int32_t>::is_always_lock_free);  // safe in a signal handler
    SignalSafeHost host;
    host.canStartPlayback = false;
    MovieViewer viewer(host);
    g_racingViewer = &viewer;
    g_endings = 0;
    struct sigaction action = {}, previous = {};
    action.sa_handler = EndPlaybackNow;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    const itimerval every20us = {{0, 20}, {0, 20}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every20us, nullptr), 0);

    int stuck = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_endings < 5000 && std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 256; ++i) {  // mostly the operation itself is interrupted
            viewer.Play = 1;             // a playback thread runs
            g_ended = 0;
            viewer.PlayBackward();
            if (g_ended && viewer.Play != 0) ++stuck;
            viewer.Play = 0;
        }
    }
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    g_racingViewer = nullptr;
    EXPECT_GE(g_endings, 1000);
    EXPECT_EQ(stuck, 0);
}

}  // namespace
