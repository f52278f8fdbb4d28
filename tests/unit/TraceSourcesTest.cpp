// Traces of several movies side by side on one time axis: the merged CSV
// (a block of columns per movie, one line per time on the axis), the
// frames each movie traces beside the first, the background trace of
// several movies one after the other, and the note that names each movie's
// unreadable frames.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisSupport.h"
#include "BoundedRun.h"
#include "TestSupport.h"
#include "analysis/AnalysisText.h"
#include "analysis/RegionReadout.h"
#include "analysis/Trace.h"
#include "movie/QmvMovie.h"
#include "shell/Startup.h"

namespace {

using testsupport::Changes;
using testsupport::ChecksWithin;
using testsupport::RandomMovie;

// Checks how traces of several movies are planned, run, merged and described. The MergedTraceCsv,
// SourceRequests and SourcesNoteText tests work on values made in memory: SeriesOf builds series
// to merge, and TimedMovie builds movies that have frame times but no data. The BackgroundTrace
// tests write movie files through the fixture's Open, start a list of requests and wait for the
// finished status before they read outcomes and points. Their reference is Direct, a one-worker
// run of the same request.
constexpr double kBound = 60;  // seconds a test may take

// One frame of a series in a table: read (its mean distinguishes it) or
// not (with a reason).
struct Frame {
    uint32_t frame;
    double time;
    const char* failure = nullptr;  // why it could not be read; null: read
};

// Sorts the frames into points and failures, keeping the given order within both lists. Times stay
// the movie's own; the offset is stored beside them and left for the code under test to add.
TraceSeries SeriesOf(const std::vector<Frame>& frames, double offset, double base) {
    TraceSeries series;
    series.offsetSeconds = offset;
    for (const Frame& f : frames) {
        if (f.failure) {
            series.failures.push_back({f.frame, f.time, FrameFaultKind::Undecodable, f.failure});
        } else {
            // Statistics follow from base and frame number, so a block taken from the wrong movie
            // or frame shows in the text. Base 100 and frame 2 give mean 102.25, min 102 and max
            // 103.
            const uint32_t value = static_cast<uint32_t>(base) + f.frame;
            series.points.push_back({f.frame, f.time, {4, base + f.frame + 0.25, 0.5, value, value + 1}});
        }
    }
    return series;
}

// The fields the one-movie CSV gives frame `frame` of `series` (its line
// without the line end).
std::string OwnFields(const TraceSeries& series, uint32_t frame) {
    std::string out;
    for (const TracePoint& p : series.points)
        if (p.frame == frame) AppendTraceCsvLine(out, p);
    for (const TraceFailure& f : series.failures)
        if (f.frame == frame) AppendTraceCsvLine(out, f);
    // A frame must be in the series once, as a point or as a failure; a number missing or listed
    // twice fails here.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "frame " << frame;
    // Drops the line end so that the fields can stand inside a longer line. If nothing was found,
    // size() - 1 wraps round and substr returns the empty string.
    return out.substr(0, out.size() - 1);
}

std::string HeaderOf(size_t movies) {
    std::string header = "axis_s";
    for (size_t k = 1; k <= movies; ++k) {
        const std::string p = ",p" + std::to_string(k) + "_";
        header += p + "frame" + p + "time_s" + p + "pixels" + p + "mean" + p + "std" + p + "min" + p + "max" + p +
                  "error";
    }
    return header + "\n";
}

// The axis texts are spelled out in the cases, but the blocks come from the one-movie line writer
// through OwnFields. This test therefore fixes which frame stands where, not how a number is
// formatted.
TEST(MergedTraceCsv, OneLinePerTimeOnTheAxisWithABlockPerMovie) {
    struct Line {
        const char* axis;
        std::vector<int> frames;  // per movie, the frame in its block; -1: empty
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Frame>> movies;
        std::vector<double> offsets;
        std::vector<Line> lines;
    };
    const char* damaged = "the JPEG-2000 data is damaged";
    // This reason holds a comma, which would split the error column if it were not quoted.
    const char* shortRecord = "its record holds 9 bytes, a frame needs 10";
    // A line's axis value is the frame's own time plus its movie's offset: 10 - 10 and 0.5 - 0.5
    // both give 0 and share a line. Where two frames of one movie have the same time, the first
    // pairs with the other movie's frame and the second takes its own line. NaN equals nothing,
    // not even another NaN, so two movies' NaN frames do not share a line.
    const Case cases[] = {
        {"equal times share their lines",
         {{{0, -0.001}, {1, 0}, {2, 0.001}}, {{0, -0.001}, {1, 0}, {2, 0.001}}},
         {0, 0},
         {{"-0.001", {0, 0}}, {"0", {1, 1}}, {"0.001", {2, 2}}}},
        {"three frames of the second to one of the first",
         {{{0, 0}, {1, 0.75}, {2, 1.5}}, {{0, 0}, {1, 0.25}, {2, 0.5}, {3, 0.75}, {4, 1}, {5, 1.25}, {6, 1.5}}},
         {0, 0},
         {{"0", {0, 0}},
          {"0.25", {-1, 1}},
          {"0.5", {-1, 2}},
          {"0.75", {1, 3}},
          {"1", {-1, 4}},
          {"1.25", {-1, 5}},
          {"1.5", {2, 6}}}},
        {"an offset moves a movie's frames on the axis, not its own times",
         {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
         {0, 0.5},
         {{"0", {0, -1}}, {"0.5", {-1, 0}}, {"1", {1, -1}}, {"1.5", {-1, 1}}, {"2", {2, -1}}, {"2.5", {-1, 2}}}},
        {"offsets on both that bring the frames together",
         {{{0, 10}, {1, 11}}, {{0, 0.5}, {1, 1.5}, {2, 2.5}}},
         {-10, -0.5},
         {{"0", {0, 0}}, {"1", {1, 1}}, {"2", {-1, 2}}}},
        {"a frame that could not be read keeps its place with its reason",
         {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1, damaged}, {2, 2}}},
         {0, 0},
         {{"0", {0, 0}}, {"1", {1, 1}}, {"2", {2, 2}}}},
        {"only unreadable frames in one movie, a reason that is quoted",
         {{{0, 0}, {1, 1}}, {{3, 1, shortRecord}, {4, 3, damaged}}},
         {0, 0},
         {{"0", {0, -1}}, {"1", {1, 3}}, {"3", {-1, 4}}}},
        {"a movie with no frames",
         {{{0, 0}, {1, 1}}, {}},
         {0, 0},
         {{"0", {0, -1}}, {"1", {1, -1}}}},
        {"frames out of order in time go by time; two at one time take two lines",
         {{{0, 2}, {1, 1}, {2, 1}, {3, 0}}, {{0, 1}, {1, 2}}},
         {0, 0},
         {{"0", {3, -1}}, {"1", {1, 0}}, {"1", {2, -1}}, {"2", {0, 1}}}},
        {"times that are no number come last, each on its own line",
         {{{0, NAN}, {1, 0}}, {{0, NAN}, {1, 0}, {2, 5}}},
         {0, 0},
         {{"0", {1, 1}}, {"5", {-1, 2}}, {"nan", {0, -1}}, {"nan", {-1, 0}}}},
        {"three movies",
         {{{0, 0}, {1, 2}}, {{0, 1}}, {{0, 0}, {1, 1}, {2, 2}}},
         {0, 0, 0},
         {{"0", {0, -1, 0}}, {"1", {-1, 0, 1}}, {"2", {1, -1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TraceSeries> series;
        for (size_t k = 0; k < c.movies.size(); ++k) series.push_back(SeriesOf(c.movies[k], c.offsets[k], 100.0 * k));
        std::string expected = HeaderOf(series.size());
        for (const Line& line : c.lines) {
            expected += line.axis;
            // An empty block is eight empty fields: the comma in front of it and the seven between
            // them.
            for (size_t k = 0; k < series.size(); ++k)
                expected += "," + (line.frames[k] < 0 ? std::string(",,,,,,,")
                                                      : OwnFields(series[k], static_cast<uint32_t>(line.frames[k])));
            expected += "\n";
        }
        EXPECT_EQ(MergedTraceCsv(series), expected);
    }
}

// The same as literal text, for the header and the empty blocks.
TEST(MergedTraceCsv, TwoMoviesAsText) {
    // The second movie's frame has time 0.5 and offset -0.5, so it lands at 0 on the axis beside
    // the first movie's failure, with 0.5 still in its time column.
    const std::vector<TraceSeries> series = {
        {{{0, -0.001, {256, 2047.5, 0.1, 2001, 2090}}}, {{1, 0, FrameFaultKind::Undecodable, "damaged, badly"}}, 0},
        {{{0, 0.5, {4, 3, 0, 3, 3}}}, {}, -0.5},
    };
    // Nine commas follow 2090: one in front of the empty error field and eight for the block of
    // the second movie, which has no frame at -0.001.
    EXPECT_EQ(MergedTraceCsv(series),
              "axis_s,p1_frame,p1_time_s,p1_pixels,p1_mean,p1_std,p1_min,p1_max,p1_error,"
              "p2_frame,p2_time_s,p2_pixels,p2_mean,p2_std,p2_min,p2_max,p2_error\n"
              "-0.001,0,-0.001,256,2047.5,0.1,2001,2090,,,,,,,,,\n"
              "0,1,0,,,,,,\"damaged, badly\",0,0.5,4,3,0,3,3,\n");
}

// One movie gives the one-movie CSV, whatever its offset.
TEST(MergedTraceCsv, OneMovieIsTheTraceCsv) {
    for (const double offset : {0.0, 2.5}) {
        const TraceSeries one =
            SeriesOf({{0, 0.3}, {1, 0.1, "the JPEG-2000 data is damaged"}, {2, NAN}, {3, 0.2}}, offset, 7);
        EXPECT_EQ(MergedTraceCsv({one}), TraceCsv(one.points, one.failures));
    }
    EXPECT_EQ(MergedTraceCsv({}), TraceCsv({}));
}

// An in-memory movie with these frame times (nothing to read).
SharedMovie TimedMovie(const std::vector<double>& times) {
    // The frame count and the three index lists must agree in length. Offsets and sizes can be
    // zero because just the times are looked at.
    auto movie = std::make_shared<QmvMovie>();
    movie->MovieHeader.NumFrames = static_cast<uint32_t>(times.size());
    movie->FrameIndex.Times = times;
    movie->FrameIndex.Offsets.assign(times.size(), 0);
    movie->FrameIndex.Sizes.assign(times.size(), 0);
    return movie;
}

// Multiplies instead of adding up, so that rounding does not build up from frame to frame;
// Steps(4, 3) gives 0, 3, 6, 9.
std::vector<double> Steps(size_t count, double step, double start = 0) {
    std::vector<double> times;
    for (size_t i = 0; i < count; ++i) times.push_back(start + static_cast<double>(i) * step);
    return times;
}

// The first source's frames span a stretch of the axis, and the other movie is to trace its frames
// whose own time plus offset falls inside it, ends included. A request says this in one of three
// ways: a range when the matching frames are consecutive, a list when they are not, and first
// above last when there are none.
TEST(SourceRequests, OthersTraceTheirFramesInTheFirstsRangeOfTimes) {
    // What another movie traces: a range, frames by number, or none.
    struct Traced {
        uint32_t first = 0, last = 0;
        std::vector<uint32_t> frames;
        bool none = false;
    };
    const auto range = [](uint32_t first, uint32_t last) { return Traced{first, last, {}, false}; };
    const auto listed = [](std::vector<uint32_t> frames) { return Traced{0, 0, std::move(frames), false}; };
    const Traced all = range(0, UINT32_MAX);
    const Traced none = {0, 0, {}, true};
    struct Case {
        const char* name;
        std::vector<double> lead;
        double leadOffset;
        uint32_t first, last;
        std::vector<double> other;
        double otherOffset;
        Traced expected;
    };
    const std::vector<double> tenSeconds = Steps(10, 1);
    // With offsets on both, the first's frames 2 to 5 at offset 1 lie at 3 to 6 on the axis. That
    // is 4 to 7 in the other's own time at offset -1, and at half a second a frame it gives frames
    // 8 to 14. When the whole first movie is asked for, times play no part.
    const Case cases[] = {
        {"the whole of the first: all frames", tenSeconds, 0, 0, 9, Steps(50, 0.5, 100), 0, all},
        {"the whole as the window's default range", tenSeconds, 0, 0, UINT32_MAX, Steps(5, 1), 0, all},
        {"up to the last frame but not from 0: by time", tenSeconds, 0, 1, 9, Steps(20, 0.5), 0, range(2, 18)},
        {"twice the rate: both ends included", tenSeconds, 0, 2, 5, Steps(20, 0.5), 0, range(4, 10)},
        {"offsets on both", tenSeconds, 1, 2, 5, Steps(20, 0.5), -1, range(8, 14)},
        {"a third of the rate", tenSeconds, 0, 3, 7, Steps(4, 3), 0, range(1, 2)},
        {"times out of order: by number", tenSeconds, 0, 2, 5, {0, 5, 2, 9, 3, 5.5}, 0, listed({1, 2, 4})},
        {"none in the range", tenSeconds, 0, 2, 5, Steps(4, 1, 20), 0, none},
        {"between two frames of the other", tenSeconds, 0, 4, 4, {3.5, 4.5}, 0, none},
        {"one frame of the first: the other's at that very time", tenSeconds, 0, 4, 4, Steps(20, 0.5), 0, range(8, 8)},
        {"the first's times that are no number left out", {0, NAN, 2, 3, NAN, 5}, 0, 1, 4, Steps(6, 1), 0, range(2, 3)},
        {"the other's times that are no number left out", tenSeconds, 0, 2, 5, {2, NAN, 4, 9}, 0, listed({0, 2})},
        {"the first's range all no number: none", {0, NAN, NAN, 3}, 0, 1, 2, Steps(4, 1), 0, none},
        {"a range past the first's end is cut to it", tenSeconds, 0, 8, 50, Steps(20, 1), 0, range(8, 9)},
        {"times after the first's, from the offset", tenSeconds, 0, 0, 4, Steps(10, 1), 3, range(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect leadRegion{1, 2, 3, 4}, otherRegion{5, 6, 7, 8};
        const std::vector<TraceSource> sources = {{TimedMovie(c.lead), leadRegion, "first", c.leadOffset},
                                                  {TimedMovie(c.other), otherRegion, "other", c.otherOffset}};
        const std::vector<TraceRequest> requests = SourceRequests(sources, c.first, c.last);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].region, leadRegion);
        // The first's request is passed on as asked, even where the range runs past its end, as
        // with 8 to 50; the cut applies when its times are looked up.
        EXPECT_EQ(requests[0].first, c.first);
        EXPECT_EQ(requests[0].last, c.last);
        EXPECT_TRUE(requests[0].frames.empty());
        const TraceRequest& r = requests[1];
        EXPECT_EQ(r.region, otherRegion);
        EXPECT_EQ(r.frames, c.expected.frames);
        if (c.expected.none) {
            EXPECT_TRUE(r.frames.empty());
            EXPECT_GT(r.first, r.last);
        } else if (c.expected.frames.empty()) {
            EXPECT_EQ(r.first, c.expected.first);
            EXPECT_EQ(r.last, c.expected.last);
        }
    }
}

TEST(SourceRequests, OneRequestPerSourceInTheirOrder) {
    EXPECT_TRUE(SourceRequests({}, 0, 5).empty());
    const SharedMovie lead = TimedMovie(Steps(10, 1));
    // The regions' x runs from 0 to 3 in the order of the sources, which the loop below checks.
    // The third source has no movie but still gets a request, so the indexes stay aligned.
    const std::vector<TraceSource> sources = {{lead, {0, 0, 1, 1}, "", 0},
                                              {TimedMovie(Steps(10, 2)), {1, 1, 1, 1}, "", 0},
                                              {nullptr, {2, 2, 1, 1}, "", 0},
                                              {TimedMovie(Steps(10, 0.25)), {3, 3, 1, 1}, "", 0}};
    const std::vector<TraceRequest> requests = SourceRequests(sources, 2, 6);
    ASSERT_EQ(requests.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(requests[k].region.x, static_cast<int32_t>(k));
    EXPECT_EQ(requests[1].first, 1u);
    EXPECT_EQ(requests[1].last, 3u);
    EXPECT_GT(requests[2].first, requests[2].last);  // no movie: nothing
    // Frame 8 is at 2 seconds. The range would go on to 6 seconds, but this movie's last frame is
    // 9, at 2.25.
    EXPECT_EQ(requests[3].first, 8u);
    EXPECT_EQ(requests[3].last, 9u);
}

TEST(SourcesNoteText, NamesEachMovieWithUnreadableFramesOrNotTraced) {
    const std::vector<TraceFailure> one = {{7, 0, FrameFaultKind::Undecodable, "damaged"}};
    const std::vector<TraceFailure> two = {{3, 0, FrameFaultKind::Undecodable, "damaged"},
                                           {4, 0, FrameFaultKind::Undecodable, "damaged"}};
    // A single bad frame is named with its reason, several are counted and listed, a refused trace
    // gives its problem, and a source without trouble is left out.
    const std::vector<TracedSource> sources = {
        {"shot 1, camera A", one, ""},
        {"shot 2, camera B", {}, ""},
        {"shot 3, camera C", {}, "the region lies outside the frame"},
        {"shot 4, camera D", two, ""},
    };
    EXPECT_EQ(SourcesNoteText(sources),
              "shot 1, camera A: frame 7 could not be read: damaged; shot 3, camera C: not traced: the region lies "
              "outside the frame; shot 4, camera D: 2 frames could not be read: 3, 4 (damaged)");
    EXPECT_EQ(SourcesNoteText(std::span(sources).subspan(1, 1)), "");
    EXPECT_EQ(SourcesNoteText({}), "");
}

class TraceSourcesTest : public testsupport::MovieTest {
protected:
    // A test that opens two movies must give them different names, or the second file would
    // replace the one the first movie is still read from.
    SharedMovie Open(const std::string& name, const qmvwriter::Bytes& bytes) {
        const std::string path = Write(name, bytes);
        SharedMovie movie;
        EXPECT_EQ(OpenChosenMovie(path.c_str(), ViewerSettings, movie), 1);
        return movie;
    }

    // The points the core gives for `request` of `movie` on one thread.
    static std::vector<TracePoint> Direct(const SharedMovie& movie, TraceRequest request) {
        // The request is a copy, so setting jobs to 1 leaves the caller's alone. Without a failure
        // handler, an unreadable frame would show as a missing point.
        std::vector<TracePoint> points;
        TraceSink sink;
        sink.point = [&](const TracePoint& p) { points.push_back(p); };
        request.jobs = 1;
        RunTrace(*movie, request, CancelToken{}, sink);
        return points;
    }
};

TEST_F(TraceSourcesTest, ABackgroundTraceOfSeveralMoviesRunsEachAndCountsAll) {
    ChecksWithin(kBound, [&] {
        const RandomMovie a(16, 12, 12, "", 40), b(20, 10, 16, "JPC", 25);
        const SharedMovie first = Open("a.qmv", a.bytes), second = Open("b.qmv", b.bytes);
        TraceRequest ra;
        ra.region = {2, 3, 5, 4};
        ra.first = 5;
        ra.last = 34;
        ra.jobs = 2;
        TraceRequest rb;
        rb.region = {0, 0, 20, 10};
        rb.frames = {3, 4, 8, 20};
        TraceRequest outside;
        // Beyond the 16 by 12 frame. It stands between the two good requests, so the trace has to
        // go on after a refusal.
        outside.region = {50, 50, 2, 2};
        // Declared before the trace and so destroyed after it: the trace's end waits for its
        // thread, which may still call the callback.
        Changes changes;
        BackgroundTrace trace;
        ASSERT_TRUE(trace.Start({{first, ra}, {first, outside}, {second, rb}}, changes.Callback()));
        ASSERT_TRUE(changes.WaitUntil([&] { return trace.GetStatus().finished; }));
        const BackgroundTrace::Status status = trace.GetStatus();
        EXPECT_FALSE(status.running);
        EXPECT_EQ(status.done, 34u);
        EXPECT_EQ(status.total, 34u);  // the one outside the frame counts none
        ASSERT_EQ(status.outcomes.size(), 3u);
        EXPECT_TRUE(status.outcome.ran);
        EXPECT_EQ(status.outcome.read, 30u);
        EXPECT_FALSE(status.outcomes[1].ran);
        EXPECT_EQ(status.outcomes[1].problem, TraceOutcome::RegionOutside);
        EXPECT_EQ(status.outcomes[2].read, 4u);
        std::vector<TracePoint> points[3];
        for (size_t k = 0; k < 3; ++k) trace.CopyPoints(k, 0, points[k]);
        EXPECT_EQ(TraceCsv(points[0]), TraceCsv(Direct(first, ra)));
        EXPECT_TRUE(points[1].empty());
        EXPECT_EQ(TraceCsv(points[2]), TraceCsv(Direct(second, rb)));
        // Guards the index below, where [2][2] is the third listed frame, number 8. It is checked
        // against the samples too, as two runs of the engine could agree and both be wrong.
        ASSERT_EQ(points[2].size(), 4u);
        testsupport::ExpectStats(points[2][2].stats, testsupport::TwoPass(b.samples[8], 20, {0, 0, 20, 10}));
        // The first trace's points, as for a single one.
        std::vector<TracePoint> again;
        EXPECT_EQ(trace.CopyPoints(0, again), 30u);
        EXPECT_EQ(trace.CopyPoints(3, 0, again), 0u);  // no such trace
    });
}

// A cancel while the first trace runs stops it, and the traces after it
// read nothing.
TEST_F(TraceSourcesTest, ACancelStopsTheTracesStillToCome) {
    ChecksWithin(kBound, [&] {
        // 400 frames leave plenty to read when the cancel arrives, so stopping early can be told
        // from finishing.
        const RandomMovie a(64, 64, 12, "", 400), b(8, 8, 8, "", 10);
        const SharedMovie first = Open("a.qmv", a.bytes), second = Open("b.qmv", b.bytes);
        TraceRequest request;
        request.region = {0, 0, 8, 8};
        BackgroundTrace trace;
        Changes changes;
        auto told = changes.Callback();
        // Cancelled when the first frame has come in, on the trace's thread.
        ASSERT_TRUE(trace.Start({{first, request}, {second, request}}, [&] {
            trace.Cancel();
            told();
        }));
        ASSERT_TRUE(changes.WaitUntil([&] { return trace.GetStatus().finished; }));
        const BackgroundTrace::Status status = trace.GetStatus();
        ASSERT_EQ(status.outcomes.size(), 2u);
        EXPECT_TRUE(status.outcomes[0].cancelled);
        // How many frames get through before the cancel takes hold depends on timing, so there is
        // just an upper limit.
        EXPECT_LT(status.outcomes[0].read, 400u);
        EXPECT_TRUE(status.outcomes[1].cancelled);
        EXPECT_EQ(status.outcomes[1].read, 0u);
        // Both movies' frames, 400 and 10, stay in the total although the second trace read none.
        EXPECT_EQ(status.total, 410u);
        EXPECT_EQ(status.done, status.outcomes[0].read);
        std::vector<TracePoint> points;
        EXPECT_EQ(trace.CopyPoints(1, 0, points), 0u);
    });
}

}  // namespace
