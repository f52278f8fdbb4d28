// qmvtool trace and qmvtool profile, run as a user would: the CSV of small
// movies against statistics and samples worked out here from what went into
// the movie, bad arguments, unreadable frames and the output file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "AnalysisSupport.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "movie/QmvMovie.h"

namespace {

using testsupport::RandomMovie;

// The tests write their movies into the test's own folder with Write, hand the tool the path it
// returns, and check what ToolRun brings back: exit status, standard output and standard error.
class QmvtoolAnalysis : public testsupport::MovieTest {
protected:
    testsupport::ToolRun Tool(const std::string& args) { return testsupport::RunQmvtool(args, dir_.string()); }
};

// The CSV lines of a trace, split into their fields (a quoted field as
// CSV reads it).
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    // A row is stored only at its newline, so text after the last newline is dropped. A check of
    // the row count therefore also fails when the CSV's last line isn't ended.
    std::vector<std::vector<std::string>> rows;
    // Starts with one empty field because a CSV line has at least one. That keeps fields.back()
    // valid from the first character on.
    std::vector<std::string> fields(1);
    // Stays set across commas and newlines, so both are kept as text inside a quoted field instead
    // of ending it.
    bool quoted = false;
    for (size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // The order of these branches matters: a doubled quote has to be recognised before a
            // single one closes the field. The field "a""b" gives a"b, and ++i steps over the
            // second quote of the pair.
            if (c != '"') fields.back() += c;
            else if (i + 1 < csv.size() && csv[i + 1] == '"') fields.back() += csv[++i];
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // A comma opens a new empty field at once, so a line ending in a comma still gets its
            // last field. That is how a row with an empty error column still has eight fields.
            fields.emplace_back();
        } else if (c == '\n') {
            rows.push_back(fields);
            fields.assign(1, "");
        } else {
            fields.back() += c;
        }
    }
    return rows;
}

// What the viewer says of frame `frame` of the movie at `path`, which it
// cannot show.
std::string ViewersReason(const std::string& path, uint32_t frame) {
    QmvMovie movie;
    std::string message;
    // Damage inside one frame's payload must not keep the movie from opening; only the read of
    // that frame is expected to fail.
    EXPECT_TRUE(OpenQmvMovie(path.c_str(), movie, message));
    // The reader gets a bare pointer with no length, so the buffer takes its size from the opened
    // movie, and the open has to come first.
    std::vector<uint8_t> raw(movie.FrameBytes);
    std::unique_ptr<uint8_t[]> payload;
    uint32_t payloadSize = 0;
    FrameFault fault;
    EXPECT_FALSE(ReadQmvFrame(movie, frame, raw.data(), payload, payloadSize, &fault));
    return fault.Reason();
}

// Each case builds a movie of six random frames, traces it, and recomputes the statistics from the
// samples with TwoPass. The expected numbers thus never pass through the movie file or its
// decoder.
TEST_F(QmvtoolAnalysis, TraceCsvHoldsTheStatisticsOfEveryFrame) {
    struct Case {
        const char* name;
        uint16_t width, height, depth;
        const char* codec;
        std::string options;
        uint32_t first, last;
        FrameRect area;  // the region as cut to the frame
    };
    // The second case shows the cut: columns -2 to 1 and rows 5 to 13 on a 9 x 7 frame leave
    // columns 0 and 1 and rows 5 and 6, hence {0, 5, 2, 2}. The open ranges take their missing end
    // from the six frames, so "3:" means 3 to 5.
    const Case cases[] = {
        {"raw 12-bit", 20, 10, 12, "", "--region 2,3,5,4", 0, 5, {2, 3, 5, 4}},
        {"raw 8-bit, range, cut", 9, 7, 8, "", "--region -2,5,4,9 --frames 2:4 --jobs 1", 2, 4, {0, 5, 2, 2}},
        {"JPEG-2000, open range", 16, 12, 16, "JPC", "--region 15,11,1,1 --frames 3: --jobs 3", 3, 5, {15, 11, 1, 1}},
        {"JP2 files, range to", 16, 12, 12, "JP2", "--region 0,0,16,12 --frames :1", 0, 1, {0, 0, 16, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RandomMovie movie(c.width, c.height, c.depth, c.codec, 6);
        const std::string path = Write("movie.qmv", movie.bytes);
        const testsupport::ToolRun run = Tool("trace " + path + " " + c.options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto rows = Rows(run.out);
        // One header line plus the frames of the range, both ends included: frames 2 to 4 give 4 -
        // 2 + 2 = 5 rows. This is an ASSERT because the loop below indexes rows by frame.
        ASSERT_EQ(rows.size(), c.last - c.first + 2);
        EXPECT_EQ(rows[0],
                  (std::vector<std::string>{"frame", "time_s", "pixels", "mean", "std", "min", "max", "error"}));
        for (uint32_t f = c.first; f <= c.last; ++f) {
            const auto& row = rows[f - c.first + 1];
            ASSERT_EQ(row.size(), 8u);
            EXPECT_EQ(row[7], "");
            const testsupport::PlainStats e = testsupport::TwoPass(movie.samples[f], c.width, c.area);
            EXPECT_EQ(row[0], std::to_string(f));
            // Frame 0 lies at -2 ms and the frames are 1 ms apart. The comparison is exact, so the
            // printed time must have enough digits to read back as the same double.
            EXPECT_EQ(std::strtod(row[1].c_str(), nullptr), f / 1000.0 - 0.002);
            EXPECT_EQ(row[2], std::to_string(e.pixels));
            EXPECT_EQ(std::strtod(row[3].c_str(), nullptr), static_cast<double>(e.mean));
            // Only the standard deviation gets a tolerance, which grows with its size. The added 1
            // keeps it above zero when the deviation itself is 0.
            EXPECT_NEAR(std::strtod(row[4].c_str(), nullptr), static_cast<double>(e.std), 1e-12 * (1 + e.std));
            EXPECT_EQ(row[5], std::to_string(e.min));
            EXPECT_EQ(row[6], std::to_string(e.max));
        }
        // The same text into a file.
        const testsupport::ToolRun toFile = Tool("trace " + path + " " + c.options + " --out " + Path("t.csv"));
        // With --out nothing may appear on standard output, and the file must equal byte for byte
        // what the run without --out printed.
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(testsupport::Slurp(Path("t.csv")), run.out);
    }
}

TEST_F(QmvtoolAnalysis, ProfileCsvHoldsTheSamplesAlongTheLine) {
    const RandomMovie movie(12, 8, 16, "JPC", 3);
    const std::string path = Write("movie.qmv", movie.bytes);
    // From (-1, 0) to (11, 6): 12 steps; the first point lies outside.
    const testsupport::ToolRun run = Tool("profile " + path + " --line -1,0,11,6 --frame 2");
    EXPECT_EQ(run.status, 0) << run.err;
    const auto rows = Rows(run.out);
    // The line has 13 points, and the one outside the frame gets no row. The header takes its
    // place in the count, so row i of the CSV is point i of the line.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"position", "x", "y", "value"}));
    const double length = std::hypot(12.0, 6.0);
    for (int i = 1; i <= 12; ++i) {
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 4u);
        // The line rises 6 rows over 12 steps, so y is i / 2 rounded: (12 i + 12) / 24 gives 1 for
        // i = 1 (0.5 goes up), 1 for i = 2 and 2 for i = 3.
        const int x = -1 + i, y = (i * 6 * 2 + 12) / 24;  // nearest, halves up
        // Positions are measured from the start of the line as given, even though that point is
        // outside: the first row reads length / 12, about 1.118, not 0.
        EXPECT_DOUBLE_EQ(std::strtod(row[0].c_str(), nullptr), i * length / 12) << "point " << i;
        EXPECT_EQ(row[1], std::to_string(x));
        EXPECT_EQ(row[2], std::to_string(y));
        EXPECT_EQ(row[3], std::to_string(movie.samples[2][y * 12 + x]));
    }
    // A line whose two ends are the same pixel gives one point at position 0, with no division by
    // its zero length. Without --frame the value comes from frame 0.
    const testsupport::ToolRun one = Tool("profile " + path + " --line 11,7,11,7");
    EXPECT_EQ(one.out, "position,x,y,value\n0,11,7," + std::to_string(movie.samples[0][7 * 12 + 11]) + "\n");
}

// A frame that cannot be read has its line, with its number, its time, no
// statistics and the viewer's reason, which stderr gives too.
TEST_F(QmvtoolAnalysis, UnreadableFramesAreReportedAfterTheRest) {
    RandomMovie movie(10, 6, 12, "JPC", 4);
    const uint64_t record = qmvwriter::RecordOffset(movie.bytes, 2);
    uint32_t size;
    // Copied with memcpy because the record may start at an address not aligned for a uint32_t.
    // The size counts the record from its own first byte, so it also bounds the loop below.
    std::memcpy(&size, movie.bytes.data() + record, 4);
    // The first 40 bytes stay, which keeps the size field and the start of the code stream intact.
    // The record keeps its length too, so frame 3 is still found where it was.
    for (uint32_t i = 40; i < size; ++i) movie.bytes[record + i] = 0xFF;
    const std::string path = Write("movie.qmv", movie.bytes);
    const std::string reason = ViewersReason(path, 2);
    // rfind with position 0 tests for a prefix: the reason has to begin with the general text and
    // may go on with details.
    EXPECT_EQ(reason.rfind(kDamagedJpeg2000, 0), 0u) << reason;
    for (const char* jobs : {"1", "4"}) {
        const testsupport::ToolRun run = Tool("trace " + path + " --region 0,0,3,3 --jobs " + jobs);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qmvtool: can't read frame 2 of '" + path + "': " + reason + "\n");
        const auto rows = Rows(run.out);
        ASSERT_EQ(rows.size(), 5u);
        for (uint32_t f = 0; f < 4; ++f) {
            ASSERT_EQ(rows[f + 1].size(), 8u);
            EXPECT_EQ(rows[f + 1][0], std::to_string(f));
            EXPECT_EQ(std::strtod(rows[f + 1][1].c_str(), nullptr), f / 1000.0 - 0.002);
            EXPECT_EQ(rows[f + 1][7], f == 2 ? reason : "");
        }
        // Frame 2 is row 3, after the header. Fields 2 to 6 (pixels, mean, std, min, max) must be
        // empty, while the number, the time and the reason around them are filled.
        EXPECT_EQ(std::vector<std::string>(rows[3].begin() + 2, rows[3].end() - 1), std::vector<std::string>(5));
        // The frame after the damaged one is measured as usual: a 3 x 3 region has 9 pixels.
        EXPECT_EQ(rows[4][2], "9");
    }
    const testsupport::ToolRun profile = Tool("profile " + path + " --line 0,0,3,3 --frame 2");
    EXPECT_EQ(profile.status, 1);
    // A profile has nothing to show without its frame, so not even the CSV header is printed.
    EXPECT_EQ(profile.out, "");
    EXPECT_EQ(profile.err, "qmvtool: can't read frame 2 of '" + path + "': " + reason + "\n");

    // Progress on a terminal, as export counts; the message below the count.
    int status = 0;
    const std::string text =
        testsupport::StderrOnTerminal("trace " + path + " --region 0,0,3,3 --jobs 2", Path("out.csv"), status);
    EXPECT_EQ(status, 1);
    // The message has to come after exactly two counts although two workers run, so results are
    // reported in frame order. The unreadable frame counts as done: the next count is 3 of 4.
    EXPECT_EQ(text, "\r1 of 4 frames\r2 of 4 frames\nqmvtool: can't read frame 2 of '" + path + "': " + reason +
                        "\n\r3 of 4 frames\r4 of 4 frames\n");
}

TEST_F(QmvtoolAnalysis, BadArgumentsAreUsageErrors) {
    const RandomMovie movie(8, 8, 8, "", 3);
    const std::string path = Write("movie.qmv", movie.bytes);
    // Each entry holds the arguments, the exit status and the message. Status 2 goes with
    // arguments that are malformed or miss the picture, status 1 with a frame, file or folder that
    // isn't there. The movie has 8 x 8 pixels and frames 0 to 2, so column 8 and frame 3 are the
    // first ones outside.
    const testsupport::ToolRefusal cases[] = {
        {"trace " + path, 2, "qmvtool: --region is required"},
        {"trace --region 0,0,1,1", 2, "qmvtool: missing argument"},
        {"trace " + path + " --region 0,0,1", 2, "qmvtool: --region takes X,Y,W,H"},
        {"trace " + path + " --region 0,0,1,1,", 2, "qmvtool: --region takes X,Y,W,H"},
        {"trace " + path + " --region 0,0,0,1", 2, "qmvtool: --region takes X,Y,W,H"},
        {"trace " + path + " --region a,0,1,1", 2, "qmvtool: --region takes X,Y,W,H"},
        {"trace " + path + " --region 0,0,1,99999999999", 2, "qmvtool: --region takes X,Y,W,H"},
        {"trace " + path + " --region 0,0,1,1 --frames 2:1", 2, "qmvtool: --frames takes A:B"},
        {"trace " + path + " --region 0,0,1,1 --frames 2", 2, "qmvtool: --frames takes A:B"},
        {"trace " + path + " --region 0,0,1,1 --frames :", 2, "qmvtool: --frames takes A:B"},
        {"trace " + path + " --region 0,0,1,1 --jobs 0", 2, "qmvtool: --jobs takes a number from 1 to 256"},
        {"trace " + path + " --region 0,0,1,1 --out", 2, "qmvtool: --out takes a file name"},
        {"trace " + path + " --region 0,0,1,1 --colour", 2, "qmvtool: unknown option '--colour'"},
        {"trace " + path + " " + path + " --region 0,0,1,1", 2, "qmvtool: too many arguments"},
        {"trace " + path + " --region 8,0,1,1", 2,
         "qmvtool: the region 8,0,1,1 lies outside the frame of 8 x 8 pixels"},
        {"trace " + path + " --region 0,0,1,1 --frames 1:3", 1,
         "qmvtool: '" + path + "' has frames 0 to 2; there is no frame 3"},
        {"trace " + Path("none.qmv") + " --region 0,0,1,1", 1, "Can't open file"},
        {"profile " + path, 2, "qmvtool: --line is required"},
        {"profile " + path + " --line 1,2,3", 2, "qmvtool: --line takes X0,Y0,X1,Y1"},
        {"profile " + path + " --line 0,0,1,1 --frame -1", 2, "qmvtool: --frame takes a frame number"},
        {"profile " + path + " --line 0,0,1,1 --frame 3", 1,
         "qmvtool: '" + path + "' has frames 0 to 2; there is no frame 3"},
        {"profile " + path + " --line -5,-5,-1,-1", 2,
         "qmvtool: the line -5,-5,-1,-1 lies outside the frame of 8 x 8 pixels"},
        {"profile " + path + " --line 0,0,1,1 --out " + Path("no/such/folder.csv"), 1, "qmvtool: can't create"},
    };
    testsupport::ExpectRefusals(cases, dir_.string());
    for (const char* help : {"trace --help", "profile -h"}) {
        const testsupport::ToolRun run = Tool(help);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(std::string("usage: qmvtool ") + (help[0] == 't' ? "trace" : "profile"), 0), 0u);
    }
}

TEST_F(QmvtoolAnalysis, OutputThatCannotBeWrittenWhollyFails) {
    const RandomMovie movie(8, 8, 8, "", 200);
    const std::string path = Write("movie.qmv", movie.bytes);
    const std::string trace = std::string(QMVTOOL_PATH) + " trace " + path + " --region 0,0,2,2";
    auto run = [&](const std::string& command) {
        // The time limit turns a hang into a failed status. The outer shell catches standard error
        // in err.txt, and exec in the inner command makes the status the tool's own.
        const int raw = std::system(("timeout 120 sh -c \"" + command + "\" 2>" + Path("err.txt")).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    // A file may grow to 1 KB only (the signal ignored, so the write fails):
    // the CSV of 200 frames does not fit, and no part of it is left.
    const std::string csv = Path("trace.csv");
    EXPECT_EQ(run("trap '' XFSZ; ulimit -f 1; exec " + trace + " --out " + csv), 1);
    EXPECT_EQ(testsupport::Slurp(Path("err.txt")), "qmvtool: can't write '" + csv + "'\n");
    EXPECT_FALSE(std::filesystem::exists(csv));
    // The same command without the limit succeeds with 200 rows and a header, so the failure above
    // came from the file size alone.
    EXPECT_EQ(run("exec " + trace + " --out " + csv), 0);
    EXPECT_EQ(Rows(testsupport::Slurp(csv)).size(), 201u);

    // On Linux each write to /dev/full fails as on a full disk. Systems without that device skip
    // this part.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(run("exec " + trace + " >/dev/full"), 1);
        EXPECT_EQ(testsupport::Slurp(Path("err.txt")), "qmvtool: can't write to standard output\n");
    }
}

}  // namespace
