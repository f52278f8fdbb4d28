// The trace engine: every frame of a range measured on workers and handed
// over in frame order, equal to statistics computed here from the samples
// that went into the movie; frames that cannot be read handed over with the
// viewer's reason; cancel; the background trace of a window. Each test runs
// bounded in time: a trace that never ends fails it within a minute.
#include <chrono>
#include <cstring>
#include <thread>

#include "AnalysisSupport.h"
#include "BoundedRun.h"
#include "TestSupport.h"
#include "analysis/Trace.h"
#include "movie/QmvMovie.h"
#include "shell/Startup.h"

namespace {

using testsupport::Changes;
using testsupport::ChecksWithin;
using testsupport::RandomMovie;

// Runs RunTrace and BackgroundTrace over movies of random samples and compares the results with
// TwoPass, which works from the samples kept in memory. The fixture's Open writes the movie file
// and opens it; Trace then runs a request and collects what the sink receives. A trace reads the
// file again while it runs, so a test can cut or remove the file after Open to provoke failures,
// and the order of those steps matters. The background tests wait through Changes for the finished
// status where they need complete results.
constexpr double kBound = 60;  // seconds a test may take

// Waits until the background trace has finished.
bool WaitUntilFinished(Changes& changes, const BackgroundTrace& trace) {
    return changes.WaitUntil([&] { return trace.GetStatus().finished; });
}

class TraceTest : public testsupport::MovieTest {
protected:
    // Writes the movie and opens it as the viewer does.
    SharedMovie Open(const qmvwriter::Bytes& bytes) {
        // The file name is the same each time: opening the next movie replaces the file, so traces
        // of the one before must be over by then.
        const std::string path = Write("movie.qmv", bytes);
        SharedMovie movie;
        EXPECT_EQ(OpenChosenMovie(path.c_str(), ViewerSettings, movie), 1);
        return movie;
    }

    struct Collected {
        std::vector<TracePoint> points;
        std::vector<TraceFailure> failures;
        std::vector<uint32_t> order;  // every frame handed over, read or not
        TraceOutcome outcome;
    };
    // The handlers append to plain vectors without a lock, so this relies on RunTrace making its
    // calls one at a time and being done with them when it returns.
    static Collected Trace(const SharedMovie& movie, const TraceRequest& request, const CancelToken& cancel = {}) {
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
            // done must start at 1 and go up by one with each call; a skipped or repeated step
            // fails.
            EXPECT_EQ(done, ++calls);
            EXPECT_EQ(total, c.outcome.total == 0 ? total : c.outcome.total);
        };
        c.outcome = RunTrace(*movie, request, cancel, sink);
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
    // Some regions hang over the edge: x = -2 with width 6 leaves columns 0 to 3, and 30 by 30
    // pixels at 10, 5 in a 20 by 12 frame leave 10 by 7.
    const Case cases[] = {
        {"raw 12-bit", 24, 16, 12, "", 0, {3, 2, 5, 7}},
        {"raw 8-bit colour mosaic", 16, 8, 8, "", 1, {-2, -2, 6, 6}},
        {"raw 16-bit one pixel", 9, 9, 16, "", 0, {8, 8, 1, 1}},
        {"JPEG-2000 code streams", 20, 12, 12, "JPC", 0, {10, 5, 30, 30}},
        {"JPEG-2000 files", 20, 12, 16, "JP2", 0, {0, 0, 20, 12}},
    };
    ChecksWithin(kBound, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const RandomMovie movie(c.width, c.height, c.depth, c.codec, 30, c.colour);
            const SharedMovie frames = Open(movie.bytes);
            const FrameRect area = ClipRegion(c.region, c.width, c.height);
            // One worker has nothing to put back in order; two and five must still hand frames
            // over in order, whichever worker ends first.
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
                // Point 0 is frame 4, the start of the range, at 4 / 1000 - 0.002 seconds. Times
                // are compared exactly, so the formula has to round as the movie's own times do.
                for (uint32_t i = 0; i < 24; ++i) {
                    const TracePoint& p = got.points[i];
                    EXPECT_EQ(p.frame, 4 + i);
                    EXPECT_EQ(p.time, (4 + i) / 1000.0 - 0.002);
                    testsupport::ExpectStats(p.stats, testsupport::TwoPass(movie.samples[4 + i], c.width, area));
                }
            }
        }
    });
}

// The reason a frame could not be read is the one the viewer gives for it:
// the frame reader's words for the whole frame.
TEST_F(TraceTest, UnreadableFramesAreHandedOverWithTheViewersReason) {
    // Frames 3 and 7 damaged: a raw payload one byte short, a JPEG-2000 one
    // overwritten. The file is then cut inside the last frame.
    ChecksWithin(kBound, [&] {
        for (const char* codec : {"", "JPC"}) {
            SCOPED_TRACE(codec[0] ? "JPEG-2000" : "raw");
            RandomMovie movie(12, 10, 12, codec, 10);
            for (uint32_t bad : {3u, 7u}) {
                // Looked up anew for each damaged frame: in the raw case, removing a byte from
                // record 3 moves record 7 one byte towards the start.
                const uint64_t record = qmvwriter::RecordOffset(movie.bytes, bad);
                uint32_t size;
                std::memcpy(&size, movie.bytes.data() + record, 4);
                if (codec[0]) {
                    // The size and the rest of the record's first 32 bytes stay, and what follows
                    // up to its end is overwritten. The record keeps its length, so the fault is
                    // found in decoding and not in reading.
                    for (uint32_t i = 12 + 20; i < size; ++i) movie.bytes[record + i] = 0xFF;
                } else {
                    // The record one byte shorter, its last byte dropped.
                    size -= 1;
                    std::memcpy(movie.bytes.data() + record, &size, 4);
                    // Size field and data shrink together, so the records after it still follow on
                    // directly. With the smaller size, record + size is the position of the old
                    // last byte.
                    movie.bytes.erase(movie.bytes.begin() + static_cast<ptrdiff_t>(record + size));
                }
            }
            const SharedMovie frames = Open(movie.bytes);
            ASSERT_EQ(frames->FrameCount(), 10u);
            // A second copy of the movie, read below with the viewer's frame reader to get the
            // reasons expected of the trace.
            QmvMovie viewed;
            std::string message;
            ASSERT_TRUE(OpenQmvMovie(Path("movie.qmv").c_str(), viewed, message));
            qmvwriter::Bytes cut = movie.bytes;
            // Takes one byte off the end, inside frame 9. Both copies were opened while the file
            // was whole, so they expect that byte and find it gone.
            cut.resize(cut.size() - 1);
            Write("movie.qmv", cut);
            // What the viewer says of each frame now.
            std::vector<std::string> reasons;
            for (uint32_t frame : {3u, 7u, 9u}) {
                std::vector<uint8_t> raw(viewed.FrameBytes);
                std::unique_ptr<uint8_t[]> payload;
                uint32_t payloadSize = 0;
                FrameFault fault;
                EXPECT_FALSE(ReadQmvFrame(viewed, frame, raw.data(), payload, payloadSize, &fault));
                reasons.push_back(fault.Reason());
            }
            // The damaged JPEG-2000 text may go on after the fixed words, so just its beginning is
            // compared. The raw record has an exact text: 12 by 10 samples of two bytes are 240,
            // less the one dropped.
            if (codec[0])
                EXPECT_EQ(reasons[0].rfind(kDamagedJpeg2000, 0), 0u) << reasons[0];
            else
                EXPECT_EQ(reasons[0], "its record holds 239 bytes, a frame needs 240");
            EXPECT_EQ(reasons[2], "the movie's file has been cut short since it was opened");

            for (unsigned jobs : {1u, 3u}) {
                TraceRequest request;
                request.region = {1, 1, 4, 4};
                request.jobs = jobs;
                const Collected got = Trace(frames, request);
                EXPECT_EQ(got.outcome.read, 7u);
                EXPECT_EQ(got.outcome.unreadable, 3u);
                EXPECT_FALSE(got.outcome.cancelled);
                ASSERT_EQ(got.failures.size(), 3u);
                const uint32_t failed[] = {3, 7, 9};
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_EQ(got.failures[i].frame, failed[i]);
                    EXPECT_EQ(got.failures[i].time, failed[i] / 1000.0 - 0.002);
                    EXPECT_EQ(got.failures[i].reason, reasons[i]);
                }
                // The kind has to tell a record of the wrong length from data that fails to decode
                // and from a file that ends too early.
                EXPECT_EQ(got.failures[0].fault, codec[0] ? FrameFaultKind::Undecodable : FrameFaultKind::ShortRecord);
                EXPECT_EQ(got.failures[2].fault, FrameFaultKind::FileCutShort);
                EXPECT_EQ(got.order, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
                for (const TracePoint& p : got.points) {
                    EXPECT_NE(p.frame, 3u);
                    EXPECT_NE(p.frame, 7u);
                    testsupport::ExpectStats(p.stats, testsupport::TwoPass(movie.samples[p.frame], 12, {1, 1, 4, 4}));
                }
            }
        }
    });
}

TEST_F(TraceTest, AMovieOpenedAsAValueTracesAsTheViewersMovie) {
    ChecksWithin(kBound, [&] {
        const RandomMovie movie(16, 8, 12, "JP2", 12);
        const SharedMovie loaded = Open(movie.bytes);
        auto value = std::make_shared<QmvMovie>();
        std::string message;
        ASSERT_TRUE(OpenQmvMovie(Path("movie.qmv").c_str(), *value, message));
        TraceRequest request;
        request.region = {3, 1, 9, 6};
        request.first = 2;
        request.last = 9;
        const Collected a = Trace(loaded, request), b = Trace(value, request);
        EXPECT_EQ(b.outcome.read, 8u);
        EXPECT_EQ(TraceCsv(a.points), TraceCsv(b.points));
        for (const TracePoint& p : b.points)
            testsupport::ExpectStats(p.stats, testsupport::TwoPass(movie.samples[p.frame], 16, {3, 1, 9, 6}));
    });
}

// The frames asked for are cut to the movie's frames; a range that holds
// none of them traces nothing.
TEST_F(TraceTest, TheRangeIsCutToTheMovie) {
    struct Case {
        uint32_t first, last;             // asked for
        uint32_t tracedFirst, tracedLast;  // traced; none when first > last
    };
    // Twelve frames are numbered 0 to 11, so 4 to 100 ends at 11. The pair 1, 0 stands for no
    // frames: 5 to 4 is backwards and 12 to 14 starts past the end.
    const Case cases[] = {
        {0, UINT32_MAX, 0, 11}, {2, 5, 2, 5}, {4, 100, 4, 11}, {3, 3, 3, 3}, {5, 4, 1, 0}, {12, 14, 1, 0},
    };
    ChecksWithin(kBound, [&] {
        const RandomMovie movie(8, 6, 12, "", 12);
        const SharedMovie frames = Open(movie.bytes);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "frames " << c.first << " to " << c.last);
            TraceRequest request;
            request.region = {0, 0, 8, 6};
            request.first = c.first;
            request.last = c.last;
            for (unsigned jobs : {1u, 2u}) {
                request.jobs = jobs;
                const Collected got = Trace(frames, request);
                if (c.tracedFirst > c.tracedLast) {
                    EXPECT_FALSE(got.outcome.ran);
                    EXPECT_EQ(got.outcome.problem, TraceOutcome::NoFramesAsked);
                    EXPECT_TRUE(got.order.empty());
                    // Nothing was handed over, so front() and back() below would have no point to
                    // read.
                    continue;
                }
                const uint32_t count = c.tracedLast - c.tracedFirst + 1;
                EXPECT_EQ(got.outcome.total, count);
                EXPECT_EQ(got.outcome.read, count);
                EXPECT_EQ(got.outcome.unreadable, 0u);
                ASSERT_EQ(got.points.size(), count);
                EXPECT_EQ(got.points.front().frame, c.tracedFirst);
                EXPECT_EQ(got.points.back().frame, c.tracedLast);
            }
        }
    });
}

TEST_F(TraceTest, RefusesWhatCannotBeTraced) {
    ChecksWithin(kBound, [&] {
        const RandomMovie movie(8, 8, 8, "", 3);
        SharedMovie frames = Open(movie.bytes);
        TraceRequest request;
        // Columns run from 0 to 7, so x = 8 is the first one outside and no pixel of the region is
        // left.
        request.region = {8, 0, 2, 2};
        Collected got = Trace(frames, request);
        EXPECT_FALSE(got.outcome.ran);
        EXPECT_EQ(got.outcome.problem, TraceOutcome::RegionOutside);
        EXPECT_EQ(TraceProblemText(got.outcome), "the region lies outside the frame");
        EXPECT_TRUE(got.order.empty());

        request.region = {0, 0, 2, 2};
        request.first = 3;
        got = Trace(frames, request);
        EXPECT_FALSE(got.outcome.ran);

        // The movie object still exists, but a trace needs the file itself when it starts, and is
        // refused without it.
        std::filesystem::remove(Path("movie.qmv"));
        // Back to a frame that exists, so the missing file is the one reason left to refuse.
        request.first = 0;
        got = Trace(frames, request);
        EXPECT_FALSE(got.outcome.ran);
        EXPECT_EQ(got.outcome.problem, TraceOutcome::FileUnopenable);
        EXPECT_EQ(TraceProblemText(got.outcome), "can't open '" + Path("movie.qmv") + "'");
    });
}

TEST_F(TraceTest, CancelStopsWithinAFrameAndKeepsTheFramesBefore) {
    ChecksWithin(kBound, [&] {
        const RandomMovie movie(64, 64, 12, "", 400);
        const SharedMovie frames = Open(movie.bytes);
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
                // Cancelled from inside the handler, while other workers may already have measured
                // later frames; those must be dropped, not handed over.
                if (seen.size() == 10) cancel.Cancel();
            };
            const TraceOutcome out = RunTrace(*frames, request, cancel, sink);
            EXPECT_TRUE(out.cancelled);
            ASSERT_EQ(seen.size(), 10u);  // nothing is handed over after the cancel
            for (uint32_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
            // read counts the frames handed over, not those that workers measured.
            EXPECT_EQ(out.read, 10u);
        }
        // Cancelled before the start: the trace reports the cancel and hands over no points.
        CancelToken early;
        early.Cancel();
        TraceRequest request;
        request.region = {0, 0, 4, 4};
        const Collected got = Trace(frames, request, early);
        EXPECT_TRUE(got.outcome.cancelled);
        EXPECT_TRUE(got.points.empty());
    });
}

TEST_F(TraceTest, BackgroundTraceFillsInAndEndsWithItsObject) {
    ChecksWithin(kBound, [&] {
        const RandomMovie movie(32, 32, 16, "", 300);
        const SharedMovie frames = Open(movie.bytes);
        TraceRequest request;
        request.region = {5, 6, 7, 8};
        request.jobs = 2;
        const Collected expected = Trace(frames, request);

        // Declared outside the block so that it outlives the trace in it, whose thread calls the
        // callback.
        Changes changes;
        {
            BackgroundTrace trace;
            ASSERT_TRUE(trace.Start(frames, request, changes.Callback()));
            ASSERT_TRUE(WaitUntilFinished(changes, trace));
            const BackgroundTrace::Status status = trace.GetStatus();
            EXPECT_FALSE(status.running);
            EXPECT_EQ(status.done, 300u);
            EXPECT_EQ(status.outcome.read, 300u);
            std::vector<TracePoint> points;
            EXPECT_EQ(trace.CopyPoints(0, points), 300u);
            // CopyPoints starts at the given point and appends to what the vector holds: 300
            // points and then 10 more make 310, with frame 290 at index 300.
            EXPECT_EQ(trace.CopyPoints(290, points), 10u);
            ASSERT_EQ(points.size(), 310u);
            EXPECT_EQ(TraceCsv({points.begin(), points.begin() + 300}), TraceCsv(expected.points));
            EXPECT_EQ(points[300].frame, 290u);
            EXPECT_TRUE(trace.Failures().empty());
            EXPECT_GE(changes.Count(), 2);  // at least the first frame and the end

            // Started again, and left while running: the object's end cancels
            // and waits.
            ASSERT_TRUE(trace.Start(frames, request));
        }
        // A second start replaces a running trace.
        BackgroundTrace trace;
        ASSERT_TRUE(trace.Start(frames, request));
        request.region = {0, 0, 1, 1};
        // One frame, so that a total of 1 below can come from the second request alone; the first
        // would give 300.
        request.last = 0;
        ASSERT_TRUE(trace.Start(frames, request));
        trace.Stop();
        const BackgroundTrace::Status status = trace.GetStatus();
        EXPECT_TRUE(status.finished);
        // 0 or 1, depending on whether the frame was read before Stop took hold.
        EXPECT_LE(status.done, 1u);
        EXPECT_EQ(status.outcome.total, 1u);
    });
}

// A trace started again holds only the frames of the new one: none of the
// points or failures of the trace before stay.
TEST_F(TraceTest, ARestartedBackgroundTraceHoldsOnlyItsOwnFrames) {
    ChecksWithin(kBound, [&] {
        const RandomMovie movie(16, 12, 12, "", 40);
        const SharedMovie frames = Open(movie.bytes);
        // The last frame gone from the file since the copy was made.
        qmvwriter::Bytes cut = movie.bytes;
        // The shortened file replaces the whole one after Open, so the last of the 40 frames
        // fails: 39 points and one failure are there for the restart to clear.
        cut.resize(cut.size() - 1);
        Write("movie.qmv", cut);
        TraceRequest all;
        all.region = {0, 0, 16, 12};
        all.jobs = 2;
        TraceRequest one = all;
        one.region = {2, 3, 4, 5};
        // A single frame from the middle, neither the first nor the failing one, so a leftover
        // from the first trace cannot pass for it.
        one.first = one.last = 17;

        Changes changes;
        BackgroundTrace trace;
        ASSERT_TRUE(trace.Start(frames, all, changes.Callback()));
        ASSERT_TRUE(WaitUntilFinished(changes, trace));
        std::vector<TracePoint> points;
        EXPECT_EQ(trace.CopyPoints(0, points), 39u);
        EXPECT_EQ(trace.Failures().size(), 1u);

        ASSERT_TRUE(trace.Start(frames, one, changes.Callback()));
        // This needs Start to have reset the finished status; otherwise the wait would end at once
        // on the state of the first trace.
        ASSERT_TRUE(WaitUntilFinished(changes, trace));
        // CopyPoints appends, so without this points[0] would still be frame 0 of the first trace.
        points.clear();
        ASSERT_EQ(trace.CopyPoints(0, points), 1u);
        EXPECT_EQ(points[0].frame, 17u);
        testsupport::ExpectStats(points[0].stats, testsupport::TwoPass(movie.samples[17], 16, {2, 3, 4, 5}));
        std::vector<TraceFailure> failures;
        EXPECT_EQ(trace.CopyFailures(0, failures), 0u);
        EXPECT_TRUE(trace.Failures().empty());
        const BackgroundTrace::Status status = trace.GetStatus();
        EXPECT_EQ(status.done, 1u);
        EXPECT_EQ(status.unreadable, 0u);
        EXPECT_EQ(status.outcome.total, 1u);
    });
}

}  // namespace
