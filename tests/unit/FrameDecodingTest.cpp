#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "ViewerTestSupport.h"
#include "movie/Jpeg2000Decoder.h"

namespace {

using qmvwriter::Bytes;
using qmvwriter::EncodeJpeg2000;
using qmvwriter::Jpeg2000Options;
using testsupport::ViewerTest;

std::vector<uint16_t> RandomSamples(size_t n, uint16_t depth, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint16_t> samples(n);
    for (uint16_t& s : samples) s = static_cast<uint16_t>(random() & ((1u << depth) - 1));
    if (n > 1) {
        samples[0] = 0;
        samples[1] = static_cast<uint16_t>((1u << depth) - 1);  // both ends of the range
    }
    return samples;
}

int FormatOf(bool jp2File) {
    return DecoderFormatFor(jp2File ? CodecKind::Jp2 : CodecKind::Jpc);
}

TEST(Jpeg2000, DecodesToTheRawFrameLayout) {
    struct Case {
        bool jp2File;
        uint16_t width, height, depth;
    } cases[] = {
        {true, 5, 3, 8}, {true, 17, 9, 12},   {false, 17, 9, 12}, {false, 8, 8, 16},
        {true, 3, 2, 1}, {false, 64, 48, 10}, {true, 1, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.jp2File ? "JP2 " : "JPC ") << c.width << "x" << c.height << " depth "
                                        << c.depth);
        const auto samples = RandomSamples(size_t{c.width} * c.height, c.depth, c.depth * 100 + c.width);
        const Bytes payload = EncodeJpeg2000(samples, c.width, c.height, c.depth, {.jp2File = c.jp2File});
        ASSERT_FALSE(payload.empty());
        Bytes raw(RawFrameBytes(c.width, c.height, c.depth) + 1, 0xEE);
        ASSERT_TRUE(DecodeJpeg2000Frame(FormatOf(c.jp2File), payload.data(), static_cast<uint32_t>(payload.size()),
                                        {c.width, c.height, c.depth}, raw.data()));
        EXPECT_EQ(raw.back(), 0xEE);  // nothing written past the frame
        raw.pop_back();
        EXPECT_EQ(raw, qmvwriter::RawPayload(samples, c.depth));
    }
}

TEST(Jpeg2000, SignedSamplesKeepTheirBitPatterns) {
    const std::vector<uint16_t> samples = {0, 1, 0x7FF, 0x800, 0xFFF, 0x900};  // 0x800 and up are negative
    const Bytes payload = EncodeJpeg2000(samples, 3, 2, 12, {.isSigned = true});
    ASSERT_FALSE(payload.empty());
    Bytes raw(12);
    ASSERT_TRUE(DecodeJpeg2000Frame(FormatOf(true), payload.data(), static_cast<uint32_t>(payload.size()), {3, 2, 12},
                                    raw.data()));
    EXPECT_EQ(raw, qmvwriter::RawPayload(samples, 12));
}

// Each refusal says why, in words the viewer's status bar and qmvtool pass
// on: the code-stream check's finding, or the decoder's own error.
TEST(Jpeg2000, RefusesImagesThatDoNotMatchTheMovie) {
    const auto samples = RandomSamples(6 * 4, 12, 7);
    const Bytes good = EncodeJpeg2000(samples, 6, 4, 12);
    const Bytes three = EncodeJpeg2000(samples, 6, 4, 12, {.components = 3});
    ASSERT_FALSE(three.empty());
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes garbage(200, 0x5A);
    const std::string damaged = "the JPEG-2000 data is damaged";
    struct Case {
        const char* what;
        const Bytes* payload;
        bool jp2;
        FrameShape shape;
        std::string reason;  // a start of the reason, for the decoder's own words after it
    } cases[] = {
        {"three components", &three, true, {6, 4, 12},
         "it has 3 colour components; only single-component frames are shown"},
        {"other width", &good, true, {7, 4, 12}, "it is 6 x 4, the movie's frames are 7 x 4"},
        {"other height", &good, true, {6, 3, 12}, "it is 6 x 4, the movie's frames are 6 x 3"},
        {"other precision", &good, true, {6, 4, 16}, "it has 12-bit samples, the movie's frames 16-bit ones"},
        {"code stream read as JP2 file", &good, false, {6, 4, 12}, damaged},
        {"truncated", &truncated, true, {6, 4, 12}, damaged + " ("},
        {"garbage", &garbage, true, {6, 4, 12}, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes raw(RawFrameBytes(16, 16, 16), 0xEE);  // room to spare: a wrong write would show
        std::string reason;
        EXPECT_FALSE(DecodeJpeg2000Frame(FormatOf(c.jp2), c.payload->data(), static_cast<uint32_t>(c.payload->size()),
                                         c.shape, raw.data(), 1, &reason));
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << reason;
        // A whole reason with nothing after it, or the decoder's words closed.
        if (c.reason.back() == '(') {
            EXPECT_GT(reason.size(), c.reason.size() + 1);
            EXPECT_EQ(reason.back(), ')');
        } else {
            EXPECT_EQ(reason, c.reason);
        }
    }
    // An empty payload.
    uint8_t none = 0;
    Bytes raw(48);
    std::string reason;
    EXPECT_FALSE(DecodeJpeg2000Frame(FormatOf(true), &none, 0, {6, 4, 12}, raw.data(), 1, &reason));
    EXPECT_EQ(reason, damaged);
}

class CompressedMovie : public ViewerTest {
protected:
    // A movie of `frames` JPEG-2000 frames; frame i holds samples seeded by i.
    std::string Movie(const char* codec, uint32_t frames, uint16_t width, uint16_t height, uint16_t depth) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i) {
            samples_.push_back(RandomSamples(size_t{width} * height, depth, i + 1));
            records.push_back(
                {i * 0.001, EncodeJpeg2000(samples_.back(), width, height, depth, {.jp2File = codec[2] == '2'})});
        }
        return Write("c.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(width, height, depth, codec), records));
    }
    std::vector<std::vector<uint16_t>> samples_;
};

TEST_F(CompressedMovie, FramesDecodeIntoTheShownSlot) {
    for (const char* codec : {"JP2", "JPC"}) {
        samples_.clear();
        ASSERT_TRUE(Open(Movie(codec, 4, 12, 10, 12)));
        viewer_->StopPlay();
        for (int frame : {2, 0, 3}) {
            viewer_->GoToFrame(frame);
            ASSERT_EQ(viewer_->CurFrame, frame) << codec;
            const Bytes shown(viewer_->Raw[viewer_->Shown], viewer_->Raw[viewer_->Shown] + viewer_->Movie().FrameBytes);
            EXPECT_EQ(shown, qmvwriter::RawPayload(samples_[frame], 12)) << codec << " frame " << frame;
        }
    }
}

TEST_F(CompressedMovie, PayloadLargerThanARawFrame) {
    // A 2 x 2 frame is 4 bytes raw; its JP2 file is far larger.
    ASSERT_TRUE(Open(Movie("JP2", 1, 2, 2, 8)));
    EXPECT_GT(viewer_->Movie().FrameIndex.Sizes[0], viewer_->Movie().FrameBytes);
    EXPECT_EQ(viewer_->CurFrame, 0);
    EXPECT_EQ(Bytes(viewer_->Raw[viewer_->Shown], viewer_->Raw[viewer_->Shown] + 4),
              qmvwriter::RawPayload(samples_[0], 8));
}

TEST_F(CompressedMovie, PayloadClaimedPastTheEndOfTheFile) {
    // The second record claims 4 GB: the movie ends before it, and nothing
    // of the claim is ever allocated.
    const auto samples = RandomSamples(64, 12, 3);
    qmvwriter::Bytes movie =
        qmvwriter::BuildMovie(qmvwriter::MakeHeader(8, 8, 12, "JP2"),
                              {{0, EncodeJpeg2000(samples, 8, 8, 12)}, {0.001, EncodeJpeg2000(samples, 8, 8, 12)}});
    const uint32_t huge = 0xFFFFFF00u;
    std::memcpy(movie.data() + qmvwriter::RecordOffset(movie, 1), &huge, 4);
    ASSERT_TRUE(Open(Write("huge.qmv", movie)));
    EXPECT_EQ(viewer_->Movie().MovieHeader.NumFrames, 1u);
    EXPECT_EQ(viewer_->CurFrame, 0);
    EXPECT_LT(viewer_->PayloadSize, 1u << 20);
}

// A file cut short after it was loaded loses the frames whose payloads are
// no longer wholly there: their reads fail and the frame on screen stays.
// A raw record longer than a frame fails as well, although a frame's worth
// of its bytes is still left.
TEST_F(ViewerTest, FramesCutOffAfterTheLoadAreNotRead) {
    for (const char* codec : {"", "JP2", "JPC"}) {
        SCOPED_TRACE(codec[0] ? codec : "raw");
        std::vector<qmvwriter::Frame> records;
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint16_t> samples(24, static_cast<uint16_t>(10 + i));
            Bytes payload = codec[0] ? EncodeJpeg2000(samples, 6, 4, 12, {.jp2File = codec[2] == '2'})
                                     : qmvwriter::RawPayload(samples, 12);
            if (!codec[0]) payload.resize(payload.size() + 8, 0xAB);  // bytes after the frame
            records.push_back({i * 0.01, payload});
        }
        const Bytes movie = qmvwriter::BuildMovie(qmvwriter::MakeHeader(6, 4, 12, codec), records);
        const std::string path = Write("cut.qmv", movie);
        ASSERT_TRUE(Open(path));
        viewer_->StopPlay();
        viewer_->GoToFrame(0);
        ASSERT_EQ(viewer_->CurFrame, 0);

        std::filesystem::resize_file(path, movie.size() - 4);
        EXPECT_FALSE(viewer_->ShowFrame(2));
        EXPECT_EQ(viewer_->CurFrame, 0);
        EXPECT_EQ(ShownSample(), 10u);
        EXPECT_TRUE(viewer_->ShowFrame(1));
        EXPECT_EQ(ShownSample(), 11u);
    }
}

}  // namespace
