// The trace engine: every frame of a range measured on workers and handed
// over in frame order, equal to statistics computed here from the samples
// that went into the movie; frames that cannot be read left out and
// reported; cancel; the background trace of a window.
#include <chrono>
#include <cstring>
#include <thread>

#include "AnalysisSupport.h"
#include "TestSupport.h"
#include "analysis/Trace.h"
#include "movie/QmvMovie.h"
#include "shell/Startup.h"

namespace {

using testsupport::RandomMovie;

class TraceTest : public testsupport::MovieTest {
protected:
    // Writes the movie, opens it as the viewer does and copies its frames.
    MovieFrames Open(const qmvwriter::Bytes& bytes, uint32_t first = 0, uint32_t last = UINT32_MAX) {
        const std::string path = Write("movie.qmv", bytes);
        EXPECT_EQ(OpenChosenMovie(path.c_str(), ViewerSettings), 1);
        MovieFrames frames;
        EXPECT_TRUE(CopyLoadedMovie(first, last, frames));
        return frames;
    }

    struct Collected {
        std::vector<TracePoint> points;
        std::vector<TraceFailure> failures;
        std::vector<uint32_t> order;  // every frame handed over, read or not
        TraceOutcome outcome;
    };
    static Collected Trace(const MovieFrames& movie, const TraceRequest& request, const CancelToken& cancel = {}) {
        Collected c;
        TraceSink sink;
        sink.point = [&](const TracePoint& p) {
            c.points.push_back(p);
            c.order.push_back(p.frame);
        };
        sink.failure = [&](const TraceFailure& f) {
            c.failures.push_back(f);
            c.order.push_back(f.frame);
        };
        uint32_t calls = 0;
        sink.progress = [&](uint32_t done, uint32_t total) {
            EXPECT_EQ(done, ++calls);
            EXPECT_EQ(total, c.outcome.total == 0 ? total : c.outcome.total);
        };
        c.outcome = RunTrace(movie, request, cancel, sink);
        return c;
    }
};

TEST_F(TraceTest, EveryFrameMeasuredInFrameOrderOnAnyNumberOfWorkers) {
    struct Case {
        const char* name;
        uint16_t width, height, depth;
        const char* codec;
        uint16_t colour;
        PixelRect region;
    };
    const Case cases[] = {
        {"raw 12-bit", 24, 16, 12, "", 0, {3, 2, 5, 7}},
        {"raw 8-bit colour mosaic", 16, 8, 8, "", 1, {-2, -2, 6, 6}},
        {"raw 16-bit one pixel", 9, 9, 16, "", 0, {8, 8, 1, 1}},
        {"JPEG-2000 code streams", 20, 12, 12, "JPC", 0, {10, 5, 30, 30}},
        {"JPEG-2000 files", 20, 12, 16, "JP2", 0, {0, 0, 20, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RandomMovie movie(c.width, c.height, c.depth, c.codec, 30, c.colour);
        const MovieFrames frames = Open(movie.bytes);
        const FrameRect area = ClipRegion(c.region, c.width, c.height);
        for (unsigned jobs : {1u, 2u, 5u}) {
            SCOPED_TRACE(::testing::Message() << jobs << " jobs");
            TraceRequest request;
            request.region = c.region;
            request.first = 4;
            request.last = 27;
            request.jobs = jobs;
            const Collected got = Trace(frames, request);
            EXPECT_TRUE(got.outcome.ran);
            EXPECT_FALSE(got.outcome.cancelled);
            EXPECT_EQ(got.outcome.total, 24u);
            EXPECT_EQ(got.outcome.read, 24u);
            EXPECT_EQ(got.outcome.area.width, area.width);
            ASSERT_EQ(got.points.size(), 24u);
            for (uint32_t i = 0; i < 24; ++i) {
                const TracePoint& p = got.points[i];
                EXPECT_EQ(p.frame, 4 + i);
                EXPECT_EQ(p.time, (4 + i) / 1000.0 - 0.002);
                testsupport::ExpectStats(p.stats, testsupport::TwoPass(movie.samples[4 + i], c.width, area));
            }
        }
    }
}

TEST_F(TraceTest, UnreadableFramesAreLeftOutAndReportedWithTheirReason) {
    // Frames 3 and 7 damaged: a raw payload one byte short, a JPEG-2000 one
    // overwritten. The file is then cut inside the last frame.
    for (const char* codec : {"", "JPC"}) {
        SCOPED_TRACE(codec[0] ? "JPEG-2000" : "raw");
        RandomMovie movie(12, 10, 12, codec, 10);
        for (uint32_t bad : {3u, 7u}) {
            const uint64_t record = qmvwriter::RecordOffset(movie.bytes, bad);
            uint32_t size;
            std::memcpy(&size, movie.bytes.data() + record, 4);
            if (codec[0]) {
                for (uint32_t i = 12 + 20; i < size; ++i) movie.bytes[record + i] = 0xFF;
            } else {
                // The record one byte shorter, its last byte dropped.
                size -= 1;
                std::memcpy(movie.bytes.data() + record, &size, 4);
                movie.bytes.erase(movie.bytes.begin() + static_cast<ptrdiff_t>(record + size));
            }
        }
        const MovieFrames frames = Open(movie.bytes);
        ASSERT_EQ(frames.Count(), 10u);
        qmvwriter::Bytes cut = movie.bytes;
        cut.resize(cut.size() - 1);
        Write("movie.qmv", cut);

        for (unsigned jobs : {1u, 3u}) {
            TraceRequest request;
            request.region = {1, 1, 4, 4};
            request.jobs = jobs;
            const Collected got = Trace(frames, request);
            EXPECT_EQ(got.outcome.read, 7u);
            EXPECT_EQ(got.outcome.unreadable, 3u);
            EXPECT_FALSE(got.outcome.cancelled);
            ASSERT_EQ(got.failures.size(), 3u);
            EXPECT_EQ(got.failures[0].frame, 3u);
            EXPECT_EQ(got.failures[1].frame, 7u);
            EXPECT_EQ(got.failures[2].frame, 9u);
            EXPECT_EQ(got.failures[0].fault, codec[0] ? AreaFault::Undecodable : AreaFault::Short);
            EXPECT_EQ(got.failures[2].fault, AreaFault::Missing);
            EXPECT_EQ(got.order, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
            for (const TracePoint& p : got.points) {
                EXPECT_NE(p.frame, 3u);
                EXPECT_NE(p.frame, 7u);
                testsupport::ExpectStats(p.stats, testsupport::TwoPass(movie.samples[p.frame], 12, {1, 1, 4, 4}));
            }
        }
    }
}

TEST_F(TraceTest, AMovieValueTracesAsTheViewersLoadedMovie) {
    const RandomMovie movie(16, 8, 12, "JP2", 12);
    const MovieFrames loaded = Open(movie.bytes, 2, 9);
    QmvMovie value;
    std::string message;
    ASSERT_TRUE(OpenQmvMovie(Path("movie.qmv").c_str(), value, message));
    MovieFrames frames;
    ASSERT_TRUE(CopyMovieFrames(value, 2, 9, frames));
    EXPECT_EQ(frames.first, 2u);
    EXPECT_EQ(frames.Count(), 8u);
    TraceRequest request;
    request.region = {3, 1, 9, 6};
    const Collected a = Trace(loaded, request), b = Trace(frames, request);
    EXPECT_EQ(b.outcome.read, 8u);
    EXPECT_EQ(TraceCsv(a.points), TraceCsv(b.points));
    for (const TracePoint& p : b.points)
        testsupport::ExpectStats(p.stats, testsupport::TwoPass(movie.samples[p.frame], 16, {3, 1, 9, 6}));
    EXPECT_FALSE(CopyMovieFrames(value, 12, 20, frames));
    EXPECT_FALSE(CopyMovieFrames(QmvMovie{}, 0, 0, frames));
}

TEST_F(TraceTest, RefusesWhatCannotBeTraced) {
    const RandomMovie movie(8, 8, 8, "", 3);
    MovieFrames frames = Open(movie.bytes);
    TraceRequest request;
    request.region = {8, 0, 2, 2};
    Collected got = Trace(frames, request);
    EXPECT_FALSE(got.outcome.ran);
    EXPECT_EQ(got.outcome.problem, "the region lies outside the frame");
    EXPECT_TRUE(got.order.empty());

    request.region = {0, 0, 2, 2};
    request.first = 3;
    got = Trace(frames, request);
    EXPECT_FALSE(got.outcome.ran);

    std::filesystem::remove(Path("movie.qmv"));
    request.first = 0;
    got = Trace(frames, request);
    EXPECT_FALSE(got.outcome.ran);
    EXPECT_NE(got.outcome.problem.find("can't open"), std::string::npos);

    // Copying needs a loaded movie and frames in it.
    MovieFrames none;
    EXPECT_FALSE(CopyLoadedMovie(3, 5, none));
    FileLoaded = 0;
    EXPECT_FALSE(CopyLoadedMovie(0, 1, none));
}

TEST_F(TraceTest, CancelStopsWithinAFrameAndKeepsTheFramesBefore) {
    const RandomMovie movie(64, 64, 12, "", 400);
    const MovieFrames frames = Open(movie.bytes);
    for (unsigned jobs : {1u, 2u, 4u}) {
        SCOPED_TRACE(::testing::Message() << jobs << " jobs");
        CancelToken cancel;
        TraceRequest request;
        request.region = {0, 0, 64, 64};
        request.jobs = jobs;
        std::vector<uint32_t> seen;
        TraceSink sink;
        sink.point = [&](const TracePoint& p) {
            seen.push_back(p.frame);
            if (seen.size() == 10) cancel.Cancel();
        };
        const TraceOutcome out = RunTrace(frames, request, cancel, sink);
        EXPECT_TRUE(out.cancelled);
        ASSERT_EQ(seen.size(), 10u);  // nothing is handed over after the cancel
        for (uint32_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
        EXPECT_EQ(out.read, 10u);
    }
    CancelToken early;
    early.Cancel();
    TraceRequest request;
    request.region = {0, 0, 4, 4};
    const Collected got = Trace(frames, request, early);
    EXPECT_TRUE(got.outcome.cancelled);
    EXPECT_TRUE(got.points.empty());
}

TEST_F(TraceTest, BackgroundTraceFillsInAndEndsWithItsObject) {
    const RandomMovie movie(32, 32, 16, "", 300);
    const MovieFrames frames = Open(movie.bytes);
    TraceRequest request;
    request.region = {5, 6, 7, 8};
    request.jobs = 2;
    const Collected expected = Trace(frames, request);

    std::atomic<int> changes{0};
    {
        BackgroundTrace trace;
        ASSERT_TRUE(trace.Start(frames, request, [&] { ++changes; }));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!trace.GetStatus().finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const BackgroundTrace::Status status = trace.GetStatus();
        ASSERT_TRUE(status.finished);
        EXPECT_FALSE(status.running);
        EXPECT_EQ(status.done, 300u);
        EXPECT_EQ(status.outcome.read, 300u);
        std::vector<TracePoint> points;
        EXPECT_EQ(trace.CopyPoints(0, points), 300u);
        EXPECT_EQ(trace.CopyPoints(290, points), 10u);
        ASSERT_EQ(points.size(), 310u);
        EXPECT_EQ(TraceCsv({points.begin(), points.begin() + 300}), TraceCsv(expected.points));
        EXPECT_EQ(points[300].frame, 290u);
        EXPECT_TRUE(trace.Failures().empty());
        EXPECT_GE(changes.load(), 2);  // at least the first frame and the end

        // Started again, and left while running: the object's end cancels
        // and waits.
        ASSERT_TRUE(trace.Start(frames, request));
    }
    // A second start replaces a running trace.
    BackgroundTrace trace;
    ASSERT_TRUE(trace.Start(frames, request));
    request.region = {0, 0, 1, 1};
    request.last = 0;
    ASSERT_TRUE(trace.Start(frames, request));
    trace.Stop();
    const BackgroundTrace::Status status = trace.GetStatus();
    EXPECT_TRUE(status.finished);
    EXPECT_LE(status.done, 1u);
    EXPECT_EQ(status.outcome.total, 1u);
}

}  // namespace
