// qmvtool project, run as a user would: the float TIFF read back against
// the projection worked out here from the samples that went into the
// movie, unreadable frames, bad arguments and nothing written after them.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "AnalysisSupport.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using testsupport::RandomMovie;

// Runs `project` on movies of known random samples and compares the TIFF it writes with the same
// projection worked out in plain arithmetic. Each test writes its movie into the fixture's
// directory and calls Tool for the exit status and both output streams; the first two read the
// result back with ReadTiff. Plain recomputes one pixel's statistic from the samples of the frames
// asked for. The last test covers the refusals, after which no TIFF may be left behind.
class QmvtoolProject : public testsupport::MovieTest {
protected:
    testsupport::ToolRun Tool(const std::string& args) { return testsupport::RunQmvtool(args, dir_.string()); }
};

struct Tiff {
    bool opened = false;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, format = 0;
    std::string description;
    std::vector<float> values;
};

// A file that can't be opened comes back with opened false and the rest zero or empty, so the
// tests assert opened first. Scanlines go into the floats unconverted, so values make sense only
// for one 32-bit float sample per pixel; bits and format let a test check that.
Tiff ReadTiff(const std::string& path) {
    Tiff t;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return t;
    t.opened = true;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &t.format);
    const char* description = nullptr;
    // The string belongs to the TIFF handle, so it is copied before TIFFClose.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description) && description) t.description = description;
    t.values.resize(size_t{t.width} * t.height);
    for (uint32_t y = 0; y < t.height; ++y) TIFFReadScanline(tiff, t.values.data() + size_t{y} * t.width, y, 0);
    TIFFClose(tiff);
    return t;
}

// The statistic of one pixel over `frames`, less `minus`, as a float.
float Plain(const std::string& stat, std::vector<double> v, double minus) {
    // The background comes off each sample before the statistic is taken. v is a copy, so the
    // caller's column is untouched; it must not be empty, as the extremes and the median read
    // elements from it.
    for (double& x : v) x -= minus;
    const size_t n = v.size();
    long double sum = 0;
    for (double x : v) sum += x;
    const long double mean = sum / n;
    if (stat == "max") return static_cast<float>(*std::max_element(v.begin(), v.end()));
    if (stat == "min") return static_cast<float>(*std::min_element(v.begin(), v.end()));
    if (stat == "mean") return static_cast<float>(mean);
    if (stat == "std") {
        long double squares = 0;
        for (double x : v) squares += (x - mean) * (x - mean);
        // The divisor is n - 1, which leaves a single frame without a deviation, hence NAN. For 1
        // and 3 the mean is 2, the squares add up to 2 and the result is sqrt(2 / 1), about 1.414.
        return n < 2 ? NAN : static_cast<float>(std::sqrt(squares / (n - 1)));
    }
    // Any statistic not matched above is treated as the median. 5, 1, 4, 2 sort to 1, 2, 4, 5 and
    // give (v[1] + v[2]) / 2 = 3; of three values v[1] is taken.
    std::sort(v.begin(), v.end());
    return static_cast<float>(n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

TEST_F(QmvtoolProject, TheTiffHoldsTheProjectionOfTheFramesAsked) {
    const RandomMovie movie(7, 5, 12, "JPC", 10);
    const std::string path = Write("movie.qmv", movie.bytes);
    struct Case {
        std::string stat, options, description;
        std::vector<uint32_t> frames;
        bool background;
    };
    // Both ends of a range count: 2:8:3 takes 2, 5 and 8, while 0:9:2 stops at 8 because 10 lies
    // past the end. Without --frames the whole movie is used.
    const Case cases[] = {
        {"max", "", "qmvtool project: max of frames 0-9 every 1st", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"min", "--frames 2:8:3", "qmvtool project: min of frames 2-8 every 3rd", {2, 5, 8}, false},
        {"mean", "--frames 1:4 --jobs 3", "qmvtool project: mean of frames 1-4 every 1st", {1, 2, 3, 4}, false},
        {"std", "--frames 0:9:2", "qmvtool project: std of frames 0-9 every 2nd", {0, 2, 4, 6, 8}, false},
        {"median", "--frames 3:8", "qmvtool project: median of frames 3-8 every 1st", {3, 4, 5, 6, 7, 8}, false},
        {"median", "--frames 0:5 --minus-background 8:9",
         "qmvtool project: median of frames 0-5 every 1st, minus the mean of frames 8-9", {0, 1, 2, 3, 4, 5}, true},
        {"max", "--frames 4:4 --minus-background 0:1",
         "qmvtool project: max of frames 4-4 every 1st, minus the mean of frames 0-1", {4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat + " " + c.options);
        const std::string out = Path("p.tif");
        // The cases share one output name, so a file left by the case before could pass for this
        // run's result.
        std::filesystem::remove(out);
        const testsupport::ToolRun run = Tool("project " + path + " --stat " + c.stat + " " + c.options + " --out " + out);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        const Tiff tiff = ReadTiff(out);
        ASSERT_TRUE(tiff.opened);
        EXPECT_EQ(tiff.width, 7u);
        EXPECT_EQ(tiff.height, 5u);
        EXPECT_EQ(tiff.bits, 32);
        EXPECT_EQ(tiff.format, SAMPLEFORMAT_IEEEFP);
        EXPECT_EQ(tiff.description, c.description);
        ASSERT_EQ(tiff.values.size(), 35u);
        for (size_t p = 0; p < 35; ++p) {
            std::vector<double> column;
            for (uint32_t f : c.frames) column.push_back(movie.samples[f][p]);
            // The two background ranges of the table are told apart by the number of frames: the
            // one-frame case subtracts frames 0 and 1, the other 8 and 9. A case with another
            // range needs a change here. Dividing by 2.0 keeps halves: 3 and 4 give 3.5.
            const double minus = c.background ? (movie.samples[c.frames.size() == 1 ? 0 : 8][p] +
                                                 movie.samples[c.frames.size() == 1 ? 1 : 9][p]) / 2.0
                                              : 0.0;
            const float want = Plain(c.stat, column, minus);
            // The tolerance grows with the value but doesn't vanish at zero: about 0.004 for 4095,
            // 0.000001 for 0.
            EXPECT_NEAR(tiff.values[p], want, 1e-6 * (1 + std::fabs(want))) << "pixel " << p;
        }
    }
}

TEST_F(QmvtoolProject, AnUnreadableFrameIsLeftOutCountedAndReported) {
    RandomMovie movie(6, 4, 12, "JPC", 5);
    const uint64_t record = qmvwriter::RecordOffset(movie.bytes, 1);
    uint32_t size;
    std::memcpy(&size, movie.bytes.data() + record, 4);
    // The record's size counts from its own first byte, so the loop ends exactly with the record.
    // The first 40 bytes stay, size included, so the records after it are still found.
    for (uint32_t i = 40; i < size; ++i) movie.bytes[record + i] = 0xFF;
    const std::string path = Write("movie.qmv", movie.bytes);
    const std::string out = Path("p.tif");
    const testsupport::ToolRun run = Tool("project " + path + " --stat max --jobs 2 --out " + out);
    // A lost frame makes the status 1, yet the TIFF is still written from the others.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("qmvtool: can't read frame 1 of '" + path + "': ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nqmvtool: 1 frame could not be read\n"), std::string::npos) << run.err;
    const Tiff tiff = ReadTiff(out);
    ASSERT_TRUE(tiff.opened);
    for (size_t p = 0; p < tiff.values.size(); ++p) {
        uint16_t want = 0;
        // Frame 1 is missing from the list. A float holds any 16-bit whole number exactly, so the
        // comparison below needs no tolerance.
        for (uint32_t f : {0u, 2u, 3u, 4u}) want = std::max(want, movie.samples[f][p]);
        EXPECT_EQ(tiff.values[p], want) << "pixel " << p;
    }
    // Progress on a terminal.
    int status = 0;
    // Frames 2 to 4 avoid the damaged frame 1, so this run succeeds. The total is the 3 frames
    // asked for, not the movie's 5.
    const std::string text =
        testsupport::StderrOnTerminal("project " + path + " --stat mean --frames 2:4 --out " + out, Path("e.txt"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "\r1 of 3 frames\r2 of 3 frames\r3 of 3 frames\n");
}

TEST_F(QmvtoolProject, BadArgumentsAreRefusedAndNothingIsWritten) {
    const RandomMovie movie(8, 8, 8, "", 3);
    const std::string path = Write("movie.qmv", movie.bytes);
    const std::string out = " --out " + Path("p.tif");
    // Status 2 marks a command line wrong in itself, 1 a failure that shows only with the files at
    // hand. Where --stat has no value, the next word, --out, is taken as the statistic.
    const testsupport::ToolRefusal cases[] = {
        {"project " + path + out, 2, "qmvtool: --stat is required"},
        {"project " + path + " --stat mean", 2, "qmvtool: --out is required"},
        {"project " + path + " --stat average" + out, 2,
         "qmvtool: unknown statistic 'average': use max, min, mean, std or median"},
        {"project " + path + " --stat" + out, 2, "qmvtool: unknown statistic '--out'"},
        {"project " + path + " --stat mean --frames 2:1" + out, 2, "qmvtool: --frames takes A:B or A:B:S"},
        {"project " + path + " --stat mean --frames 0:2:0" + out, 2, "qmvtool: --frames takes A:B or A:B:S"},
        {"project " + path + " --stat mean --minus-background 2:1" + out, 2, "qmvtool: --minus-background takes A:B"},
        {"project " + path + " --stat mean --minus-background 1" + out, 2, "qmvtool: --minus-background takes A:B"},
        {"project " + path + " --stat mean --jobs 0" + out, 2, "qmvtool: --jobs takes a number from 1 to 256"},
        {"project --stat mean" + out, 2, "qmvtool: missing argument"},
        {"project " + path + " --stat mean --frames 1:3" + out, 1,
         "qmvtool: '" + path + "' has frames 0 to 2; there is no frame 3"},
        {"project " + path + " --stat mean --minus-background 0:5" + out, 1,
         "qmvtool: '" + path + "' has frames 0 to 2; there is no frame 5"},
        {"project " + Path("none.qmv") + " --stat mean" + out, 1, "Can't open file"},
        {"project " + path + " --stat mean --out " + Path("no/such/folder.tif"), 1, "qmvtool: can't create"},
    };
    testsupport::ExpectRefusals(cases, dir_.string());
    EXPECT_FALSE(std::filesystem::exists(Path("p.tif")));
    const testsupport::ToolRun help = Tool("project --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: qmvtool project", 0), 0u);
}

}  // namespace
