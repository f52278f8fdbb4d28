// Movies as values: several open at once, read side by side and from
// several threads, with the loader's messages and no process-wide record
// touched.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "movie/MovieLoader.h"
#include "movie/QmvMovie.h"

namespace {

using qmvwriter::BuildMovie;
using qmvwriter::Bytes;
using qmvwriter::MakeHeader;
using testsupport::Messages;

// The samples of frame `k` of movie `seed`: every frame and every movie
// different, within `depth` bits.
std::vector<uint16_t> Samples(int seed, int k, uint16_t width, uint16_t height, uint16_t depth) {
    std::vector<uint16_t> samples(size_t{width} * height);
    const uint32_t top = (1u << depth) - 1;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>((i * 37 + static_cast<size_t>(k) * 101 + seed * 7919) % (top + 1));
    return samples;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Kind {
    uint16_t width, height, depth;
    bool jpeg2000;
};

class MovieValue : public testsupport::MovieTest {
protected:
    // A movie of `frames` frames of `kind`, frame k at k ms, its samples
    // Samples(seed, k, ...).
    std::string MakeMovie(const std::string& name, int seed, const Kind& kind, int frames) {
        std::vector<qmvwriter::Frame> records;
        for (int k = 0; k < frames; ++k) {
            const auto samples = Samples(seed, k, kind.width, kind.height, kind.depth);
            records.push_back({k * 0.001, kind.jpeg2000
                                              ? qmvwriter::EncodeJpeg2000(samples, kind.width, kind.height, kind.depth)
                                              : qmvwriter::RawPayload(samples, kind.depth)});
            EXPECT_FALSE(records.back().payload.empty());
        }
        QmvHeader h = MakeHeader(kind.width, kind.height, kind.depth, kind.jpeg2000 ? "JP2" : "");
        h.Shot = seed;
        return Write(name, BuildMovie(h, records));
    }

    // True when `raw` holds frame `k` of movie `seed`.
    static bool HoldsFrame(const std::vector<uint8_t>& raw, int seed, int k, const Kind& kind) {
        return raw == qmvwriter::RawPayload(Samples(seed, k, kind.width, kind.height, kind.depth), kind.depth);
    }
};

const Kind kRaw8 = {6, 4, 8, false};
const Kind kJpeg12 = {9, 5, 12, true};

TEST_F(MovieValue, TwoMoviesOpenAndReadSideBySide) {
    const std::string first = MakeMovie("first.qmv", 1, kRaw8, 3);
    const std::string second = MakeMovie("second.qmv", 2, kJpeg12, 4);
    QmvMovie a, b;
    std::string message;
    ASSERT_TRUE(OpenQmvMovie(first.c_str(), a, message));
    EXPECT_EQ(message, "");
    ASSERT_TRUE(OpenQmvMovie(second.c_str(), b, message));
    EXPECT_EQ(message, "");

    EXPECT_EQ(a.Path, first);
    EXPECT_EQ(a.FrameCount(), 3u);
    EXPECT_EQ(a.MovieHeader.Shot, 1);
    EXPECT_EQ(a.Codec, CodecKind::Raw);
    EXPECT_EQ(a.FrameBytes, 24u);
    EXPECT_EQ(b.FrameCount(), 4u);
    EXPECT_EQ(b.Codec, CodecKind::Jp2);
    EXPECT_EQ(b.FrameBytes, 90u);
    ASSERT_EQ(b.FrameIndex.Times.size(), 4u);
    EXPECT_DOUBLE_EQ(b.FrameIndex.Times[3], 0.003);
    EXPECT_DOUBLE_EQ(b.MinInterval, 0.001);
    EXPECT_EQ(a.FrameIndex.Offsets[1], 286u + 12 + 24 + 12);

    // Interleaved, each with its own buffers.
    std::vector<uint8_t> rawA(a.FrameBytes), rawB(b.FrameBytes);
    std::unique_ptr<uint8_t[]> payloadA, payloadB;
    uint32_t sizeA = 0, sizeB = 0;
    for (int k : {2, 0, 1}) {
        ASSERT_TRUE(ReadQmvFrame(a, k, rawA.data(), payloadA, sizeA));
        ASSERT_TRUE(ReadQmvFrame(b, k + 1, rawB.data(), payloadB, sizeB));
        EXPECT_TRUE(HoldsFrame(rawA, 1, k, kRaw8)) << k;
        EXPECT_TRUE(HoldsFrame(rawB, 2, k + 1, kJpeg12)) << k + 1;
    }

    // Nothing was reported.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MovieValue, SeveralThreadsReadBothMovies) {
    const std::string first = MakeMovie("first.qmv", 3, kRaw8, 5);
    const std::string second = MakeMovie("second.qmv", 4, kJpeg12, 5);
    QmvMovie a, b;
    std::string message;
    ASSERT_TRUE(OpenQmvMovie(first.c_str(), a, message));
    ASSERT_TRUE(OpenQmvMovie(second.c_str(), b, message));

    // Each thread reads every frame of both movies, in its own order, many
    // times; a frame read wrong is counted.
    std::atomic<int> wrong{0}, failed{0};
    auto reader = [&](int start) {
        std::vector<uint8_t> rawA(a.FrameBytes), rawB(b.FrameBytes);
        std::unique_ptr<uint8_t[]> payload;
        uint32_t payloadSize = 0;
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 5; ++i) {
                const int k = (start + i) % 5;
                if (!ReadQmvFrame(a, k, rawA.data(), payload, payloadSize) ||
                    !ReadQmvFrame(b, k, rawB.data(), payload, payloadSize, nullptr, 1)) {
                    ++failed;
                    continue;
                }
                if (!HoldsFrame(rawA, 3, k, kRaw8) || !HoldsFrame(rawB, 4, k, kJpeg12)) ++wrong;
            }
        }
    };
    std::thread one(reader, 0), two(reader, 3);
    one.join();
    two.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
}

// The same texts as the viewer's loader, handed back instead of shown; a
// movie cut short opens with the frames before the cut and says so.
TEST_F(MovieValue, FailuresAreTheLoadersMessages) {
    const std::string text = Write("text.qmv", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e', '!', '!'});
    const std::string missing = Path("missing.qmv");
    Bytes cut = ReadBytes(MakeMovie("whole.qmv", 5, kRaw8, 3));
    cut.resize(cut.size() - 5);
    const std::string shortened = Write("cut.qmv", cut);

    struct Case {
        std::string path;
        bool opens;
        uint32_t frames;
    };
    const Case cases[] = {{text, false, 0}, {missing, false, 0}, {shortened, true, 2}};
    for (const Case& c : cases) {
        QmvMovie movie;
        std::string message;
        EXPECT_EQ(OpenQmvMovie(c.path.c_str(), movie, message), c.opens) << c.path;
        EXPECT_EQ(movie.FrameCount(), c.frames) << c.path;
        EXPECT_TRUE(Messages().empty()) << "reported: " << Messages()[0];
        // The viewer's loader says the same through the message sink.
        EXPECT_EQ(FramesOf(LoadMovie(c.path.c_str())), c.frames) << c.path;
        ASSERT_EQ(Messages().size(), 1u) << c.path;
        EXPECT_EQ(Messages()[0], message);
        Messages().clear();
    }
}

// Whether the movie or only the frame is at fault, and in which words.
TEST_F(MovieValue, ReadFailuresSayWhy) {
    const std::string path = MakeMovie("m.qmv", 6, kJpeg12, 2);
    QmvMovie movie;
    std::string message;
    ASSERT_TRUE(OpenQmvMovie(path.c_str(), movie, message));
    std::vector<uint8_t> raw(movie.FrameBytes);
    std::unique_ptr<uint8_t[]> payload;
    uint32_t payloadSize = 0;
    // A kind no whole-frame read gives marks a fault left alone.
    constexpr FrameFaultKind kUntouched = FrameFaultKind::OutsideFrame;
    auto fault = [&](const QmvMovie& m, uint32_t k) {
        FrameFault f = kUntouched;
        const bool read = ReadQmvFrame(m, k, raw.data(), payload, payloadSize, &f);
        EXPECT_EQ(read, f.Kind == kUntouched) << k << ": a fault filled in exactly when the read fails";
        return f;
    };

    FrameFault f = fault(movie, 2);
    EXPECT_EQ(f.Kind, FrameFaultKind::NoSuchFrame);
    EXPECT_TRUE(f.WholeMovie());
    EXPECT_EQ(f.Reason(), "the movie has no such frame");

    // The last frame's code stream damaged: that frame alone is at fault.
    QmvMovie damaged = movie;
    Bytes bytes = ReadBytes(path);
    for (uint64_t i = damaged.FrameIndex.Offsets[1]; i < damaged.FrameIndex.Offsets[1] + damaged.FrameIndex.Sizes[1]; ++i) bytes[i] = 0xFF;
    damaged.Path = Write("damaged.qmv", bytes);
    f = fault(damaged, 1);
    EXPECT_EQ(f.Kind, FrameFaultKind::Undecodable);
    EXPECT_FALSE(f.WholeMovie());
    EXPECT_NE(f.Reason(), "");
    EXPECT_EQ(fault(damaged, 0).Kind, kUntouched);
    EXPECT_TRUE(HoldsFrame(raw, 6, 0, kJpeg12));

    // The file cut short after opening: the last frame is gone, the first
    // still reads; then the file itself is gone.
    std::filesystem::resize_file(path, movie.FrameIndex.Offsets[1] + movie.FrameIndex.Sizes[1] - 1);
    f = fault(movie, 1);
    EXPECT_EQ(f.Kind, FrameFaultKind::FileCutShort);
    EXPECT_TRUE(f.WholeMovie());
    EXPECT_EQ(f.Reason(), "the movie's file has been cut short since it was opened");
    EXPECT_EQ(fault(movie, 0).Kind, kUntouched);
    std::filesystem::remove(path);
    f = fault(movie, 0);
    EXPECT_EQ(f.Kind, FrameFaultKind::FileUnreadable);
    EXPECT_TRUE(f.WholeMovie());
    EXPECT_EQ(f.Reason(), "the movie's file cannot be read any more");
}

}  // namespace
