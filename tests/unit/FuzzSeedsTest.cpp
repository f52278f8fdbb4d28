// The fuzzing seeds are worth their place only while they reach the deep
// end of the movie path: every seed loads without a message, and every
// frame reads (through the code stream check and the decoder) into the
// samples it was made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "FuzzSeeds.h"
#include "ViewerTestSupport.h"
#include "movie/CodestreamCheck.h"

namespace {

class FuzzSeeds : public testsupport::ViewerTest {};

TEST_F(FuzzSeeds, EveryFrameOfEverySeedReadsToItsSamples) {
    const std::vector<seeds::Seed> all = seeds::FuzzSeeds();
    std::set<std::string> names;
    for (const seeds::Seed& seed : all) {
        SCOPED_TRACE(seed.name + ": " + seed.what);
        EXPECT_TRUE(names.insert(seed.name).second) << "name used twice";
        EXPECT_LE(seed.bytes.size(), 8192u) << "a seed should stay small";
        testsupport::Messages().clear();
        ASSERT_TRUE(Open(Write(seed.name, seed.bytes)));
        EXPECT_TRUE(testsupport::Messages().empty());
        viewer_->StopPlay();
        ASSERT_EQ(viewer_->Movie().MovieHeader.NumFrames, seed.frames.size());
        for (uint32_t i = 0; i < viewer_->Movie().MovieHeader.NumFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            ASSERT_TRUE(viewer_->ShowFrame(static_cast<int>(i)));
            const uint8_t* raw = viewer_->Raw[viewer_->Shown];
            const std::vector<uint16_t>& expected = seed.frames[i];
            int worst = 0;
            for (size_t k = 0; k < expected.size(); ++k) {
                const int sample = viewer_->Movie().MovieHeader.Depth > 8 ? raw[2 * k] | raw[2 * k + 1] << 8 : raw[k];
                worst = std::max(worst, std::abs(sample - expected[k]));
            }
            EXPECT_LE(worst, seed.tolerance);
        }
        viewer_->ClearMovie();
    }
}

// The hand-built high-throughput code stream says what a decoder needs to
// know: its size marker is the frame's, and its code blocks are
// high-throughput ones (the coding style's block-style byte, 0x40).
TEST(HtCodestream, DeclaresItsShapeAndHighThroughputBlocks) {
    const seeds::Bytes stream = seeds::HtCodestream(9, 7, 12, {.levels = 1});
    EXPECT_TRUE(CodestreamFitsFrame(stream.data(), stream.size(), false, FrameShape{9, 7, 12}));
    EXPECT_FALSE(CodestreamFitsFrame(stream.data(), stream.size(), false, FrameShape{9, 7, 8}));
    const std::vector<uint8_t> cod = {0xFF, 0x52, 0x00, 0x0C};
    auto at = std::search(stream.begin(), stream.end(), cod.begin(), cod.end());
    ASSERT_NE(at, stream.end());
    EXPECT_EQ(at[12], 0x40);
}

}  // namespace
