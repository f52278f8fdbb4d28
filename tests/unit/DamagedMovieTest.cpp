// Movies damaged at random places: loading them and reading every frame
// must end in a clean refusal or a frame, never in a crash or a read past a
// buffer (the sanitized build checks the latter).
#include <gtest/gtest.h>

#include <random>

#include "ViewerTestSupport.h"

namespace {

using qmvwriter::Bytes;
using testsupport::ViewerTest;

Bytes Fixture(const char* codec, uint16_t depth, uint16_t colour) {
    std::vector<qmvwriter::Frame> frames;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint16_t> samples(8 * 6);
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = static_cast<uint16_t>((k * 37 + i * 11) & ((1u << depth) - 1));
        frames.push_back({i * 0.001, codec[0]
                                         ? qmvwriter::EncodeJpeg2000(samples, 8, 6, depth, {.jp2File = codec[2] == '2'})
                                         : qmvwriter::RawPayload(samples, depth)});
    }
    QmvHeader h = qmvwriter::MakeHeader(8, 6, depth, codec);
    h.Colour = colour;
    return qmvwriter::BuildMovie(h, frames);
}

TEST_F(ViewerTest, DamagedMoviesAreRefusedCleanly) {
    const Bytes originals[] = {Fixture("", 8, 0), Fixture("", 12, 2), Fixture("JP2", 12, 0), Fixture("JPC", 16, 1),
                               Fixture("JP2", 8, 1)};
    std::mt19937 random(20261215);
    int loaded = 0, shown = 0;
    for (const Bytes& original : originals) {
        for (int round = 0; round < 60; ++round) {
            Bytes movie = original;
            // A few bytes changed anywhere, sometimes a cut at the end.
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c) movie[random() % movie.size()] = static_cast<uint8_t>(random());
            if (random() % 4 == 0) movie.resize(random() % movie.size());
            const std::string path = Write("damaged.qmv", movie);
            testsupport::Messages().clear();
            if (!Open(path)) continue;
            ++loaded;
            viewer_->StopPlay();
            for (uint32_t i = 0; i < MovieHeader.NumFrames && i < 8; ++i) {
                if (viewer_->ShowFrame(static_cast<int>(i))) ++shown;
            }
        }
    }
    // Most damage leaves a loadable movie; some frames still read.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(shown, 100);
}

}  // namespace
