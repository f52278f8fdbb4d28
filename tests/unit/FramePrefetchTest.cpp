// Reading ahead: the frames taken are the frames of the movie, in any
// direction and over the ends; what is not planned is left to the caller.
#include "playback/FramePrefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "PlaybackFixture.h"
#include "ViewerTestSupport.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieLoader.h"
#include "shell/Startup.h"

namespace {

// A movie of frames of `bytes` bytes each, for read-ahead whose reads are
// the test's own.
SharedMovie MovieOfFrameBytes(uint64_t bytes) {
    auto movie = std::make_shared<QmvMovie>();
    movie->FrameBytes = static_cast<uint32_t>(bytes);
    return movie;
}

class FramePrefetchTest : public testsupport::MovieTest {
protected:
    // Loads a 4 x 3 JPEG-2000 movie of `frames` frames, frame i all i;
    // frame `damaged` cannot be decoded.
    void Load(int frames, int damaged = -1) {
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) times.push_back(i * 0.001);
        const std::string path = Write("m.qmv", playbackfixture::Movie(times, damaged, true));
        ASSERT_TRUE(OpenChosenMovie(path.c_str(), ViewerSettings, movie_));
        ASSERT_EQ(movie_->FrameCount(), static_cast<uint32_t>(frames));
        ASSERT_EQ(movie_->FrameBytes, 12u);
        frameBytes_ = movie_->FrameBytes;
    }
    FrameCodec Codec() const { return {CodecKind::Jpc, DecoderFormatFor(CodecKind::Jpc), 0}; }

    SharedMovie movie_;
    uint32_t frameBytes_ = 0;

    // Takes `frame` as the playback loop does and plans the next one.
    FramePrefetch::Taken TakeAndPlan(FramePrefetch& ahead, int frame, int direction, std::vector<uint8_t>& raw) {
        const FramePrefetch::Taken taken = ahead.Take(frame, raw.data());
        const int count = static_cast<int>(movie_->FrameCount());
        ahead.Plan((frame + (direction > 0 ? 1 : -1) + count) % count, direction, count);
        return taken;
    }
};

TEST_F(FramePrefetchTest, TakesThePlannedFramesInEitherDirectionOverTheEnds) {
    Load(6);
    FramePrefetch ahead(movie_, Codec(), 2);
    ASSERT_TRUE(ahead.Active());
    EXPECT_EQ(ahead.Room(), 3u);
    std::vector<uint8_t> raw(frameBytes_);

    // Nothing planned yet: the caller reads the first frame itself.
    EXPECT_EQ(ahead.Take(3, raw.data()), FramePrefetch::Taken::NotHeld);
    ahead.Plan(3, 1, 6);
    // Each frame is planned when the frame before it is taken, in the
    // direction of that step, as the playback loop does.
    struct Step {
        int frame, direction;
    } steps[] = {{3, 1}, {4, 1}, {5, 1}, {0, 1}, {1, -1}, {0, -1}, {5, -1}, {4, -1}, {3, 1}, {4, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "frame " << step.frame);
        raw.assign(frameBytes_, 0xEE);
        ASSERT_EQ(TakeAndPlan(ahead, step.frame, step.direction, raw), FramePrefetch::Taken::Copied);
        EXPECT_EQ(raw, std::vector<uint8_t>(frameBytes_, static_cast<uint8_t>(step.frame)));
    }
}

TEST_F(FramePrefetchTest, FramesOutsideThePlanAreNotHeld) {
    Load(8);
    FramePrefetch ahead(movie_, Codec(), 1);
    EXPECT_EQ(ahead.Room(), 2u);
    std::vector<uint8_t> raw(frameBytes_);
    ahead.Plan(6, -1, 8);  // 6 and 5
    EXPECT_EQ(ahead.Take(7, raw.data()), FramePrefetch::Taken::NotHeld);
    EXPECT_EQ(ahead.Take(4, raw.data()), FramePrefetch::Taken::NotHeld);
    EXPECT_EQ(ahead.Take(5, raw.data()), FramePrefetch::Taken::Copied);
    EXPECT_EQ(raw, std::vector<uint8_t>(frameBytes_, 5));
    // Taken once: the frame is not held any more.
    EXPECT_EQ(ahead.Take(5, raw.data()), FramePrefetch::Taken::NotHeld);
    EXPECT_EQ(ahead.Take(6, raw.data()), FramePrefetch::Taken::Copied);
    EXPECT_EQ(raw, std::vector<uint8_t>(frameBytes_, 6));

    // A plan outside the movie reads nothing.
    ahead.Plan(8, 1, 8);
    ahead.Plan(-1, 1, 8);
    EXPECT_EQ(ahead.Take(0, raw.data()), FramePrefetch::Taken::NotHeld);
}

TEST_F(FramePrefetchTest, ADamagedFrameIsReportedAndTheNextStillRead) {
    Load(4, 1);
    FramePrefetch ahead(movie_, Codec(), 2);
    std::vector<uint8_t> raw(frameBytes_, 0xEE);
    ahead.Plan(1, 1, 4);
    EXPECT_EQ(ahead.Take(1, raw.data()), FramePrefetch::Taken::Failed);
    EXPECT_EQ(raw, std::vector<uint8_t>(frameBytes_, 0xEE));  // left alone
    EXPECT_EQ(ahead.Take(2, raw.data()), FramePrefetch::Taken::Copied);
    EXPECT_EQ(raw, std::vector<uint8_t>(frameBytes_, 2));
}

TEST_F(FramePrefetchTest, RoomIsBoundedAndAShortMovieIsReadOnce) {
    Load(2);
    {
        // Frames so large that only one fits in the memory allowed.
        FramePrefetch ahead(MovieOfFrameBytes(kPrefetchBytes / 2 + 1), Codec(), 4);
        EXPECT_TRUE(ahead.Active());
        EXPECT_EQ(ahead.Room(), 1u);
    }
    EXPECT_FALSE(FramePrefetch(MovieOfFrameBytes(0), Codec(), 2).Active());
    EXPECT_FALSE(FramePrefetch(nullptr, Codec(), 2).Active());

    FramePrefetch ahead(movie_, Codec(), 4);
    EXPECT_EQ(ahead.Room(), 5u);
    std::vector<uint8_t> raw(frameBytes_);
    ahead.Plan(1, 1, 2);  // 1 and 0, each once
    EXPECT_EQ(ahead.Take(0, raw.data()), FramePrefetch::Taken::Copied);
    EXPECT_EQ(ahead.Take(1, raw.data()), FramePrefetch::Taken::Copied);
    EXPECT_EQ(ahead.Take(1, raw.data()), FramePrefetch::Taken::NotHeld);
}

// A reader that fills a frame with its number and records the order of the
// reads; a read of frame `held` waits until the test releases it.
class RecordingReader {
public:
    explicit RecordingReader(int held = -1) : held_(held) {}

    FramePrefetch::Reader Reader(uint64_t frameBytes) {
        return [this, frameBytes](int index, uint8_t* raw) {
            std::unique_lock<std::mutex> lock(mutex_);
            order_.push_back(index);
            changed_.notify_all();
            if (index == held_) changed_.wait(lock, [&] { return released_; });
            lock.unlock();
            std::memset(raw, index, frameBytes);
            return true;
        };
    }
    // Waits (a few seconds at most) until `frame` has been taken up; false
    // when it was not.
    bool WaitFor(int frame, int milliseconds = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
            return std::find(order_.begin(), order_.end(), frame) != order_.end();
        });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<int> Order() {
        std::lock_guard<std::mutex> lock(mutex_);
        return order_;
    }

private:
    const int held_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> order_;
    bool released_ = false;
};

// The worker takes up the nearest planned frame first, either way.
TEST(FramePrefetchOrder, NearestFirst) {
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        RecordingReader reader(-1);
        FramePrefetch ahead(MovieOfFrameBytes(16), {}, 1, reader.Reader(16));
        ASSERT_EQ(ahead.Room(), 2u);
        ahead.Plan(5, direction, 10);
        std::vector<uint8_t> raw(16);
        EXPECT_EQ(ahead.Take(5, raw.data()), FramePrefetch::Taken::Copied);
        EXPECT_EQ(ahead.Take(5 + direction, raw.data()), FramePrefetch::Taken::Copied);
        EXPECT_EQ(reader.Order(), (std::vector<int>{5, 5 + direction}));
    }
}

// A plan that no longer wants a frame still being read leaves its buffer to
// that read: handed to another frame, the late read would overwrite it, and
// that frame would be taken with the other frame's pixels.
TEST(FramePrefetchReuse, EachFrameTakenHoldsItsOwnPixels) {
    constexpr uint64_t kBytes = 64;
    RecordingReader reader(0);
    FramePrefetch ahead(MovieOfFrameBytes(kBytes), {}, 2, reader.Reader(kBytes));
    ASSERT_EQ(ahead.Room(), 3u);
    ahead.Plan(0, 1, 10);  // 0 (held in its read), 1 and 2
    ASSERT_TRUE(reader.WaitFor(0));
    ASSERT_TRUE(reader.WaitFor(2));
    std::vector<uint8_t> raw(kBytes);
    // A seek elsewhere while frame 0 is still being read, then a turn.
    ahead.Plan(5, 1, 10);
    reader.WaitFor(7, 300);  // read only when the buffer of frame 0 was given away
    ahead.Plan(6, -1, 10);
    reader.WaitFor(4, 300);
    reader.Release();
    for (int frame : {6, 5, 4, 7}) {
        SCOPED_TRACE(frame);
        raw.assign(kBytes, 0xEE);
        if (ahead.Take(frame, raw.data()) == FramePrefetch::Taken::Copied) {
            EXPECT_EQ(raw, std::vector<uint8_t>(kBytes, static_cast<uint8_t>(frame)));
        }
    }
}

TEST(PrefetchWorkers, OnePerCoreFromOneToFour) {
    EXPECT_EQ(PrefetchWorkers(0), 1u);
    EXPECT_EQ(PrefetchWorkers(1), 1u);
    EXPECT_EQ(PrefetchWorkers(2), 2u);
    EXPECT_EQ(PrefetchWorkers(16), 4u);
}

}  // namespace
