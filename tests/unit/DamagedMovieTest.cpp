// Movies damaged at random places: loading them and reading every frame
// must end in a clean refusal with the loader's message, or in a movie whose
// undamaged frames show with their pixels; never in a crash or a read past
// a buffer (the sanitized build checks the latter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "ViewerTestSupport.h"

namespace {

using qmvwriter::Bytes;
using testsupport::ViewerTest;

constexpr int kFrames = 4;
constexpr uint16_t kWidth = 8, kHeight = 6;

// Frame i's samples.
std::vector<uint16_t> Samples(int i, uint16_t depth) {
    std::vector<uint16_t> samples(kWidth * kHeight);
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = static_cast<uint16_t>((k * 37 + i * 11) & ((1u << depth) - 1));
    return samples;
}

struct Fixture {
    const char* codec;
    uint16_t depth, colour;
    Bytes movie;
};

Fixture Make(const char* codec, uint16_t depth, uint16_t colour) {
    std::vector<qmvwriter::Frame> frames;
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<uint16_t> samples = Samples(i, depth);
        frames.push_back({i * 0.001, codec[0] ? qmvwriter::EncodeJpeg2000(samples, kWidth, kHeight, depth,
                                                                          {.jp2File = codec[2] == '2'})
                                              : qmvwriter::RawPayload(samples, depth)});
    }
    QmvHeader h = qmvwriter::MakeHeader(kWidth, kHeight, depth, codec);
    h.Colour = colour;
    return {codec, depth, colour, qmvwriter::BuildMovie(h, frames)};
}

// Every message the loader gives begins so.
bool IsLoaderMessage(const std::string& text) {
    return text.rfind("Can't ", 0) == 0 || text.find("' is not an QMV file") != std::string::npos;
}

TEST_F(ViewerTest, DamagedMoviesAreRefusedCleanly) {
    const Fixture fixtures[] = {Make("", 8, 0), Make("", 12, 2), Make("JP2", 12, 0), Make("JPC", 16, 1),
                                Make("JP2", 8, 1)};
    std::mt19937 random(20261215);
    int refused = 0, loaded = 0, intact = 0, shown = 0;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(std::string("codec '") + f.codec + "', depth " + std::to_string(f.depth));
        const Bytes& original = f.movie;
        // Where each record ends: a frame whose record and everything before
        // it escaped the damage must show as written.
        uint64_t recordEnd[kFrames];
        for (int i = 0; i < kFrames; ++i)
            recordEnd[i] = i + 1 < kFrames ? qmvwriter::RecordOffset(original, i + 1) : original.size();
        for (int round = -1; round < 60; ++round) {
            Bytes movie = original;
            size_t firstDamage = movie.size();  // round -1: the undamaged movie
            if (round >= 0) {
                // A few bytes changed anywhere, sometimes a cut at the end.
                const int changes = 1 + static_cast<int>(random() % 4);
                for (int c = 0; c < changes; ++c) {
                    const size_t at = random() % movie.size();
                    movie[at] = static_cast<uint8_t>(random());
                    firstDamage = std::min(firstDamage, at);
                }
                if (random() % 4 == 0) {
                    movie.resize(random() % movie.size());
                    firstDamage = std::min(firstDamage, movie.size());
                }
            }
            SCOPED_TRACE("round " + std::to_string(round) + ", first damage at " + std::to_string(firstDamage));
            const std::string path = Write("damaged.qmv", movie);
            testsupport::Messages().clear();
            if (!Open(path)) {
                ++refused;
                // A refusal says why, unless the header declared no frames.
                const auto& messages = testsupport::Messages();
                if (messages.empty()) {
                    EXPECT_EQ(viewer_->Movie().MovieHeader.NumFrames, 0u);
                } else {
                    EXPECT_EQ(messages.size(), 1u);
                    EXPECT_TRUE(IsLoaderMessage(messages[0])) << messages[0];
                }
                // Only the header and the first record can refuse a movie.
                EXPECT_LT(firstDamage, recordEnd[0]);
                continue;
            }
            ++loaded;
            // A load may report the one record that ended the walk.
            EXPECT_LE(testsupport::Messages().size(), 1u);
            for (const std::string& m : testsupport::Messages()) EXPECT_TRUE(IsLoaderMessage(m)) << m;
            EXPECT_GE(viewer_->Movie().MovieHeader.NumFrames, 1u);
            EXPECT_LE(viewer_->Movie().MovieHeader.NumFrames, (movie.size() - 12) / 12);  // a record takes 12 bytes at least
            viewer_->StopPlay();
            for (uint32_t i = 0; i < viewer_->Movie().MovieHeader.NumFrames && i < 8; ++i) {
                const int before = viewer_->CurFrame, slot = viewer_->Shown;
                const bool read = viewer_->ShowFrame(static_cast<int>(i));
                // A frame that cannot be read is on screen all the same, shown
                // as unreadable with a reason; the slot on screen stays.
                EXPECT_EQ(viewer_->CurFrame, static_cast<int>(i)) << before;
                EXPECT_EQ(viewer_->Shown, read ? 1 - slot : slot);
                EXPECT_EQ(viewer_->FrameUnreadable, !read);
                EXPECT_EQ(viewer_->FrameFaultText().empty(), read) << viewer_->FrameFaultText();
                shown += read;
                if (i >= kFrames || firstDamage < recordEnd[i]) continue;
                ++intact;
                SCOPED_TRACE("intact frame " + std::to_string(i));
                ASSERT_TRUE(read);
                const Bytes expected = qmvwriter::RawPayload(Samples(static_cast<int>(i), f.depth), f.depth);
                EXPECT_EQ(std::memcmp(viewer_->Raw[viewer_->Shown], expected.data(), expected.size()), 0);
            }
            // Every intact frame was indexed.
            for (int i = 0; i < kFrames; ++i) {
                if (firstDamage >= recordEnd[i]) {
                    EXPECT_GT(viewer_->Movie().MovieHeader.NumFrames, static_cast<uint32_t>(i));
                }
            }
        }
    }
    // The damage is varied: refusals, movies that load, frames that still
    // read, and undamaged frames behind damaged ones.
    EXPECT_GT(refused, 10);
    EXPECT_GT(loaded, 100);
    EXPECT_GT(shown, 100);
    EXPECT_GT(intact, 50);
}

}  // namespace
