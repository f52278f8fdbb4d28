// qmvtool align, run as a user would: the frames of movies of chosen times
// in step with the first movie's, with and without offsets, and bad
// arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToolRun.h"
#include "qmvwriter/QmvWriter.h"

namespace {

// Writes small movies whose frame times are chosen by the test, runs qmvtool align on them as a
// command line and compares its exit status, output and error text. MovieOfTimes gives the path
// that goes into the arguments, and Tool runs them with the test's own directory.
class QmvtoolAlign : public testsupport::MovieTest {
protected:
    testsupport::ToolRun Tool(const std::string& args) { return testsupport::RunQmvtool(args, dir_.string()); }

    // A movie of 2 x 2 pixels whose frames have the times `times` (seconds).
    std::string MovieOfTimes(const std::string& name, const std::vector<double>& times) {
        // The frames all hold the same four 8-bit samples, since the expected tables are about
        // times alone.
        std::vector<qmvwriter::Frame> frames;
        for (double t : times) frames.push_back({t, qmvwriter::RawPayload({1, 2, 3, 4}, 8)});
        return Write(name, qmvwriter::BuildMovie(qmvwriter::MakeHeader(2, 2, 8), frames));
    }
};

TEST_F(QmvtoolAlign, CsvHoldsTheNearestFrameOfEveryOtherMovie) {
    // Times as exact binary fractions: the lead at a third of the second
    // movie's rate, the third movie over part of the lead's span only.
    const std::string lead = MovieOfTimes("lead.qmv", {0, 0.75, 1.5, 2.25});
    // Steps of a quarter second, so without offsets lead frame k falls exactly on frame 3k here.
    const std::string second = MovieOfTimes("second.qmv", {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25});
    // Lead frames too far outside this span get empty cells: 0.75 is half a second before its
    // start and stays blank, while 2.25 is a quarter past its end and still takes frame 3.
    const std::string third = MovieOfTimes("third.qmv", {1.25, 1.5, 1.75, 2});
    const std::string movies = lead + " " + second + " " + third;
    // Offsets are microseconds added to a movie's times, and the table shows the shifted times:
    // 250000 turns the lead's 0 into 0.25. With -125000 the second movie has frames at 0.625 and
    // 0.875, equally far from the lead's 0.75, and the earlier, frame 3, is taken.
    const struct Case {
        std::string options;
        std::string csv;
    } cases[] = {
        {"",
         "frame,time_s,m2_frame,m2_time_s,m3_frame,m3_time_s\n"
         "0,0,0,0,,\n"
         "1,0.75,3,0.75,,\n"
         "2,1.5,6,1.5,1,1.5\n"
         "3,2.25,9,2.25,3,2\n"},
        {" --offsets 250000,0,-1000000",
         "frame,time_s,m2_frame,m2_time_s,m3_frame,m3_time_s\n"
         "0,0.25,1,0.25,0,0.25\n"
         "1,1,4,1,3,1\n"
         "2,1.75,7,1.75,,\n"
         "3,2.5,9,2.25,,\n"},
        {" --offsets 0,-125000,0.5",
         "frame,time_s,m2_frame,m2_time_s,m3_frame,m3_time_s\n"
         "0,0,0,-0.125,,\n"
         "1,0.75,3,0.625,,\n"
         "2,1.5,6,1.375,1,1.5000005\n"
         "3,2.25,9,2.125,3,2.0000005\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const testsupport::ToolRun run = Tool("align " + movies + c.options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.csv);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(QmvtoolAlign, BadArgumentsAreRefused) {
    const std::string a = MovieOfTimes("a.qmv", {0, 0.5}), b = MovieOfTimes("b.qmv", {0, 0.25});
    const std::string offsets = "qmvtool: --offsets takes one number of microseconds per movie, each from "
                                "-1000000000 to 1000000000";
    // One more than the 16 movies allowed. Naming the same file again is enough, and each path
    // brings its own leading space.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += " " + a;
    // Status 2 goes with arguments that are wrong in themselves, status 1 with a movie that can't
    // be opened. The offsets cases cover a missing list, an empty entry at either end, a value
    // past the limit, trailing letters and numbers that aren't finite.
    const testsupport::ToolRefusal cases[] = {
        {"align", 2, "qmvtool: missing argument"},
        {"align " + a, 2, "qmvtool: align takes at least two movies"},
        {"align" + seventeen, 2, "qmvtool: align takes at most 16 movies"},
        {"align " + a + " " + b + " --offsets 1", 2,
         "qmvtool: --offsets takes one offset per movie: 2 movies, 1 offsets"},
        {"align " + a + " " + b + " --offsets 1,2,3", 2,
         "qmvtool: --offsets takes one offset per movie: 2 movies, 3 offsets"},
        {"align " + a + " " + b + " --offsets", 2, offsets},
        {"align " + a + " " + b + " --offsets 0,x", 2, offsets},
        {"align " + a + " " + b + " --offsets 0,", 2, offsets},
        {"align " + a + " " + b + " --offsets ,0", 2, offsets},
        {"align " + a + " " + b + " --offsets 0,1000000001", 2, offsets},
        {"align " + a + " " + b + " --offsets -1e10,0", 2, offsets},
        {"align " + a + " " + b + " --offsets 0,nan", 2, offsets},
        {"align " + a + " " + b + " --offsets 0,inf", 2, offsets},
        {"align " + a + " " + b + " --offsets 0,12us", 2, offsets},
        {"align " + a + " " + b + " --frames 0:1", 2, "qmvtool: unknown option '--frames'"},
        {"align " + a + " " + Path("none.qmv"), 1, "Can't open file"},
    };
    testsupport::ExpectRefusals(cases, dir_.string());
    // The widest offsets are taken.
    const testsupport::ToolRun widest = Tool("align " + a + " " + b + " --offsets -1000000000,1e9");
    EXPECT_EQ(widest.status, 0) << widest.err;
    EXPECT_EQ(widest.out, "frame,time_s,m2_frame,m2_time_s\n0,-1000,,\n1,-999.5,,\n");
    for (const char* help : {"align --help", "--help"}) {
        const testsupport::ToolRun run = Tool(help);
        EXPECT_EQ(run.status, 0);
        // The first letter tells the two calls apart: "align --help" must print the command's own
        // usage, and "--help" the list of commands with align in it.
        EXPECT_NE(run.out.find(help[0] == 'a' ? "usage: qmvtool align MOVIE MOVIE" : "  align MOVIES "),
                  std::string::npos);
    }
}

}  // namespace
