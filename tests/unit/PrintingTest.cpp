/*
 * Checks the caption text printed for a frame, the rectangle an image gets on the page, and the
 * pausing of playback around a print. The first two tests are tables of inputs and exact results
 * for functions called without a viewer. The last drives the fixture's viewer and reads the host's
 * counters to see that playback was waited for and restarted.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ViewerTestSupport.h"
#include "output/Printing.h"

namespace {

// A negative shot prints as Z and its magnitude; INT32_MIN is in the table because 2147483648 does
// not fit an int32_t. Times keep six significant digits, so 1234567 becomes 1.23457e+06.
TEST(PrintCaption, ShotFrameAndTime) {
    struct Case {
        int32_t shot, frame;
        double time;
        const char* caption;
    } const cases[] = {
        {123, 17, 0.0125, "Shot 123, frame 17, time 0.0125"},
        {-77, 3, 0.5, "Shot Z77, frame 3, time 0.5"},
        {0, 0, 0, "Shot 0, frame 0, time 0"},
        {INT32_MIN, 1, 1e-7, "Shot Z2147483648, frame 1, time 1e-07"},
        {INT32_MAX, INT32_MAX, 1234567.0, "Shot 2147483647, frame 2147483647, time 1.23457e+06"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintCaption(c.shot, c.frame, c.time), c.caption) << c.shot;
}

// Margins are the caption height above and below and its mean character width at each side. In the
// first case 300 / 30 = 10 and 20 leave 970 x 660; 660 / 128 gives scale 5, so 640 x 640 at (175,
// 30). Scale 0 with a size means shrunk, with no size nothing to draw.
TEST(PlaceImageOnPage, EnlargesCentresOrShrinks) {
    struct Case {
        const char* what;
        PageLayoutInput page;  // page w, h; caption w, h, length; image w, h
        PagePlacement placed;  // x, y, w, h, scale
    } const cases[] = {
        {"whole enlargement, height limits", {990, 700, 300, 20, 30, 128, 128}, {175, 30, 640, 640, 5}},
        {"whole enlargement, width limits", {990, 700, 300, 20, 30, 300, 10}, {45, 335, 900, 30, 3}},
        {"no caption margin", {100, 100, 0, 0, 0, 10, 10}, {0, 0, 100, 100, 10}},
        {"exact fit", {990, 700, 300, 20, 30, 970, 660}, {10, 20, 970, 660, 1}},
        {"too wide: shrunk to the area's width", {990, 700, 300, 20, 30, 2000, 1000}, {10, 107, 970, 485, 0}},
        {"too tall: shrunk to the area's height", {990, 700, 300, 20, 30, 500, 3000}, {440, 20, 110, 660, 0}},
        {"a line of pixels keeps one row", {990, 700, 300, 20, 30, 10000, 1}, {10, 349, 970, 1, 0}},
        {"largest frame on a small page", {200, 100, 10, 10, 1, 65535, 65535}, {60, 10, 80, 80, 0}},
        {"no width left", {20, 700, 300, 20, 30, 8, 8}, {0, 0, 0, 0, 0}},
        {"no height left", {990, 40, 300, 20, 30, 8, 8}, {0, 0, 0, 0, 0}},
        {"nothing to print on", {0, 0, 0, 0, 0, 8, 8}, {0, 0, 0, 0, 0}},
        {"empty image", {990, 700, 300, 20, 30, 0, 128}, {0, 0, 0, 0, 0}},
        {"failed measurement", {100, 100, -50, -20, 5, 10, 10}, {0, 0, 100, 100, 10}},
    };
    for (const Case& c : cases) {
        const PagePlacement p = PlaceImageOnPage(c.page);
        EXPECT_EQ(p.X, c.placed.X) << c.what;
        EXPECT_EQ(p.Y, c.placed.Y) << c.what;
        EXPECT_EQ(p.Width, c.placed.Width) << c.what;
        EXPECT_EQ(p.Height, c.placed.Height) << c.what;
        EXPECT_EQ(p.Scale, c.placed.Scale) << c.what;
    }
}

using testsupport::ViewerTest;

// While held, playback is stopped and its thread has ended; afterwards it
// runs again in the direction it had.
TEST_F(ViewerTest, PrintingHoldsPlaybackAndResumesIt) {
    for (int direction : {1, -1, 0}) {
        // The previous pass leaves playback running, so each direction starts from a stop.
        viewer_->StopPlay();
        if (direction > 0) viewer_->TogglePlay();
        if (direction < 0) viewer_->PlayBackward();
        ASSERT_EQ(viewer_->Play, direction);
        // Counted after playback began, so only the hold's own wait and restart show up below.
        const int waits = host_.waits, starts = host_.playbackStarts;
        {
            PlaybackHold hold(*viewer_);
            EXPECT_EQ(viewer_->Play, 0) << direction;
            // Expected for direction 0 too: the hold waits even when nothing plays.
            EXPECT_GT(host_.waits, waits) << direction;
        }
        EXPECT_EQ(viewer_->Play, direction);
        EXPECT_EQ(host_.playbackStarts, starts + (direction != 0 ? 1 : 0)) << direction;
    }
}

}  // namespace
