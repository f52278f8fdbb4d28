// The status-bar layout and texts, the read-out texts and the play-button
// states.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "TestSupport.h"
#include "display/StatusText.h"
#include "movie/MovieLoader.h"

namespace {

using Edges = std::array<int32_t, kStatusParts>;

// With unit 8, a bar wider than 192 (24 units) has its edges counted back from the right end by
// 19, 15, 11 and 5 units: 400 gives 248, 280, 312 and 360. Up to 192 part 2 has no width, so 180
// gives 60 twice. Up to 160 (20 units) part 0 ends there as well, and 150 gives 30 three times. Up
// to 120 (15 units) only fixed edges at 4 and 8 units remain, and up to 64 (8 units) a single part
// fills the bar.
TEST(StatusPartEdges, FollowTheWidthBands) {
    struct Case {
        int32_t width, unit;
        // An edge of -1 means that the part runs to the right end of the bar, as in a Windows
        // status bar.
        Edges edges;
    } cases[] = {
        {400, 8, {48, 248, 280, 312, 360, -1}},
        {180, 8, {48, 60, 60, 92, 140, -1}},
        {150, 8, {30, 30, 30, 62, 110, -1}},
        {100, 8, {0, 0, 0, 32, 64, -1}},
        {60, 8, {0, 0, 0, -1, -1, -1}},
        // Each band's upper end belongs to it, one pixel more to the next.
        {193, 8, {48, 41, 73, 105, 153, -1}},
        {192, 8, {48, 72, 72, 104, 152, -1}},
        {161, 8, {48, 41, 41, 73, 121, -1}},
        {160, 8, {40, 40, 40, 72, 120, -1}},
        {121, 8, {1, 1, 1, 33, 81, -1}},
        {120, 8, {0, 0, 0, 32, 64, -1}},
        {65, 8, {0, 0, 0, 32, 64, -1}},
        {64, 8, {0, 0, 0, -1, -1, -1}},
        {0, 8, {0, 0, 0, -1, -1, -1}},
        {1000, 13, {78, 753, 805, 857, 935, -1}},
        // Far beyond real windows: computed without overflow.
        {INT32_MAX, 100000000, {600000000, 647483647, 647483647, 1047483647, 1647483647, -1}},
        {INT32_MAX, INT32_MAX, {0, 0, 0, -1, -1, -1}},
        {INT32_MIN, 8, {0, 0, 0, -1, -1, -1}},
        // A unit that was not measured counts as 1.
        {400, 0, {6, 381, 385, 389, 395, -1}},
        {400, -8, {6, 381, 385, 389, 395, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusPartEdges(c.width, c.unit), c.edges) << "width " << c.width << ", unit " << c.unit;
}

// A region's statistics take part 1's slack at the right end; the other
// parts keep their widths, and without slack the six parts stay as they are.
TEST(StatusPartLayout, TheRegionTakesPartOnesSlack) {
    using Seven = std::array<int32_t, kStatusParts + 1>;
    // The first six parts are laid out as in a bar narrower by the region: 400 with a region of
    // 150 gives the edges of a bar 250 wide, 48, 98, 130, 162 and 210, then 250 where the region
    // starts.
    struct Case {
        int32_t width, unit, region;
        // Says how many entries of edges count. With six parts the seventh entry is only filled up
        // with -1.
        int parts;
        Seven edges;
    } cases[] = {
        {400, 8, 0, 6, {48, 248, 280, 312, 360, -1, -1}},      // no region: as StatusPartEdges
        {400, 8, 150, 7, {48, 98, 130, 162, 210, 250, -1}},   // room for all of it
        {400, 8, 200, 7, {48, 48, 80, 112, 160, 200, -1}},    // all of part 1's slack
        {400, 8, 500, 7, {48, 48, 80, 112, 160, 200, -1}},    // cut to the slack
        {201, 8, 50, 7, {48, 48, 80, 112, 160, 200, -1}},     // one pixel of slack
        {200, 8, 50, 6, {48, 48, 80, 112, 160, -1, -1}},      // none: six parts
        {100, 8, 50, 6, {0, 0, 0, 32, 64, -1, -1}},
        {400, 8, -5, 6, {48, 248, 280, 312, 360, -1, -1}},
        {INT32_MAX, 8, INT32_MAX, 7, {48, 48, 80, 112, 160, 200, -1}},
        {563, 13, 120, 7, {78, 196, 248, 300, 378, 443, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", region " + std::to_string(c.region));
        const StatusLayout layout = StatusPartLayout(c.width, c.unit, c.region);
        EXPECT_EQ(layout.parts, c.parts);
        EXPECT_EQ(layout.edges, c.edges);
        const Edges six = StatusPartEdges(c.width, c.unit);
        if (c.parts == kStatusParts) {
            EXPECT_TRUE(std::equal(six.begin(), six.end(), layout.edges.begin()));
            continue;
        }
        // Parts 0 and 2 to 5 as wide as in the bar without the region.
        const int32_t regionWidth = c.width - layout.edges[kStatusParts - 1];
        EXPECT_EQ(layout.edges[0], six[0]);
        // Part 1 is left out because it is the one that shrinks, and the last part because its
        // edge in the six-part bar is -1, which gives no width by subtraction.
        for (int i = 2; i < kStatusParts - 1; ++i)
            EXPECT_EQ(layout.edges[i] - layout.edges[i - 1], six[i] - six[i - 1]) << "part " << i;
        // The last part's width is therefore taken from the bar's own width: 400 - 360 = 40
        // without the region, and 250 - 210 = 40 with a region of 150.
        EXPECT_EQ(layout.edges[kStatusParts - 1] - layout.edges[kStatusParts - 2], c.width - six[kStatusParts - 2]);
        // The other parts need 6 + 4 + 4 + 6 + 5 = 25 units, and what is left is part 1's slack.
        // At width 400 and unit 8 that is 200, so a region of 500 is cut to 200.
        EXPECT_EQ(regionWidth, std::min(c.region, c.width - 25 * c.unit));
    }
}

// A negative shot is written with a z in place of the minus sign. INT32_MIN is the edge case: its
// magnitude, 2147483648, does not fit in an int32_t, so plain negation would overflow.
TEST(StatusText, ShotNumber) {
    struct Case {
        int32_t shot;
        const char* status;
        const char* readout;
    } cases[] = {
        {42, " Shot 42", "42"},
        {-123, " Shot z123", "z123"},
        {0, " Shot 0", "0"},
        {-1, " Shot z1", "z1"},
        {INT32_MAX, " Shot 2147483647", "2147483647"},
        {INT32_MIN, " Shot z2147483648", "z2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusShotText(c.shot), c.status) << c.shot;
        EXPECT_EQ(ShotReadoutText(c.shot), c.readout) << c.shot;
    }
}

// Four digits are the least, not the most: 7 is padded to 0007 while 12345 stays whole. A negative
// index stands for no frame and leaves a blank, whereas 0 is a real frame.
TEST(StatusText, FrameIndex) {
    struct Case {
        int32_t frame;
        const char* text;
    } cases[] = {
        {7, " 0007"}, {0, " 0000"}, {12345, " 12345"}, {INT32_MAX, " 2147483647"},
        {-1, " "},    {-7, " "},    {INT32_MIN, " "},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusFrameText(c.frame), c.text) << c.frame;
}

// The limit of 1000 s holds upwards only, so -5000.25 is written out. A check for the upper limit
// alone would not catch the damaged values: comparisons with NaN are false, and minus infinity
// lies below any limit.
TEST(StatusText, FrameTime) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> time;
        const char* status;
        const char* readout;
    } cases[] = {
        {0.0125, " 0.0125", "0.01"},
        {0.0, " 0.0000", "0.00"},
        {999.99, " 999.9900", "999.99"},
        {999.999, " 999.9990", "1000.00"},  // below 1000 s, rounded only when shown
        {1000.0, " ???", "???"},
        {1500.0, " ???", "???"},
        {-0.002, " -0.0020", "-0.00"},
        {-5000.25, " -5000.2500", "-5000.25"},
        // Damaged records: never a number that is not one.
        {std::nan(""), " ???", "???"},
        {inf, " ???", "???"},
        {-inf, " ???", "???"},
        {std::nullopt, " ", " "},
    };
    for (const Case& c : cases) {
        const std::string shown = c.time ? std::to_string(*c.time) : "none";
        EXPECT_EQ(StatusTimeText(c.time), c.status) << shown;
        EXPECT_EQ(TimeReadoutText(c.time), c.readout) << shown;
    }
}

TEST(StatusText, LowestFiniteTimeIsWrittenOutWhole) {
    // 309 integer digits: nothing is cut off.
    const std::string status = StatusTimeText(-DBL_MAX);
    // Counted in order: the leading space, the minus sign, 309 digits, then the point with four
    // decimals, 316 characters in all. The read-out below has no leading space and two decimals,
    // which makes 313.
    EXPECT_EQ(status.size(), 1 + 1 + 309 + 5u);
    EXPECT_EQ(status.substr(0, 6), " -1797");
    EXPECT_EQ(status.substr(status.size() - 5), ".0000");
    const std::string readout = TimeReadoutText(-DBL_MAX);
    EXPECT_EQ(readout.size(), 1 + 309 + 3u);
    EXPECT_EQ(readout.substr(readout.size() - 3), ".00");
}

// A negative column alone blanks the cursor text, even with a valid row of 5. Zero is a real
// position and a real sample value, so only negative numbers may stand for nothing to show.
TEST(StatusText, CursorAndValue) {
    struct Case {
        int32_t column, row;
        const char* text;
    } cursors[] = {
        {12, 34, "  12, 34"}, {0, 0, "  0, 0"}, {65535, 65535, "  65535, 65535"}, {-1, -1, " "}, {-1, 5, " "},
    };
    for (const Case& c : cursors) EXPECT_EQ(StatusCursorText(c.column, c.row), c.text) << c.column << ", " << c.row;

    struct ValueCase {
        int32_t value;
        const char* text;
    } values[] = {
        {4095, "  4095"}, {0, "  0"}, {65535, "  65535"}, {-1, " "}, {INT32_MIN, " "},
    };
    for (const ValueCase& c : values) EXPECT_EQ(StatusValueText(c.value), c.text) << c.value;
}

TEST(PlayButtons, SquareWhilePlayingStepsGreyedOnlyForward) {
    struct Case {
        // 0 is stopped, 1 plays forward and -1 backward. Both directions show image 14, but only
        // forward play makes the step buttons indeterminate, so testing for nonzero would not be
        // enough there.
        int32_t play;
        int image;
        bool indeterminate;
    } cases[] = {
        {0, 15, false},
        {1, 14, true},
        {-1, 14, false},
    };
    for (const Case& c : cases) {
        const PlayButtonStates s = PlayButtonsFor(c.play);
        EXPECT_EQ(s.PlayImage, c.image) << c.play;
        EXPECT_EQ(s.StepsIndeterminate, c.indeterminate) << c.play;
    }
}

class FrameTimeTest : public testsupport::MovieTest {
protected:
    // Writes one frame for each time, all with the same 2 x 2 picture, so the frames differ in
    // nothing but their times.
    std::string Movie(const std::string& name, const std::vector<double>& times) {
        std::vector<qmvwriter::Frame> frames;
        for (double t : times) frames.push_back({t, qmvwriter::RawPayload({1, 2, 3, 4}, 8)});
        return Write(name, qmvwriter::BuildMovie(qmvwriter::MakeHeader(2, 2, 8), frames));
    }
};

TEST_F(FrameTimeTest, OnlyIndexedFramesHaveTimes) {
    // Without a movie no frame has a time.
    EXPECT_EQ(FrameTimeOf(QmvMovie{}, 0), std::nullopt);

    // The times are neither in rising order nor all below the 1000 s display limit, so sorting or
    // limiting them on the way would show.
    const SharedMovie three = LoadMovie(Movie("three.qmv", {0.5, 0.0125, 1500.0}).c_str());
    ASSERT_EQ(FramesOf(three), 3u);
    EXPECT_EQ(FrameTimeOf(*three, 0), 0.5);
    EXPECT_EQ(FrameTimeOf(*three, 1), 0.0125);
    EXPECT_EQ(FrameTimeOf(*three, 2), 1500.0);
    // Index 3 is the first one past the end; negative indices must be turned away as well, not
    // wrapped round to a large unsigned one.
    EXPECT_EQ(FrameTimeOf(*three, 3), std::nullopt);
    EXPECT_EQ(FrameTimeOf(*three, -1), std::nullopt);
    EXPECT_EQ(FrameTimeOf(*three, INT32_MIN), std::nullopt);

    // A shorter movie opened meanwhile changes nothing of the first.
    const SharedMovie two = LoadMovie(Movie("two.qmv", {-0.002, 0.25}).c_str());
    ASSERT_EQ(FramesOf(two), 2u);
    EXPECT_EQ(FrameTimeOf(*two, 0), -0.002);
    EXPECT_EQ(FrameTimeOf(*two, 1), 0.25);
    EXPECT_EQ(FrameTimeOf(*two, 2), std::nullopt);
    // Frame 2 exists in the first movie but not in the second, so an index shared between the two
    // would fail here.
    EXPECT_EQ(FrameTimeOf(*three, 2), 1500.0);
}

TEST_F(FrameTimeTest, DamagedTimesAreReturnedAsStored) {
    const SharedMovie movie = LoadMovie(Movie("nan.qmv", {std::nan(""), 0.001}).c_str());
    ASSERT_EQ(FramesOf(movie), 2u);
    // This must stop the test on failure, since the next line dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(FrameTimeOf(*movie, 0).has_value());
    // NaN is not equal even to itself, so comparing for equality could not check this.
    EXPECT_TRUE(std::isnan(*FrameTimeOf(*movie, 0)));
    EXPECT_EQ(StatusTimeText(FrameTimeOf(*movie, 0)), " ???");
}

}  // namespace
