#include <gtest/gtest.h>

#include <filesystem>

#include "ViewerTestSupport.h"
#include "display/BitmapInfo.h"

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
    viewer_->StepForward();                    // ignored while playing
    EXPECT_EQ(viewer_->CurFrame, -1);
    viewer_->PlayBackward();  // turns the running playback
    EXPECT_EQ(viewer_->Play, -1);
    EXPECT_EQ(host_.playbackStarts, 1);
    viewer_->PlayBackward();  // keeps going backward
    EXPECT_EQ(viewer_->Play, -1);
    EXPECT_EQ(host_.playbackStarts, 1);
    viewer_->TogglePlay();  // stops
    EXPECT_EQ(viewer_->Play, 0);
    EXPECT_EQ(host_.playButtons.back(), 0);
    viewer_->PlayBackward();  // starts backward from stopped
    EXPECT_EQ(viewer_->Play, -1);
    EXPECT_EQ(host_.playbackStarts, 2);
    viewer_->Rewind();  // stops and shows frame 0
    EXPECT_EQ(viewer_->Play, 0);
    EXPECT_EQ(viewer_->CurFrame, 0);
    viewer_->TogglePlay();
    EXPECT_EQ(viewer_->Play, 1);
    EXPECT_EQ(host_.playbackStarts, 3);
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

TEST_F(ViewerTest, ClearMovieShowsNothing) {
    ASSERT_TRUE(Open(RawMovie("m.qmv", 3)));
    viewer_->ClearMovie();
    EXPECT_EQ(viewer_->Play, 0);
    EXPECT_FALSE(viewer_->HasFrame());
    EXPECT_EQ(host_.erasingInvalidations, 1);
    EXPECT_EQ(host_.timeReadouts.back(), -1);
    EXPECT_EQ(host_.statusFrames.back(), -1);
    EXPECT_FALSE(host_.bitmap[0] || host_.bitmap[1]);
}

}  // namespace
