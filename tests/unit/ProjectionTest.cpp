// Projections: each statistic of each pixel over a frame range, equal to
// the values worked out here the plain way (exact sums in long double, a
// sorted column for the median) from the samples that went into the movie;
// the background subtracted; unreadable frames left out and listed; bad
// requests refused before anything is read; the float TIFF read back.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AnalysisSupport.h"
#include "BoundedRun.h"
#include "TestSupport.h"
#include "analysis/Projection.h"
#include "output/FloatTiff.h"
#include "shell/Startup.h"

namespace {

using testsupport::ChecksWithin;
using Frames = std::vector<std::vector<uint16_t>>;

constexpr double kBound = 60;  // seconds a test may take
// The order has no meaning. A statistic added here also needs a case in Reference, which otherwise
// falls through to its final 0.
constexpr ProjectionStat kStats[] = {ProjectionStat::Max, ProjectionStat::Min, ProjectionStat::Mean,
                                     ProjectionStat::Std, ProjectionStat::Median};

// The statistic of one pixel's values, the plain way.
double Reference(ProjectionStat stat, std::vector<long double> v) {
    // `v` must hold at least one value: the division and the extremes below have no meaning on an
    // empty column. It is taken by value because the median sorts it, leaving the caller's column
    // in frame order.
    const size_t n = v.size();
    long double sum = 0;
    for (long double x : v) sum += x;
    // Whole samples add up here without rounding: even 3000 samples of 65535 make just 196605000.
    // Rounding starts with this division.
    const long double mean = sum / n;
    switch (stat) {
        case ProjectionStat::Max:
            return static_cast<double>(*std::max_element(v.begin(), v.end()));
        case ProjectionStat::Min:
            return static_cast<double>(*std::min_element(v.begin(), v.end()));
        case ProjectionStat::Mean:
            return static_cast<double>(mean);
        case ProjectionStat::Std: {
            // A single value has no sample deviation, as n - 1 is 0. The cases "one frame" and "a
            // step beyond the range" both end here and expect NaN from the projection too.
            if (n < 2) return std::numeric_limits<double>::quiet_NaN();
            long double squares = 0;
            for (long double x : v) squares += (x - mean) * (x - mean);
            // The sample deviation, divided by n - 1 and not n: for 1 and 3 the mean is 2, the
            // squares add up to 2 and the result is sqrt(2 / 1), about 1.414.
            return static_cast<double>(std::sqrt(squares / (n - 1)));
        }
        case ProjectionStat::Median:
            std::sort(v.begin(), v.end());
            // An even count averages the two middle values. Pixel 0 of Ramp over frames 2 to 5 is
            // 200, 300, 400, 500, so v[1] and v[2] give 350.
            return static_cast<double>(n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
    }
    return 0;
}

// The reference of every pixel over the frames `used` of `frames`, less
// `background` (per pixel) when it is given.
std::vector<double> ReferenceImage(ProjectionStat stat, const Frames& frames, const std::vector<uint32_t>& used,
                                   const std::vector<long double>& background = {}) {
    // The first frame sets the number of pixels, so `frames` must not be empty and the frames in
    // `used` must be at least as long as it.
    std::vector<double> out(frames[0].size());
    for (size_t p = 0; p < out.size(); ++p) {
        std::vector<long double> column;
        // The subtraction comes before the statistic and is done in long double, so a sample below
        // its background gives a negative value instead of wrapping round as an unsigned one
        // would.
        for (uint32_t f : used) column.push_back(frames[f][p] - (background.empty() ? 0.0L : background[p]));
        out[p] = Reference(stat, column);
    }
    return out;
}

void ExpectImage(const std::vector<double>& got, const std::vector<double>& want) {
    // A failed ASSERT leaves this helper but not the test that called it. It keeps the loop below
    // from indexing past the shorter of the two images.
    ASSERT_EQ(got.size(), want.size());
    for (size_t p = 0; p < got.size(); ++p) {
        // NaN is unequal to everything, itself included, so EXPECT_NEAR could never accept an
        // expected NaN.
        if (std::isnan(want[p])) {
            EXPECT_TRUE(std::isnan(got[p])) << "pixel " << p << ": " << got[p];
        } else {
            // The tolerance grows with the value but never falls to zero: about 6.6e-8 for an
            // expected 65535, and 1e-12 for an expected 0.
            EXPECT_NEAR(got[p], want[p], 1e-12 * (1 + std::fabs(want[p]))) << "pixel " << p;
        }
    }
}

// Frame i is stamped i milliseconds. Each frame must hold width * height samples that fit in
// `depth` bits, as the same depth goes into the payload and the header.
qmvwriter::Bytes RawMovie(uint16_t width, uint16_t height, uint16_t depth, const Frames& frames) {
    std::vector<qmvwriter::Frame> records;
    for (size_t i = 0; i < frames.size(); ++i)
        records.push_back({static_cast<double>(i) / 1000.0, qmvwriter::RawPayload(frames[i], depth)});
    return qmvwriter::BuildMovie(qmvwriter::MakeHeader(width, height, depth), records);
}

// Builds on the movie fixture with a way to get from the bytes of a movie to the opened movie that
// RunProjection takes. The tests keep the samples they wrote, so the expected values never pass
// through the reader under test.
class ProjectionTest : public testsupport::MovieTest {
protected:
    // ASSERT can't be used in a function that returns a value, so a failed open is recorded and
    // `movie` is handed back as it stands. Every call writes to the same name, so a test should be
    // done with one movie before it opens the next.
    SharedMovie Open(const qmvwriter::Bytes& bytes) {
        const std::string path = Write("movie.qmv", bytes);
        SharedMovie movie;
        EXPECT_EQ(OpenChosenMovie(path.c_str(), ViewerSettings, movie), 1);
        return movie;
    }
};

// The range runs from `first` to `last`, both included, and `step` must not be 0, since the test's
// own loop over the frames advances by it. The samples must fit in `depth` bits: at most 4095 for
// 12.
struct Case {
    const char* name;
    uint16_t depth;
    Frames frames;  // 3 x 2 pixels each
    uint32_t first, last, step;
};

Frames Constant(int count, uint16_t value) {
    return Frames(static_cast<size_t>(count), std::vector<uint16_t>(6, value));
}
// One outlier among six frames tells the statistics apart: pixel 0 has five 3s and a 4095, so its
// median stays 3 while its mean is 685 and its maximum 4095.
Frames OneBright() {
    Frames f = Constant(6, 3);
    f[2] = {4095, 4000, 4095, 17, 4095, 4095};
    return f;
}
// The pixels move differently over the eight frames: two rise by 100, one falls from 700 to 0, one
// holds squares, one cycles through 0, 1, 2 and the last climbs by 9 from 5. A mix-up of pixels or
// frames therefore shows.
Frames Ramp() {
    Frames f;
    for (uint16_t i = 0; i < 8; ++i)
        f.push_back({static_cast<uint16_t>(i * 100), static_cast<uint16_t>(i * 100 + 1), static_cast<uint16_t>(700 - i * 100),
                     static_cast<uint16_t>(i * i), static_cast<uint16_t>(i % 3), static_cast<uint16_t>(9 * i + 5)});
    return f;
}
// Pixel 0 alternates between 0 and 65535. Over all five frames its median is 0; over frames 1 to 4
// it is 32767.5, which an integer result or a 16-bit sum of the two middle values would get wrong.
Frames Extremes() {
    Frames f;
    for (int i = 0; i < 5; ++i)
        f.push_back({static_cast<uint16_t>(i % 2 ? 65535 : 0), 65535, 0, static_cast<uint16_t>(i < 2 ? 65535 : 0),
                     65534, static_cast<uint16_t>(i == 4 ? 0 : 65535)});
    return f;
}

TEST_F(ProjectionTest, EveryStatisticMatchesThePlainReference) {
    // Odd and even numbers of frames both appear because the median takes one middle value or
    // averages two. Ranges that start after frame 0 catch a mistake between a frame's number and
    // its place in the range.
    const Case cases[] = {
        {"constant frames", 12, Constant(5, 7), 0, 4, 1},
        {"one bright frame (even count)", 12, OneBright(), 0, 5, 1},
        {"a ramp, every frame", 12, Ramp(), 0, 7, 1},
        {"a ramp, every 3rd from 1", 12, Ramp(), 1, 7, 3},
        {"a ramp, four frames (even median)", 12, Ramp(), 2, 5, 1},
        {"the 16-bit extremes", 16, Extremes(), 0, 4, 1},
        {"the 16-bit extremes, even count", 16, Extremes(), 1, 4, 1},
        {"one frame", 12, Ramp(), 3, 3, 1},
        {"a step beyond the range", 12, Ramp(), 2, 6, 10},
        {"8-bit samples", 8, Constant(3, 255), 0, 2, 1},
    };
    ChecksWithin(kBound, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const SharedMovie movie = Open(RawMovie(3, 2, c.depth, c.frames));
            ASSERT_TRUE(movie);
            std::vector<uint32_t> used;
            // The frames the request should select: 1 to 7 by 3 gives 1, 4, 7, while 2 to 6 by 10
            // gives 2 alone.
            for (uint32_t f = c.first; f <= c.last; f += c.step) used.push_back(f);
            for (ProjectionStat stat : kStats) {
                // The values and the progress must not depend on how the work is shared out, so
                // each statistic runs on one job and on three.
                for (unsigned jobs : {1u, 3u}) {
                    SCOPED_TRACE(std::string(ProjectionStatName(stat)) + " on " + std::to_string(jobs) + " jobs");
                    ProjectionRequest request;
                    request.stat = stat;
                    request.first = c.first;
                    request.last = c.last;
                    request.step = c.step;
                    request.jobs = jobs;
                    uint64_t calls = 0;
                    const ProjectionResult got =
                        RunProjection(*movie, request, CancelToken{}, [&](uint64_t done, uint64_t total) {
                            // Progress must count 1, 2, 3 and so on with no gap or repeat, on
                            // three jobs as well. `calls` is a plain integer, so the test relies
                            // on the callback not being run by two threads at once.
                            EXPECT_EQ(done, ++calls);
                            EXPECT_EQ(total, used.size());
                        });
                    ASSERT_TRUE(got.ran) << got.problem;
                    EXPECT_EQ(got.width, 3u);
                    EXPECT_EQ(got.height, 2u);
                    EXPECT_EQ(got.total, used.size());
                    EXPECT_EQ(got.used, used.size());
                    EXPECT_TRUE(got.unreadable.empty());
                    EXPECT_EQ(calls, used.size());
                    ExpectImage(got.values, ReferenceImage(stat, c.frames, used));
                }
            }
        }
    });
}

TEST_F(ProjectionTest, TheMeanAndDeviationKeepTheirDigitsOverManyFrames) {
    // 3000 frames near the top of the 16-bit range, spread by a few counts:
    // a sum of squares in double would lose the deviation's digits.
    ChecksWithin(kBound, [&] {
        Frames frames;
        // Pixel 0 cycles through 65530 to 65534, pixel 1 alternates between the top two values,
        // pixel 2 stays at 65535, pixel 3 drops to 0 every seventh frame, pixel 4 counts from 0 to
        // 2999 and pixel 5 stays at 1.
        for (int i = 0; i < 3000; ++i)
            frames.push_back({static_cast<uint16_t>(65530 + i % 5), static_cast<uint16_t>(65535 - (i % 2)), 65535,
                              static_cast<uint16_t>(i % 7 == 0 ? 0 : 65535), static_cast<uint16_t>(i % 65536), 1});
        const SharedMovie movie = Open(RawMovie(3, 2, 16, frames));
        std::vector<uint32_t> used(frames.size());
        for (uint32_t i = 0; i < used.size(); ++i) used[i] = i;
        for (ProjectionStat stat : {ProjectionStat::Mean, ProjectionStat::Std}) {
            ProjectionRequest request;
            request.stat = stat;
            // The first frame and the step keep their defaults, 0 and 1, so the request covers the
            // same 3000 frames as `used`.
            request.last = 2999;
            const ProjectionResult got = RunProjection(*movie, request, CancelToken{});
            ASSERT_TRUE(got.ran) << got.problem;
            ExpectImage(got.values, ReferenceImage(stat, frames, used));
            if (stat == ProjectionStat::Std) {
                // Pixel 2 never changes, so its deviation must be exactly zero; ExpectImage alone
                // would let a residue of up to 1e-12 pass.
                EXPECT_EQ(got.values[2], 0.0);
            }
        }
    });
}

TEST_F(ProjectionTest, TheBackgroundIsSubtractedFromEveryFrameFirst) {
    ChecksWithin(kBound, [&] {
        testsupport::RandomMovie random(5, 4, 12, "", 9);
        const SharedMovie movie = Open(random.bytes);
        // The background: the mean of frames 6 to 8, exact.
        std::vector<long double> background(20, 0);
        for (uint32_t f = 6; f <= 8; ++f)
            for (size_t p = 0; p < 20; ++p) background[p] += random.samples[f][p];
        for (long double& b : background) b /= 3;
        // Frames 0 to 5 by 2. The range's end, 5, is not itself reached.
        const std::vector<uint32_t> used = {0, 2, 4};
        for (ProjectionStat stat : kStats) {
            SCOPED_TRACE(ProjectionStatName(stat));
            ProjectionRequest request;
            request.stat = stat;
            request.first = 0;
            request.last = 5;
            request.step = 2;
            request.background = true;
            request.backgroundFirst = 6;
            request.backgroundLast = 8;
            // These keep what the latest progress call said, which after the run is the final
            // count.
            uint64_t last = 0, total = 0;
            const ProjectionResult got = RunProjection(*movie, request, CancelToken{}, [&](uint64_t d, uint64_t t) {
                last = d;
                total = t;
            });
            ASSERT_TRUE(got.ran) << got.problem;
            EXPECT_EQ(got.backgroundUsed, 3u);
            EXPECT_EQ(last, 6u);  // the background's frames and the range's
            EXPECT_EQ(total, 6u);
            // Taking a fixed value per pixel from every frame moves the maximum, minimum, mean and
            // median by that value and leaves the deviation as it was.
            ExpectImage(got.values, ReferenceImage(stat, random.samples, used, background));
        }
    });
}

TEST_F(ProjectionTest, AnUnreadableFrameIsLeftOutAndListedNeverTakenAsZeros) {
    ChecksWithin(kBound, [&] {
        testsupport::RandomMovie random(4, 3, 12, "", 6);
        // Frame 3's record one byte short.
        const uint64_t record = qmvwriter::RecordOffset(random.bytes, 3);
        uint32_t size;
        // A record begins with its own size in four bytes, which is lowered to match the byte
        // removed below. Changing just one of the two would put the following records out of step
        // with the sizes that lead to them.
        std::memcpy(&size, random.bytes.data() + record, 4);
        size -= 1;
        std::memcpy(random.bytes.data() + record, &size, 4);
        // `size` has already dropped by one, so record + size is the place of the record's old
        // last byte. Frames 4 and 5 move up by one byte and are still found, as the frame count
        // below confirms.
        random.bytes.erase(random.bytes.begin() + static_cast<ptrdiff_t>(record + size));
        const SharedMovie movie = Open(random.bytes);
        ASSERT_EQ(movie->FrameCount(), 6u);
        // What the viewer says of that frame.
        std::vector<uint8_t> raw(movie->FrameBytes);
        std::unique_ptr<uint8_t[]> payload;
        uint32_t payloadSize = 0;
        FrameFault fault;
        // Reading the frame directly gives the wording that the projection has to repeat in its
        // list.
        ASSERT_FALSE(ReadQmvFrame(*movie, 3, raw.data(), payload, payloadSize, &fault));
        const std::string reason = fault.Reason();
        // Without this, two empty reasons would compare equal below and prove nothing.
        ASSERT_FALSE(reason.empty());
        for (ProjectionStat stat : kStats) {
            SCOPED_TRACE(ProjectionStatName(stat));
            ProjectionRequest request;
            request.stat = stat;
            request.last = 5;
            const ProjectionResult got = RunProjection(*movie, request, CancelToken{});
            ASSERT_TRUE(got.ran) << got.problem;
            EXPECT_EQ(got.total, 6u);
            // `total` still counts the frames asked for, while `used` counts those that went into
            // the values.
            EXPECT_EQ(got.used, 5u);
            ASSERT_EQ(got.unreadable.size(), 1u);
            EXPECT_EQ(got.unreadable[0].frame, 3u);
            EXPECT_EQ(got.unreadable[0].kind, FrameFaultKind::ShortRecord);
            EXPECT_EQ(got.unreadable[0].reason, reason);
            // The expected deviation divides by 4, for five frames. Had frame 3 counted as zeros,
            // the minimum would be 0 at every pixel.
            ExpectImage(got.values, ReferenceImage(stat, random.samples, {0, 1, 2, 4, 5}));
        }
        // A background of that frame alone cannot be computed.
        ProjectionRequest request;
        request.last = 5;
        request.background = true;
        // Frame 3 is the whole background here, so nothing is left to average. The projection is
        // refused outright, although five frames of its own range can be read.
        request.backgroundFirst = request.backgroundLast = 3;
        const ProjectionResult got = RunProjection(*movie, request, CancelToken{});
        EXPECT_FALSE(got.ran);
        EXPECT_EQ(got.problem, "the background can't be computed: none of its 1 frames could be read");
        EXPECT_TRUE(got.values.empty());
        EXPECT_EQ(UnreadableFramesText(3), "3 frames could not be read");
        EXPECT_EQ(UnreadableFramesText(1), "1 frame could not be read");
    });
}

TEST_F(ProjectionTest, BadRequestsAreRefusedBeforeAnythingIsRead) {
    const SharedMovie movie = Open(RawMovie(3, 2, 12, Ramp()));  // frames 0 to 7
    const std::string name = movie->Path;
    struct Bad {
        ProjectionRequest request;
        std::string problem;
    };
    const auto request = [](uint32_t first, uint32_t last, uint32_t step = 1) {
        ProjectionRequest r;
        r.first = first;
        r.last = last;
        r.step = step;
        return r;
    };
    // The main range is valid here, so a refusal can come from the background range alone.
    const auto withBackground = [&](uint32_t first, uint32_t last) {
        ProjectionRequest r = request(0, 7);
        r.background = true;
        r.backgroundFirst = first;
        r.backgroundLast = last;
        return r;
    };
    // The texts name the frame at fault: 0 to 8 goes wrong at its last frame, 9 to 12 already at
    // its first. The reversed ranges lie inside the movie, so their order is the sole reason to
    // refuse them.
    const Bad bad[] = {
        {request(5, 2), "the frames 5:2 are reversed: the first must not come after the last"},
        {request(0, 7, 0), "the step of the frames must be 1 or more"},
        {request(0, 8), "'" + name + "' has frames 0 to 7; there is no frame 8"},
        {request(9, 12), "'" + name + "' has frames 0 to 7; there is no frame 9"},
        {withBackground(4, 1), "the background frames 4:1 are reversed: the first must not come after the last"},
        {withBackground(6, 8), "'" + name + "' has frames 0 to 7; there is no frame 8"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.problem);
        const ProjectionResult got = RunProjection(*movie, b.request, CancelToken{});
        EXPECT_FALSE(got.ran);
        EXPECT_EQ(got.problem, b.problem);
        EXPECT_EQ(got.used, 0u);
        EXPECT_TRUE(got.values.empty());
    }
    EXPECT_EQ(ParseProjectionStat("median"), ProjectionStat::Median);
    EXPECT_EQ(ParseProjectionStat("std"), ProjectionStat::Std);
    // An unknown name gives an empty result, and the match is case-sensitive: "Max" is not "max".
    EXPECT_FALSE(ParseProjectionStat("average"));
    EXPECT_FALSE(ParseProjectionStat("Max"));
    EXPECT_EQ(UnknownStatText("average"), "unknown statistic 'average': use max, min, mean, std or median");
}

TEST_F(ProjectionTest, TheMedianRefusesMoreThanTwoGigabytesBeforeReading) {
    // A movie indexed by hand: no file behind it, so any read would fail.
    QmvMovie movie;
    movie.Path = Path("none.qmv");
    movie.MovieHeader = qmvwriter::MakeHeader(256, 256, 12);
    // A frame is 256 * 256 samples of 2 bytes, 131072 bytes, so 16384 frames make exactly 2 GB and
    // this count is one more.
    const uint32_t frames = 16385;  // one frame past 2 GB of 16-bit samples
    movie.MovieHeader.NumFrames = frames;
    // The index needs an entry per frame to agree with the header; zeros do, as the refusal must
    // come before any entry is used to read.
    movie.FrameIndex.Offsets.assign(frames, 0);
    movie.FrameIndex.Sizes.assign(frames, 0);
    movie.FrameIndex.Times.assign(frames, 0);
    ProjectionRequest request;
    request.stat = ProjectionStat::Median;
    request.last = frames - 1;
    const ProjectionResult got = RunProjection(movie, request, CancelToken{});
    EXPECT_FALSE(got.ran);
    // 16385 frames take 2048.125 MB, which the message rounds up to 2049, so it never quotes a
    // size equal to the limit it refuses for.
    EXPECT_EQ(got.problem,
              "the median of 16385 frames would hold 2049 MB of samples, more than the 2 GB it may hold: choose "
              "fewer frames (a shorter range or a step)");
    // One frame fewer fits; every other frame too.
    request.last = frames - 2;
    // Exactly 2 GB is still accepted. Just the check is called from here on, because a run that
    // passed it would go on to read the file that isn't there. "m" is the movie's name for the
    // messages.
    EXPECT_EQ(ProjectionRequestProblem(movie, request, "m"), "");
    request.last = frames - 1;
    request.step = 2;
    // What counts is the frames selected, not the length of the range: 0 to 16384 by 2 is 8193
    // frames, about 1 GB.
    EXPECT_EQ(ProjectionRequestProblem(movie, request, "m"), "");
    // The other statistics keep one frame and take any length.
    request.step = 1;
    request.stat = ProjectionStat::Std;
    EXPECT_EQ(ProjectionRequestProblem(movie, request, "m"), "");
}

TEST_F(ProjectionTest, ACancelledProjectionGivesNoValues) {
    const SharedMovie movie = Open(RawMovie(3, 2, 12, Ramp()));
    CancelToken cancel;
    // Cancelled before the run starts, so the outcome doesn't depend on timing.
    cancel.Cancel();
    ProjectionRequest request;
    request.last = 7;
    const ProjectionResult got = RunProjection(*movie, request, cancel);
    EXPECT_FALSE(got.ran);
    // `ran` is false for a refused request as well; this flag tells a cancelled run from one.
    EXPECT_TRUE(got.cancelled);
    EXPECT_TRUE(got.values.empty());
}

TEST_F(ProjectionTest, TheDescriptionNamesTheStatisticAndTheFrames) {
    ProjectionRequest r;
    r.last = 999;
    // Just `last` is set, so this also pins the defaults: the mean, from frame 0, with a step of
    // 1.
    EXPECT_EQ(ProjectionDescription(r), "qmvtool project: mean of frames 0-999 every 1st");
    r.stat = ProjectionStat::Median;
    r.first = 10;
    r.last = 20;
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21 and 102 go by their last
    // digit again.
    for (const auto& [step, words] : std::vector<std::pair<uint32_t, std::string>>{
             {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {102, "102nd"}}) {
        r.step = step;
        EXPECT_EQ(ProjectionDescription(r), "qmvtool project: median of frames 10-20 every " + words);
    }
    r.step = 1;
    r.background = true;
    r.backgroundFirst = 0;
    r.backgroundLast = 4;
    EXPECT_EQ(ProjectionDescription(r), "qmvtool project: median of frames 10-20 every 1st, minus the mean of frames 0-4");
}

// Reads a float TIFF back through libtiff.
struct ReadBack {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, format = 0, pages = 0;
    std::string description;
    std::vector<float> values;
};
ReadBack ReadFloatTiff(const std::string& path) {
    ReadBack r;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    // A file that won't open comes back as zeros and empty values, so the caller's checks fail on
    // the width and height and the size assertion stops it before it indexes a pixel.
    if (!tiff) return r;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &r.bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &r.format);
    const char* description = nullptr;
    // The text belongs to libtiff, so it is copied into the string before TIFFClose.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description) && description) r.description = description;
    r.values.resize(size_t{r.width} * r.height);
    for (uint32_t y = 0; y < r.height; ++y) TIFFReadScanline(tiff, r.values.data() + size_t{y} * r.width, y, 0);
    // The first page is already current after TIFFOpen, so the count starts at 1 and grows for
    // each further directory. This has to follow the reading of the rows, because
    // TIFFReadDirectory moves on to another page.
    do ++r.pages;
    while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return r;
}

TEST_F(ProjectionTest, AFloatTiffReadsBackAsWritten) {
    // Tall enough for several strips.
    const uint32_t width = 300, height = 250;
    std::vector<float> values(size_t{width} * height);
    // Steps of a quarter from -1000.5 up to 17749.25 are held exactly by a float, so the values
    // can be compared for equality. They include negative and fractional numbers, which an integer
    // format would spoil.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.25f - 1000.5f;
    values[7] = std::numeric_limits<float>::quiet_NaN();
    std::string error;
    const std::string path = Path("p.tif");
    ASSERT_TRUE(WriteFloatTiff(path, width, height, values, "qmvtool project: max of frames 0-9 every 1st", error))
        << error;
    ReadBack got = ReadFloatTiff(path);
    EXPECT_EQ(got.width, width);
    EXPECT_EQ(got.height, height);
    EXPECT_EQ(got.bits, 32);
    EXPECT_EQ(got.format, SAMPLEFORMAT_IEEEFP);
    EXPECT_EQ(got.pages, 1);
    EXPECT_EQ(got.description, "qmvtool project: max of frames 0-9 every 1st");
    ASSERT_EQ(got.values.size(), values.size());
    EXPECT_TRUE(std::isnan(got.values[7]));
    // NaN would make the two vectors unequal even after a perfect round trip, so once checked it
    // is replaced by 0 on both sides.
    values[7] = got.values[7] = 0;
    EXPECT_EQ(got.values, values);

    // Nothing is left of a file that could not be written; a wrong size is
    // refused.
    EXPECT_FALSE(WriteFloatTiff(Path("missing/p.tif"), width, height, values, "", error));
    EXPECT_EQ(error, "can't create '" + Path("missing/p.tif") + "'");
    // One more row asks for 75300 values where 75000 are given. The refusal must come before the
    // file is created, which the next line checks.
    EXPECT_FALSE(WriteFloatTiff(Path("q.tif"), width, height + 1, values, "", error));
    EXPECT_FALSE(std::filesystem::exists(Path("q.tif")));
}

}  // namespace
