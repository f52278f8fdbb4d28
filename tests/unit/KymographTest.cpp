// Kymographs: with width 1 each row is the line profile of its frame; wider
// lines average the samples across the line, leaving out those outside the
// frame; bad requests refused; unreadable frames left out and listed; the
// CSV text.
#include <cstring>

#include "AnalysisSupport.h"
#include "BoundedRun.h"
#include "TestSupport.h"
#include "analysis/AnalysisText.h"
#include "analysis/Kymograph.h"
#include "shell/Startup.h"

namespace {

using testsupport::ChecksWithin;

// One limit shared by the tests below; each hands it to ChecksWithin together with a lambda
// holding the whole test body.
constexpr double kBound = 60;  // seconds a test may take

// Fixture whose tests build a movie as bytes, write it to disk and open it by the same call that
// opens a chosen file, so the kymograph reads real records rather than samples in memory.
class KymographTest : public testsupport::MovieTest {
protected:
    // The file name is fixed, so a second call in one test would write over the first movie's
    // file; each test here opens just one. A failed open is only recorded here, because an ASSERT
    // cannot be used in a function that returns a value. Callers therefore assert the returned
    // movie before using it.
    SharedMovie Open(const qmvwriter::Bytes& bytes) {
        const std::string path = Write("movie.qmv", bytes);
        SharedMovie movie;
        EXPECT_EQ(OpenChosenMovie(path.c_str(), ViewerSettings, movie), 1);
        return movie;
    }
};

// A 12-bit raw movie of `frames`, frame i at i ms.
qmvwriter::Bytes RawMovie(uint16_t width, uint16_t height, const std::vector<std::vector<uint16_t>>& frames) {
    // Each inner vector holds one frame's samples row by row, width * height of them. Times are
    // stored in seconds, so frame 1 gets 0.001, the time the CSV test expects.
    std::vector<qmvwriter::Frame> records;
    for (size_t i = 0; i < frames.size(); ++i)
        records.push_back({static_cast<double>(i) / 1000.0, qmvwriter::RawPayload(frames[i], 12)});
    return qmvwriter::BuildMovie(qmvwriter::MakeHeader(width, height, 12), records);
}

// The view points into the vector's own storage, so the vector must outlive it and must not be
// resized meanwhile. A row takes width * 2 bytes, as every 12-bit sample fills a uint16_t.
RawView ViewOf(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height) {
    return {reinterpret_cast<const uint8_t*>(samples.data()), width, height, uint64_t{width} * 2, 12};
}

// The expected rows come from SampleLine run on the samples the movie was built from, so reading
// the file and sampling the line are checked together. The width is not set, so the test relies on
// the request's default being 1.
TEST_F(KymographTest, WidthOneRowsAreTheProfilesOfTheirFrames) {
    // An ASSERT that fails inside the lambda returns from the lambda only, which is enough here
    // because nothing follows it in the test.
    ChecksWithin(kBound, [&] {
        testsupport::RandomMovie random(20, 15, 12, "", 7);
        const SharedMovie movie = Open(random.bytes);
        ASSERT_TRUE(movie);
        // In a 20 x 15 frame these are a level line, a slanted one, one drawn backwards, one
        // leaving at both sides, one leaving at top and bottom, and a single point.
        const PixelLine lines[] = {{2, 3, 17, 3},  {1, 1, 14, 12},  {17, 10, 2, 4},
                                   {-5, 7, 30, 9}, {19, -3, 0, 20}, {5, 5, 5, 5}};
        struct Frames {
            uint32_t first, last, step;
        };
        for (const PixelLine& line : lines) {
            // All seven frames, then a step that does not land on the last frame (1, 3, 5 of 1 to
            // 6), then a single frame.
            for (const Frames& f : {Frames{0, 6, 1}, Frames{1, 6, 2}, Frames{4, 4, 1}}) {
                SCOPED_TRACE(testing::Message() << line.x0 << "," << line.y0 << "," << line.x1 << "," << line.y1
                                                << " frames " << f.first << ":" << f.last << ":" << f.step);
                KymographRequest request;
                request.line = line;
                request.first = f.first;
                request.last = f.last;
                request.step = f.step;
                // The checks below find each row by its index, so with two jobs the rows must
                // still come out in frame order.
                request.jobs = 2;
                const KymographResult got = RunKymograph(*movie, request, CancelToken{});
                ASSERT_TRUE(got.ran) << got.problem;
                EXPECT_TRUE(got.unreadable.empty());
                std::vector<uint32_t> frames;
                // The last frame is included when the step reaches it. The step must not be 0, or
                // this loop would never end.
                for (uint32_t k = f.first; k <= f.last; k += f.step) frames.push_back(k);
                ASSERT_EQ(got.frames, frames);
                ASSERT_EQ(got.times.size(), frames.size());
                for (size_t row = 0; row < frames.size(); ++row) {
                    EXPECT_EQ(got.times[row], movie->Time(frames[row]));
                    const std::vector<ProfileSample> profile =
                        SampleLine(ViewOf(random.samples[frames[row]], 20, 15), line);
                    ASSERT_FALSE(profile.empty());
                    // There is one list of positions for all rows, so it is compared again with
                    // each frame's profile. These sizes are asserted because the loop below
                    // indexes by them.
                    ASSERT_EQ(got.positions.size(), profile.size());
                    ASSERT_EQ(got.values.size(), frames.size() * profile.size());
                    for (size_t c = 0; c < profile.size(); ++c) {
                        EXPECT_EQ(got.positions[c], profile[c].position);
                        // Values lie row after row: with 16 points to a line, point 2 of the
                        // second row is value 1 * 16 + 2 = 18.
                        EXPECT_EQ(got.values[row * profile.size() + c], profile[c].value) << "row " << row << " col " << c;
                    }
                }
            }
        }
    });
}

TEST_F(KymographTest, AWideLineAveragesAcrossItLeavingOutPointsOutsideTheFrame) {
    ChecksWithin(kBound, [&] {
        // Sample 100 y + x: the mean across a line tells which rows or
        // columns went into it.
        std::vector<uint16_t> ramp;
        for (uint16_t y = 0; y < 9; ++y)
            for (uint16_t x = 0; x < 9; ++x) ramp.push_back(static_cast<uint16_t>(100 * y + x));
        // Both frames are the same ramp, so the two rows of a result must be equal.
        const SharedMovie movie = Open(RawMovie(9, 9, {ramp, ramp}));
        ASSERT_TRUE(movie);
        struct Case {
            PixelLine line;
            uint32_t width;
            std::vector<double> want;
        };
        // Points outside the frame leave the mean rather than count as 0. For the line along row 0
        // at x = 1, rows 0 and 1 give (1 + 101) / 2 = 51; a zero for row -1 would have made it 34.
        const Case cases[] = {
            {{1, 4, 7, 4}, 3, {401, 402, 403, 404, 405, 406, 407}},  // rows 3, 4, 5
            {{7, 4, 1, 4}, 3, {407, 406, 405, 404, 403, 402, 401}},  // reversed: the same rows
            {{1, 4, 3, 4}, 5, {401, 402, 403}},                      // rows 2 to 6
            {{1, 0, 3, 0}, 3, {51, 52, 53}},                         // row -1 left out
            {{0, 2, 0, 4}, 5, {201, 301, 401}},                      // columns -2, -1 left out
            {{8, 8, 8, 6}, 51, {804, 704, 604}},                     // columns 0 to 8 of 9
            {{2, 2, 4, 4}, 1, {202, 303, 404}},                      // the profile itself
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.line.x0 << "," << c.line.y0 << "," << c.line.x1 << ","
                                            << c.line.y1 << " width " << c.width);
            KymographRequest request;
            request.line = c.line;
            request.width = c.width;
            request.last = 1;
            const KymographResult got = RunKymograph(*movie, request, CancelToken{});
            ASSERT_TRUE(got.ran) << got.problem;
            ASSERT_EQ(got.values.size(), 2 * c.want.size());
            for (size_t row = 0; row < 2; ++row)
                for (size_t i = 0; i < c.want.size(); ++i)
                    EXPECT_DOUBLE_EQ(got.values[row * c.want.size() + i], c.want[i]) << "row " << row << " col " << i;
        }
        // Across a diagonal: the points one pixel off either side, square
        // to the line, are the pixels beside the diagonal's.
        KymographRequest request;
        // At k = 2 the three pixels are (1, 3), (2, 2) and (3, 1), with samples 301, 202 and 103,
        // whose mean is 202 = 101 * 2.
        request.line = {2, 2, 6, 6};
        request.width = 3;
        request.last = 0;
        const KymographResult got = RunKymograph(*movie, request, CancelToken{});
        ASSERT_TRUE(got.ran) << got.problem;
        ASSERT_EQ(got.values.size(), 5u);
        // Point (k, k): offsets (k - 0.71, k + 0.71) and (k + 0.71, k - 0.71)
        // round to (k - 1, k + 1) and (k + 1, k - 1): the mean is 101 k.
        for (uint32_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(got.values[i], 101.0 * (i + 2)) << i;
    });
}

// The check on its own and the run must give the same text, and a refused run must hold neither
// values nor frames.
TEST_F(KymographTest, BadRequestsAreRefusedBeforeAnythingIsRead) {
    ChecksWithin(kBound, [&] {
        testsupport::RandomMovie random(10, 8, 12, "", 4);
        const SharedMovie movie = Open(random.bytes);
        ASSERT_TRUE(movie);
        struct Case {
            PixelLine line;
            uint32_t width, first, last, step;
            std::string want;
        };
        // RunKymograph is given no name, so the path is passed to the check as the name to make
        // both texts comparable.
        const std::string name = movie->Path;
        // Each case breaks one rule and keeps the others. The second line starts at x = 10, one
        // past the last column of a 10 pixel wide frame, and the missing frame 4 is one past the
        // last of four.
        const Case cases[] = {
            {{-5, -1, 20, -1}, 1, 0, 3, 1, LineOutsideText({-5, -1, 20, -1}, 10, 8)},
            {{10, 0, 30, 7}, 1, 0, 3, 1, LineOutsideText({10, 0, 30, 7}, 10, 8)},
            {{0, 0, 5, 5}, 2, 0, 3, 1, "the width must be an odd number of pixels from 1 to 51, not 2"},
            {{0, 0, 5, 5}, 0, 0, 3, 1, "the width must be an odd number of pixels from 1 to 51, not 0"},
            {{0, 0, 5, 5}, 53, 0, 3, 1, "the width must be an odd number of pixels from 1 to 51, not 53"},
            {{0, 0, 5, 5}, 1, 0, 4, 1, "'" + name + "' has frames 0 to 3; there is no frame 4"},
            {{0, 0, 5, 5}, 1, 2, 1, 1, "the frames 2:1 are reversed: the first must not come after the last"},
            {{0, 0, 5, 5}, 1, 0, 3, 0, "the step of the frames must be 1 or more"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.want);
            KymographRequest request{c.line, c.width, c.first, c.last, c.step, 1};
            EXPECT_EQ(KymographRequestProblem(*movie, request, name), c.want);
            const KymographResult got = RunKymograph(*movie, request, CancelToken{});
            EXPECT_FALSE(got.ran);
            EXPECT_EQ(got.problem, c.want);
            EXPECT_TRUE(got.values.empty());
            EXPECT_TRUE(got.frames.empty());
        }
        // The text function also takes a negative width, which the unsigned width in the cases
        // above cannot hold.
        EXPECT_EQ(KymographWidthText(-3), "the width must be an odd number of pixels from 1 to 51, not -3");
    });
}

TEST_F(KymographTest, AnUnreadableFrameIsLeftOutAndListedNeverTakenAsZeros) {
    ChecksWithin(kBound, [&] {
        testsupport::RandomMovie random(6, 5, 12, "", 6);
        // Frame 3's record one byte short.
        const uint64_t record = qmvwriter::RecordOffset(random.bytes, 3);
        uint32_t size;
        // The record starts with its size in 4 bytes, copied with memcpy because the offset need
        // not be aligned.
        std::memcpy(&size, random.bytes.data() + record, 4);
        size -= 1;
        std::memcpy(random.bytes.data() + record, &size, 4);
        // The size is already lowered, so this offset is that of the record's last byte. Removing
        // it along with the change of size keeps the next record starting where this one ends, and
        // frames 4 and 5 stay readable.
        random.bytes.erase(random.bytes.begin() + static_cast<ptrdiff_t>(record + size));
        const SharedMovie movie = Open(random.bytes);
        ASSERT_TRUE(movie);
        std::vector<uint8_t> raw(movie->FrameBytes);
        std::unique_ptr<uint8_t[]> payload;
        uint32_t payloadSize = 0;
        FrameFault fault;
        // Reading the frame directly yields the fault whose reason the kymograph must repeat, so
        // its wording is not fixed here.
        ASSERT_FALSE(ReadQmvFrame(*movie, 3, raw.data(), payload, payloadSize, &fault));
        KymographRequest request;
        request.line = {0, 1, 5, 3};
        request.width = 3;
        request.last = 5;
        const KymographResult got = RunKymograph(*movie, request, CancelToken{});
        ASSERT_TRUE(got.ran) << got.problem;
        // The total counts the frames asked for, including the one that could not be read.
        EXPECT_EQ(got.total, 6u);
        EXPECT_EQ(got.frames, (std::vector<uint32_t>{0, 1, 2, 4, 5}));
        ASSERT_EQ(got.unreadable.size(), 1u);
        EXPECT_EQ(got.unreadable[0].frame, 3u);
        EXPECT_EQ(got.unreadable[0].kind, FrameFaultKind::ShortRecord);
        EXPECT_EQ(got.unreadable[0].reason, fault.Reason());
        // Five rows and no blank sixth: a row's index is its place in the frames list, not its
        // frame number.
        EXPECT_EQ(got.values.size(), 5 * got.positions.size());
        // The rows that were read are those frames' rows, in order.
        request.width = 3;
        for (uint32_t frame : {0u, 1u, 2u, 4u, 5u}) {
            KymographRequest one = request;
            one.first = one.last = frame;
            const KymographResult alone = RunKymograph(*movie, one, CancelToken{});
            ASSERT_TRUE(alone.ran) << alone.problem;
            // Frame 3 has no row, so the later ones move up by one: frame 4 is row 3 and frame 5
            // is row 4.
            const size_t row = frame < 3 ? frame : frame - 1;
            const std::vector<double> part(got.values.begin() + static_cast<ptrdiff_t>(row * got.positions.size()),
                                           got.values.begin() + static_cast<ptrdiff_t>((row + 1) * got.positions.size()));
            EXPECT_EQ(part, alone.values) << frame;
        }
        // Only that frame: nothing to show.
        request.first = request.last = 3;
        // One unreadable frame among others still gives a result, but with no readable frame at
        // all the run counts as not done and says why.
        const KymographResult none = RunKymograph(*movie, request, CancelToken{});
        EXPECT_FALSE(none.ran);
        EXPECT_EQ(none.problem, "none of the 1 frames could be read");
    });
}

TEST_F(KymographTest, TheCsvHasALinePerValueRowByRow) {
    ChecksWithin(kBound, [&] {
        // The second frame ends in 4095, the largest 12-bit sample, which must reach the text
        // unchanged.
        const SharedMovie movie = Open(RawMovie(3, 2, {{7, 8, 9, 10, 11, 12}, {70, 80, 90, 100, 110, 4095}}));
        ASSERT_TRUE(movie);
        KymographRequest request;
        request.line = {0, 0, 2, 1};
        request.last = 1;
        const KymographResult got = RunKymograph(*movie, request, CancelToken{});
        ASSERT_TRUE(got.ran) << got.problem;
        // Points (0, 0), (1, 1) (halves rounded up), (2, 1); positions
        // i * sqrt(5) / 2.
        const std::string p1 = NumberText(std::sqrt(5.0) / 2), p2 = NumberText(std::sqrt(5.0));
        // The middle point (1, 0.5) rounds to (1, 1), which is 11 in the first frame; rounding
        // down would have given 8.
        EXPECT_EQ(KymographCsv(got), "frame,time_s,position,value\n"
                                     "0,0,0,7\n"
                                     "0,0," + p1 + ",11\n"
                                     "0,0," + p2 + ",12\n"
                                     "1,0.001,0,70\n"
                                     "1,0.001," + p1 + ",110\n"
                                     "1,0.001," + p2 + ",4095\n");
        // The fields are line, width, first, last, step and jobs; the number of jobs does not
        // appear in the description.
        EXPECT_EQ(KymographDescription({{0, 0, 2, 1}, 3, 5, 99, 2, 0}),
                  "qmvtool kymograph: line 0,0,2,1 width 3 of frames 5-99 every 2nd");
    });
}

}  // namespace
