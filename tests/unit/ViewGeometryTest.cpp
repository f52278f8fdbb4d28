// Image view geometry: the zoom table, the layout of a frame in the client
// area, the scroll steps, the pixel under a client point and the raw value
// read-out.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"
#include "display/ViewGeometry.h"

namespace {

using testsupport::ViewerTest;

TEST(ViewGeometry, ZoomTable) {
    struct Case {
        int32_t zoom;
        int64_t length, toClient, toImage;
    } cases[] = {
        {0, 100, 100, 100},
        {0, 0, 0, 0},
        {1, 1, 1, 0},  // 1.5 and 0.66, toward zero
        {1, 2, 3, 1},
        {1, 3, 4, 2},
        {1, 100, 150, 66},
        {1, 120, 180, 80},
        {1, -1, -1, 0},  // a scroll of one column back
        {1, -3, -4, -2},
        {2, 7, 14, 3},
        {3, 5, 15, 1},
        {15, 65535, 983025, 4369},
        {15, -2, -30, 0},
        {-4, 9, 9, 9},   // negative steps count as 0
        {16, 2, 30, 0},  // steps above 15 as 15
        {INT32_MIN, 5, 5, 5},
        // Client lengths up to the int32 limit stay exact.
        {1, INT32_MAX, 3221225470, 1431655764},
        {15, INT32_MAX, 32212254705, 143165576},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageToClient(c.length, c.zoom), c.toClient) << "zoom " << c.zoom << ", length " << c.length;
        EXPECT_EQ(ClientToImage(c.length, c.zoom), c.toImage) << "zoom " << c.zoom << ", length " << c.length;
    }
}

// The zoom commands from 1:1 and the sixteen steps: out from 1:1 does
// nothing, in stops at step 15, and a stored step out of the table counts
// as its nearest end.
TEST(ViewGeometry, ZoomStepsStayWithinTheTable) {
    ViewZoom zoom{0};
    EXPECT_FALSE(ZoomOutLevel(zoom));
    EXPECT_EQ(zoom.Zoom, 0);
    for (int32_t expected = 1; expected <= 15; ++expected) {
        EXPECT_TRUE(ZoomInLevel(zoom));
        EXPECT_EQ(zoom, ViewZoom(expected));
    }
    EXPECT_FALSE(ZoomInLevel(zoom));
    EXPECT_EQ(zoom.Zoom, 15);
    EXPECT_TRUE(ZoomOutLevel(zoom));
    EXPECT_EQ(zoom, ViewZoom(14));

    zoom = ViewZoom{-3};  // shows as step 0
    EXPECT_FALSE(ZoomOutLevel(zoom));
    EXPECT_TRUE(ZoomInLevel(zoom));
    EXPECT_EQ(zoom, ViewZoom(1));
    zoom = ViewZoom{40};  // shows as step 15
    EXPECT_FALSE(ZoomInLevel(zoom));
    EXPECT_TRUE(ZoomOutLevel(zoom));
    EXPECT_EQ(zoom, ViewZoom(14));
}

// One layout: the image and client sizes, the scale (a zoom step, or 1:n
// for the shrunk tables), and what each axis shows.
struct LayoutCase {
    int32_t imageWidth, imageHeight, clientWidth, clientHeight, scale;
    int32_t hScrolling, imageLeft, scrollX, visibleWidth;
    int32_t vScrolling, scrollY, visibleHeight;
    int64_t paintWidth, paintHeight;
};

// A viewer without a movie, for the geometry alone.
class GeometryTest : public testsupport::LaidViewerTest {
protected:
    // Lays `c` out at `zoom` and checks the fields, the painted size and the
    // horizontal scroll bar.
    void ExpectLayout(const LayoutCase& c, ViewZoom zoom) {
        const MovieViewer& v = Laid(c.imageWidth, c.imageHeight, c.clientWidth, c.clientHeight, zoom);
        SCOPED_TRACE(testing::Message() << c.imageWidth << " x " << c.imageHeight << " in " << c.clientWidth << " x "
                                        << c.clientHeight << " at scale " << c.scale);
        EXPECT_EQ(v.ClientWidth, c.clientWidth);
        EXPECT_EQ(v.ClientHeight, c.clientHeight);
        EXPECT_EQ(v.HScrolling, c.hScrolling);
        EXPECT_EQ(v.ImageLeft, c.imageLeft);
        EXPECT_EQ(v.ScrollX, c.scrollX);
        EXPECT_EQ(v.VisibleWidth, c.visibleWidth);
        EXPECT_EQ(v.VScrolling, c.vScrolling);
        EXPECT_EQ(v.ScrollY, c.scrollY);
        EXPECT_EQ(v.VisibleHeight, c.visibleHeight);
        EXPECT_EQ(ImageToClient(v.VisibleWidth, zoom), c.paintWidth);
        EXPECT_EQ(ImageToClient(v.VisibleHeight, zoom), c.paintHeight);
        const ScrollBarSetting h = HorizontalBar(v);
        EXPECT_EQ(h.Max, c.hScrolling ? c.imageWidth : 0);
        EXPECT_EQ(h.Page, c.hScrolling ? c.visibleWidth : 0);
    }
};

TEST_F(GeometryTest, LayoutExamples) {
    const LayoutCase cases[] = {
        // Both axes scroll at 1.5: the middle of the image shows.
        {100, 80, 120, 100, 1, 1, 0, 10, 80, 1, 7, 66, 120, 99},
        // Fits: centred horizontally, at the top.
        {100, 80, 301, 200, 0, 0, 100, 0, 100, 0, 0, 80, 100, 80},
        {37, 23, 300, 200, 3, 0, 94, 0, 37, 0, 0, 23, 111, 69},
        // Exactly as large as the client area: fits.
        {120, 100, 120, 100, 0, 0, 0, 0, 120, 0, 0, 100, 120, 100},
        {80, 66, 120, 99, 1, 0, 0, 0, 80, 0, 0, 66, 120, 99},
        // One pixel too long scrolls, by one pixel.
        {121, 101, 120, 100, 0, 1, 0, 0, 120, 1, 0, 100, 120, 100},
        {122, 102, 120, 100, 0, 1, 0, 1, 120, 1, 1, 100, 120, 100},
        // A client area that is no whole number of zoomed pixels.
        {37, 23, 284, 184, 15, 1, 0, 9, 18, 1, 5, 12, 270, 180},
        // No client area yet: nothing shows, the image scrolls.
        {100, 80, 0, 0, 0, 1, 0, 50, 0, 1, 40, 0, 0, 0},
        {1, 1, 0, 0, 15, 1, 0, 0, 0, 1, 0, 0, 0, 0},
        {1, 1, 1, 1, 15, 1, 0, 0, 0, 1, 0, 0, 0, 0},
        // No image: nothing shows, nothing scrolls.
        {0, 0, 300, 200, 4, 0, 150, 0, 0, 0, 0, 0, 0, 0},
        // Negative client sizes count as 0.
        {10, 10, -5, -1, 0, 1, 0, 5, 0, 1, 5, 0, 0, 0},
        // The largest frames at the largest step, and a vast client area.
        {65535, 65535, 1920, 1080, 15, 1, 0, 32703, 128, 1, 32731, 72, 1920, 1080},
        {65535, 1, INT32_MAX, INT32_MAX, 15, 0, 1073250311, 0, 65535, 0, 0, 1, 983025, 15},
        {65535, 65535, 65535, 65535, 1, 1, 0, 10922, 43690, 1, 10922, 43690, 65535, 65535},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c, c.scale);
}

// Over a grid of sizes and every step: the part shown lies inside the image
// and its painting inside the client area; a fitting image is centred, a
// scrolled one shows its middle; at whole-number steps the client area holds
// no further column or row.
TEST_F(GeometryTest, LayoutKeepsThePaintingInside) {
    const int32_t imageSizes[] = {1, 2, 3, 37, 100, 641, 4096, 65535};
    const int32_t clientSizes[] = {0, 1, 2, 99, 100, 301, 1024, 65535};
    for (int32_t zoom = 0; zoom <= 15; ++zoom) {
        for (int32_t image : imageSizes) {
            for (int32_t client : clientSizes) {
                const MovieViewer& v = Laid(image, image, client, client, zoom);
                const std::string where =
                    std::to_string(image) + " in " + std::to_string(client) + " at step " + std::to_string(zoom);
                const int64_t zoomed = ImageToClient(image, zoom);
                ASSERT_EQ(v.HScrolling, zoomed > client ? 1 : 0) << where;
                ASSERT_GE(v.ScrollX, 0) << where;
                ASSERT_GE(v.VisibleWidth, 0) << where;
                ASSERT_LE(int64_t{v.ScrollX} + v.VisibleWidth, image) << where;
                ASSERT_LE(v.ImageLeft + ImageToClient(v.VisibleWidth, zoom), client) << where;
                if (v.HScrolling) {
                    ASSERT_EQ(v.ImageLeft, 0) << where;
                    const int32_t right = image - v.ScrollX - v.VisibleWidth;
                    ASSERT_TRUE(right == v.ScrollX || right == v.ScrollX + 1) << where;
                    if (zoom != 1) {
                        ASSERT_GT(ImageToClient(v.VisibleWidth + 1, zoom), client) << where;
                    }
                } else {
                    ASSERT_EQ(v.VisibleWidth, image) << where;
                    ASSERT_EQ(v.ScrollX, 0) << where;
                    const int64_t right = client - v.ImageLeft - zoomed;
                    ASSERT_TRUE(right == v.ImageLeft || right == v.ImageLeft + 1) << where;
                }
                // The vertical axis follows the same rules without centring.
                ASSERT_EQ(v.VScrolling, v.HScrolling) << where;
                ASSERT_EQ(v.ScrollY, v.ScrollX) << where;
                ASSERT_EQ(v.VisibleHeight, v.VisibleWidth) << where;
            }
        }
    }
}

TEST_F(GeometryTest, ScrollBarsShowRangePageAndPosition) {
    const MovieViewer& v = Laid(640, 480, 300, 200, 2);
    const ScrollBarSetting h = HorizontalBar(v), vert = VerticalBar(v);
    EXPECT_EQ(h.Max, 640);
    EXPECT_EQ(h.Page, 150);
    EXPECT_EQ(h.Position, 245);
    EXPECT_EQ(vert.Max, 480);
    EXPECT_EQ(vert.Page, 100);
    EXPECT_EQ(vert.Position, 190);

    // An axis that fits hides its bar.
    Laid(640, 90, 300, 200, 2);
    EXPECT_EQ(VerticalBar(v).Max, 0);
    EXPECT_EQ(VerticalBar(v).Page, 0);
    EXPECT_EQ(VerticalBar(v).Position, 0);
    EXPECT_EQ(HorizontalBar(v).Max, 640);
}

TEST(ViewGeometry, ScrollTargets) {
    // A 640-column image showing 200 columns from column 100.
    struct Case {
        int32_t code, position, scroll, target;
    } cases[] = {
        {kScrollLineBack, 0, 100, 99},
        {kScrollLineOn, 0, 100, 101},
        {kScrollPageBack, 0, 100, 0},
        {kScrollPageBack, 0, 150, 50},
        {kScrollPageOn, 0, 100, 200},
        {kScrollPageOn, 0, 400, 440},
        {kScrollThumbPosition, 300, 100, 300},
        {kScrollThumbTrack, 17, 100, 17},
        {kScrollThumbTrack, 441, 100, 440},  // the bar's range lets the thumb go one further
        {kScrollThumbTrack, 65535, 100, 440},
        {kScrollThumbTrack, -1, 100, 0},
        {kScrollToStart, 0, 100, 0},
        {kScrollToEnd, 0, 100, 440},
        {kScrollLineBack, 0, 0, 0},
        {kScrollLineOn, 0, 440, 440},
        {8, 0, 100, 100},  // SB_ENDSCROLL: no move
        {-1, 0, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.code, c.position, c.scroll, 200, 640), c.target)
            << "code " << c.code << " position " << c.position << " from " << c.scroll;
}

TEST_F(GeometryTest, ScrollingMovesThePaintedImage) {
    struct Case {
        int32_t zoom;
        ScrollAxis axis;
        int32_t code, position;
        int32_t scrollX, scrollY;  // after the request
        int64_t moved;             // client pixels the painting moves by
    } cases[] = {
        // 100 x 80 at step 1 in 120 x 100 shows from (10, 7).
        {1, ScrollAxis::Horizontal, kScrollLineOn, 0, 11, 7, -1},
        {1, ScrollAxis::Horizontal, kScrollLineBack, 0, 9, 7, 1},
        {1, ScrollAxis::Horizontal, kScrollToEnd, 0, 20, 7, -15},
        {1, ScrollAxis::Vertical, kScrollLineOn, 0, 10, 8, -1},
        {1, ScrollAxis::Vertical, kScrollToStart, 0, 10, 0, 10},
        {1, ScrollAxis::Vertical, kScrollPageOn, 0, 10, 14, -10},  // to 7 + 33, lowered to 14
        {1, ScrollAxis::Vertical, kScrollLineBack - 1, 0, 10, 7, 0},
        // 100 x 80 at step 3 in 120 x 100 shows 40 x 33 from (30, 23).
        {3, ScrollAxis::Horizontal, kScrollLineOn, 0, 31, 23, -3},
        {3, ScrollAxis::Vertical, kScrollThumbTrack, 3, 30, 3, 60},
        {3, ScrollAxis::Horizontal, kScrollThumbTrack, 30, 30, 23, 0},  // already there
    };
    for (const Case& c : cases) {
        MovieViewer& v = Laid(100, 80, 120, 100, c.zoom);
        EXPECT_EQ(ScrollView(v, c.axis, c.code, c.position, c.zoom), c.moved)
            << "step " << c.zoom << " code " << c.code << (c.axis == ScrollAxis::Vertical ? " vertical" : "");
        EXPECT_EQ(v.ScrollX, c.scrollX);
        EXPECT_EQ(v.ScrollY, c.scrollY);
    }

    // An axis that fits ignores every request.
    MovieViewer& v = Laid(100, 80, 120, 100, 0);
    for (int32_t code = kScrollLineBack; code <= kScrollToEnd; ++code) {
        EXPECT_EQ(ScrollView(v, ScrollAxis::Horizontal, code, 5, 0), 0);
        EXPECT_EQ(ScrollView(v, ScrollAxis::Vertical, code, 5, 0), 0);
    }
    EXPECT_EQ(v.ScrollX, 0);
    EXPECT_EQ(v.ScrollY, 0);

    // A new layout shows the middle again, wherever it was scrolled to.
    Laid(100, 80, 120, 100, 1);
    ScrollView(v, ScrollAxis::Horizontal, kScrollToEnd, 0, 1);
    ComputeViewGeometry(v, 121, 100, 1);
    EXPECT_EQ(v.ScrollX, 10);
}

TEST_F(GeometryTest, PixelUnderThePoint) {
    struct Layout {
        int32_t imageWidth, imageHeight, clientWidth, clientHeight, zoom;
    };
    struct Case {
        Layout layout;
        int32_t mx, my, x, y;
    } cases[] = {
        // Centred at (100, 0), no zoom.
        {{100, 80, 301, 200, 0}, 99, 0, -1, -1},  // the margin left of the image
        {{100, 80, 301, 200, 0}, 100, 0, 0, 0},
        {{100, 80, 301, 200, 0}, 199, 79, 99, 79},
        {{100, 80, 301, 200, 0}, 200, 10, -1, -1},  // right of the image
        {{100, 80, 301, 200, 0}, 150, 80, -1, -1},  // below the last row
        // Step 3 centred at (94, 0): ImageLeft + 5 is column 1.
        {{37, 23, 300, 200, 3}, 99, 0, 1, 0},
        {{37, 23, 300, 200, 3}, 93, 5, -1, -1},
        {{37, 23, 300, 200, 3}, 204, 68, 36, 22},
        {{37, 23, 300, 200, 3}, 205, 68, -1, -1},
        {{37, 23, 300, 200, 3}, 204, 69, -1, -1},
        // Step 1, scrolled to (10, 7), 80 x 66 shown in 120 x 99.
        {{100, 80, 120, 100, 1}, 0, 0, 10, 7},
        {{100, 80, 120, 100, 1}, 2, 2, 11, 8},
        {{100, 80, 120, 100, 1}, 119, 98, 89, 72},
        {{100, 80, 120, 100, 1}, 60, 99, -1, -1},  // the last client row shows no image row
        // Step 15, scrolled to (9, 5), 18 x 12 shown in 270 x 180: the strip
        // right of and below the painting shows no pixel, though the image
        // goes on there.
        {{37, 23, 284, 184, 15}, 0, 0, 9, 5},
        {{37, 23, 284, 184, 15}, 269, 179, 26, 16},
        {{37, 23, 284, 184, 15}, 270, 0, -1, -1},
        {{37, 23, 284, 184, 15}, 0, 180, -1, -1},
        // The largest frame at the largest step.
        {{65535, 65535, 1920, 1080, 15}, 1919, 1079, 32703 + 127, 32731 + 71},
        // No image.
        {{0, 0, 300, 200, 2}, 150, 0, -1, -1},
        // Points outside the client area.
        {{100, 80, 100, 80, 0}, -1, 0, -1, -1},
        {{100, 80, 100, 80, 0}, 0, -1, -1, -1},
        {{100, 80, 100, 80, 0}, 65535, 65535, -1, -1},
    };
    for (const Case& c : cases) {
        const Layout& l = c.layout;
        const MovieViewer& v = Laid(l.imageWidth, l.imageHeight, l.clientWidth, l.clientHeight, l.zoom);
        const ImagePoint p = PixelAt(v, c.mx, c.my, l.zoom);
        EXPECT_EQ(p.X, c.x) << "(" << c.mx << ", " << c.my << ") at step " << l.zoom;
        EXPECT_EQ(p.Y, c.y) << "(" << c.mx << ", " << c.my << ") at step " << l.zoom;
    }
}

// Every client pixel of the painting at a whole-number step lies on the
// image pixel the painting puts there: column ScrollX + (mx - ImageLeft) / z.
TEST_F(GeometryTest, PixelUnderThePointFollowsThePainting) {
    for (int32_t zoom : {0, 2, 5}) {
        const MovieViewer& v = Laid(13, 11, 40, 30, zoom);
        const int32_t factor = zoom == 0 ? 1 : zoom;
        for (int32_t my = 0; my < 30; ++my) {
            for (int32_t mx = 0; mx < 40; ++mx) {
                const int32_t dx = mx - v.ImageLeft;
                const bool painted = dx >= 0 && dx < v.VisibleWidth * factor && my < v.VisibleHeight * factor;
                const ImagePoint p = PixelAt(v, mx, my, zoom);
                if (painted) {
                    ASSERT_EQ(p.X, v.ScrollX + dx / factor) << mx << ", " << my << " step " << zoom;
                    ASSERT_EQ(p.Y, v.ScrollY + my / factor) << mx << ", " << my << " step " << zoom;
                } else {
                    ASSERT_EQ(p, ImagePoint{}) << mx << ", " << my << " step " << zoom;
                }
            }
        }
    }
}

TEST_F(GeometryTest, CursorMovesOnlyOnChange) {
    EXPECT_FALSE(MoveCursor(viewer_, {-1, -1}));  // as constructed
    EXPECT_TRUE(MoveCursor(viewer_, {3, 4}));
    EXPECT_EQ(viewer_.CursorX, 3);
    EXPECT_EQ(viewer_.CursorY, 4);
    EXPECT_FALSE(MoveCursor(viewer_, {3, 4}));
    EXPECT_TRUE(MoveCursor(viewer_, {3, 5}));
    EXPECT_TRUE(MoveCursor(viewer_, {4, 5}));
    EXPECT_TRUE(MoveCursor(viewer_, {}));
    EXPECT_EQ(viewer_.CursorX, -1);
    EXPECT_EQ(viewer_.CursorY, -1);
}

TEST(ViewGeometry, RawSamplesAtEveryDepth) {
    const uint32_t width = 5, height = 3;
    std::vector<uint16_t> samples;
    for (uint32_t i = 0; i < width * height; ++i) samples.push_back(static_cast<uint16_t>(i * 4099 + 1));
    samples[2] = 65535;
    samples[width * height - 1] = 4095;
    for (uint16_t depth : {1, 8, 9, 12, 16}) {
        std::vector<uint16_t> held = samples;
        if (depth <= 8)
            for (uint16_t& s : held) s &= 0xFF;
        const qmvwriter::Bytes raw = qmvwriter::RawPayload(held, depth);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                EXPECT_EQ(RawSample(raw.data(), width, depth, x, y), held[y * width + x])
                    << x << ", " << y << " depth " << depth;
    }
}

class PixelValueTest : public ViewerTest {
protected:
    // A movie whose sample (x, y) of frame f is 1000 f + 100 y + x, plus
    // 60000 in the top-left corner.
    std::string PatternMovie(uint32_t frames, uint16_t depth) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t f = 0; f < frames; ++f) {
            std::vector<uint16_t> samples;
            for (uint16_t y = 0; y < 3; ++y)
                for (uint16_t x = 0; x < 4; ++x) samples.push_back(static_cast<uint16_t>(1000 * f + 100 * y + x));
            samples[0] = static_cast<uint16_t>(60000 + f);
            if (depth <= 8)
                for (uint16_t& s : samples) s &= 0xFF;
            records.push_back({f * 0.01, qmvwriter::RawPayload(samples, depth)});
        }
        return Write("p.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(4, 3, depth), records));
    }

    int32_t ValueAt(int32_t x, int32_t y) {
        viewer_->MouseTracked = 1;
        viewer_->CursorX = x;
        viewer_->CursorY = y;
        return PixelValueUnderCursor(*viewer_, FileLoaded != 0, viewer_->Movie().MovieHeader.Depth);
    }
};

TEST_F(PixelValueTest, RawValueOfTheShownFrame) {
    ASSERT_TRUE(Open(PatternMovie(2, 16)));
    viewer_->StopPlay();
    viewer_->StepForward();  // frame 0
    EXPECT_EQ(ValueAt(0, 0), 60000);
    EXPECT_EQ(ValueAt(3, 0), 3);
    EXPECT_EQ(ValueAt(1, 2), 201);
    viewer_->StepForward();  // frame 1, in the other slot
    EXPECT_EQ(ValueAt(0, 0), 60001);
    EXPECT_EQ(ValueAt(3, 2), 1203);
    EXPECT_EQ(ValueAt(2, 1), 1102);
}

TEST_F(PixelValueTest, EightBitValues) {
    ASSERT_TRUE(Open(PatternMovie(1, 8)));
    EXPECT_EQ(ValueAt(0, 0), 60000 & 0xFF);
    EXPECT_EQ(ValueAt(3, 2), 203);
    EXPECT_EQ(ValueAt(2, 1), 102);
}

TEST_F(PixelValueTest, NothingToShow) {
    ASSERT_TRUE(Open(PatternMovie(1, 16)));
    ASSERT_EQ(ValueAt(1, 1), 101);
    const struct { int32_t x, y; } outside[] = {{-1, -1}, {-1, 0}, {0, -1}, {4, 0}, {0, 3}};
    for (const auto& p : outside) EXPECT_EQ(ValueAt(p.x, p.y), -1) << p.x << ", " << p.y;

    ValueAt(1, 1);
    viewer_->MouseTracked = 0;  // the mouse left the view
    EXPECT_EQ(PixelValueUnderCursor(*viewer_, true, 16), -1);
    EXPECT_EQ(ValueAt(1, 1), 101);
    EXPECT_EQ(PixelValueUnderCursor(*viewer_, false, 16), -1);  // no movie loaded

    viewer_->ClearMovie();
    EXPECT_EQ(ValueAt(1, 1), -1);
}

TEST_F(PixelValueTest, NoValueBeforeTheFirstFrame) {
    ASSERT_TRUE(Open(PatternMovie(3, 16)));  // starts playing; no frame read yet
    EXPECT_EQ(viewer_->CurFrame, -1);
    EXPECT_EQ(ValueAt(1, 1), -1);
}

// The scales below 1:1: 1:d shows d image pixels per client pixel.
TEST(ViewGeometry, ShrunkScaleTable) {
    struct Case {
        ViewZoom zoom;
        int64_t length, toClient, toImage;
    } cases[] = {
        {{0, 2}, 100, 50, 200},
        {{0, 3}, 100, 33, 300},
        {{0, 3}, 2, 0, 6},
        {{0, 3}, -7, -2, -21},  // scroll amounts round toward zero
        {{0, 64}, 8192, 128, 524288},
        {{0, 64}, INT32_MAX, 33554431, 137438953408},
        {{9, 4}, 100, 25, 400},   // shrunk, the zoom step plays no part
        {{0, 1}, 100, 100, 100},  // 1: no shrinking
        {{2, 0}, 7, 14, 3},       // below 1 counts as 1
        {{2, -5}, 7, 14, 3},
        {{0, 100}, 6400, 100, 409600},  // above 64 as 64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.zoom.Zoom << " 1:" << c.zoom.Shrink << ", length " << c.length);
        EXPECT_EQ(ImageToClient(c.length, c.zoom), c.toClient);
        EXPECT_EQ(ClientToImage(c.length, c.zoom), c.toImage);
    }
}

// All scales in one row: 1:64 .. 1:2, 1:1, 3:2, 2:1 .. 15:1.
TEST(ViewGeometry, ZoomLevelsRunThroughEveryScale) {
    ViewZoom zoom = ZoomAtLevel(kMinZoomLevel);
    EXPECT_EQ(zoom, ViewZoom(0, 64));
    EXPECT_FALSE(ZoomOutLevel(zoom));
    int32_t lastWidth = 0;
    for (int32_t level = kMinZoomLevel + 1; level <= kMaxZoom; ++level) {
        ASSERT_TRUE(ZoomInLevel(zoom));
        EXPECT_EQ(ZoomLevel(zoom), level);
        EXPECT_EQ(zoom, ZoomAtLevel(level));
        EXPECT_EQ(zoom.Shrink > 1, level < 0);
        EXPECT_TRUE(zoom.Shrink == 1 || zoom.Zoom == 0);
        const int32_t width = static_cast<int32_t>(ImageToClient(6400, zoom));
        EXPECT_GT(width, lastWidth) << "level " << level;  // each level larger than the one below
        lastWidth = width;
    }
    EXPECT_FALSE(ZoomInLevel(zoom));
    EXPECT_EQ(zoom, ViewZoom(15, 1));

    struct Case {
        ViewZoom from;
        int32_t steps;  // 0: ZoomOutLevel, else ZoomByLevels
        bool changed;
        ViewZoom to;
    } cases[] = {
        {{0, 1}, 0, false, {0, 1}},                                      // out from 1:1: nothing, as for the zoom steps
        {{1, 1}, 0, true, {0, 1}},          {{0, 2}, 0, true, {0, 3}},   // below 1:1 it goes on down
        {{0, 64}, 0, false, {0, 64}},       {{0, 1}, -1, true, {0, 2}},  // the wheel passes 1:1 both ways
        {{2, 1}, -4, true, {0, 3}},         {{0, 3}, 3, true, {1, 1}},          {{0, 2}, 1, true, {0, 1}},
        {{14, 1}, 5, true, {15, 1}},        {{0, 60}, -10, true, {0, 64}},      {{15, 1}, 1, false, {15, 1}},
        {{0, 5}, INT32_MIN, true, {0, 64}}, {{0, 5}, INT32_MAX, true, {15, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.Zoom << " 1:" << c.from.Shrink << " by " << c.steps);
        ViewZoom z = c.from;
        EXPECT_EQ(c.steps == 0 ? ZoomOutLevel(z) : ZoomByLevels(z, c.steps), c.changed);
        EXPECT_EQ(z, c.to);
    }
}

TEST(ViewGeometry, FitPicksTheLargestScaleShowingTheWholeFrame) {
    struct Case {
        int32_t imageWidth, imageHeight, clientWidth, clientHeight;
        ViewZoom fit;
    } cases[] = {
        {2048, 2048, 700, 650, {0, 4}},  // 1:3 is 683 rows, too tall
        {2048, 2048, 700, 683, {0, 3}},  {2048, 1024, 1024, 1000, {0, 2}},
        {640, 480, 640, 480, {0, 1}},                                  // exactly 1:1
        {640, 480, 639, 480, {0, 2}},    {100, 80, 150, 120, {1, 1}},  // 3:2 exactly
        {100, 80, 800, 600, {7, 1}},                                   // a small frame is enlarged
        {3, 3, 10000, 10000, {15, 1}},   {8192, 8192, 128, 128, {0, 64}},
        {8192, 8192, 100, 100, {0, 64}},  // nothing fits: the smallest scale
        {65535, 10, 0, 0, {0, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageWidth << " x " << c.imageHeight << " in " << c.clientWidth << " x "
                                        << c.clientHeight);
        ViewZoom zoom{5, 1};
        ASSERT_TRUE(FitZoom(c.imageWidth, c.imageHeight, c.clientWidth, c.clientHeight, zoom));
        EXPECT_EQ(zoom, c.fit);
    }
    ViewZoom zoom{5, 1};
    EXPECT_FALSE(FitZoom(0, 0, 300, 200, zoom));  // no frame: the scale stays
    EXPECT_FALSE(FitZoom(100, 0, 300, 200, zoom));
    EXPECT_EQ(zoom, ViewZoom(5, 1));
}

TEST(ViewGeometry, ZoomTexts) {
    struct Case {
        ViewZoom zoom;
        bool fit;
        const char* text;
    } cases[] = {
        {{0, 1}, false, " Zoom 1:1"},  {{1, 1}, false, " Zoom 3:2"}, {{4, 1}, false, " Zoom 4:1"},
        {{0, 3}, false, " Zoom 1:3"},  {{0, 64}, true, " Fit 1:64"}, {{15, 1}, true, " Fit 15:1"},
        {{-2, 1}, false, " Zoom 1:1"},  // shows as the step it is used as
    };
    for (const Case& c : cases) EXPECT_EQ(ZoomText(c.zoom, c.fit), c.text);
}

TEST_F(GeometryTest, ShrunkLayouts) {
    const LayoutCase cases[] = {
        // The whole frame, centred: 512 x 512 of 700 x 650.
        {2048, 2048, 700, 650, 4, 0, 94, 0, 2048, 0, 0, 2048, 512, 512},
        // Not a whole number of steps: 100 x 80 at 1:3 paints 33 x 26.
        {100, 80, 300, 200, 3, 0, 133, 0, 100, 0, 0, 80, 33, 26},
        // Still too large at 1:2: 700 x 650 client pixels hold 1400 x 1300.
        {2048, 2048, 700, 650, 2, 1, 0, 324, 1400, 1, 374, 1300, 700, 650},
        // One client pixel too wide at 1:2 scrolls; exactly as wide fits.
        {1402, 100, 700, 650, 2, 1, 0, 1, 1400, 0, 0, 100, 700, 50},
        {1401, 100, 700, 650, 2, 0, 0, 0, 1401, 0, 0, 100, 700, 50},
        {8192, 8192, 100, 100, 64, 1, 0, 896, 6400, 1, 896, 6400, 100, 100},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c, ViewZoom{0, c.scale});
}

TEST_F(GeometryTest, ShrunkScrollLimits) {
    const ViewZoom half{0, 2};
    struct Case {
        ScrollAxis axis;
        int32_t code, position;
        int32_t scrollX, scrollY;
        int64_t moved;
    } cases[] = {
        // 2048 x 2048 at 1:2 in 700 x 650 shows 1400 x 1300 from (324, 374).
        {ScrollAxis::Horizontal, kScrollLineOn, 0, 325, 374, 0},  // half a client pixel
        {ScrollAxis::Horizontal, kScrollPageOn, 0, 648, 374, -162},
        {ScrollAxis::Horizontal, kScrollToEnd, 0, 648, 374, -162},
        {ScrollAxis::Horizontal, kScrollThumbTrack, 649, 648, 374, -162},  // one past the last start
        {ScrollAxis::Vertical, kScrollToEnd, 0, 324, 748, -187},
        {ScrollAxis::Vertical, kScrollPageBack, 0, 324, 0, 187},
        {ScrollAxis::Vertical, kScrollThumbTrack, -3, 324, 0, 187},
    };
    for (const Case& c : cases) {
        MovieViewer& v = Laid(2048, 2048, 700, 650, half);
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        EXPECT_EQ(ScrollView(v, c.axis, c.code, c.position, half), c.moved);
        EXPECT_EQ(v.ScrollX, c.scrollX);
        EXPECT_EQ(v.ScrollY, c.scrollY);
    }
}

TEST(ViewGeometry, TenthsOfTheVisiblePart) {
    struct Case {
        int32_t tenths, scroll, visible, image, target;
    } cases[] = {
        {1, 100, 400, 1000, 140}, {-1, 100, 400, 1000, 60},
        {3, 100, 400, 1000, 220}, {1, 590, 400, 1000, 600},  // the last start
        {-1, 20, 400, 1000, 0},   {1, 0, 9, 20, 1},          // at least one pixel
        {1, 0, 400, 400, 0},      {-2, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TenthsTarget(c.tenths, c.scroll, c.visible, c.image), c.target)
            << c.tenths << " tenths from " << c.scroll << " of " << c.visible << " / " << c.image;
}

// The pixel under a point at the shrunk scales follows the stretch of the
// painting: d image pixels per client pixel when scrolled.
TEST_F(GeometryTest, PixelUnderThePointShrunk) {
    struct Case {
        int32_t imageWidth, imageHeight, clientWidth, clientHeight, shrink;
        int32_t mx, my, x, y;
    } cases[] = {
        {100, 80, 300, 200, 3, 133, 0, 0, 0},     // the top left pixel
        {100, 80, 300, 200, 3, 132, 0, -1, -1},   // the margin
        {100, 80, 300, 200, 3, 165, 25, 96, 76},  // the last client pixel painted: 32 * 100 / 33, 25 * 80 / 26
        {100, 80, 300, 200, 3, 166, 0, -1, -1},
        {100, 80, 300, 200, 3, 133, 26, -1, -1},
        {2048, 2048, 700, 650, 2, 0, 0, 324, 374},
        {2048, 2048, 700, 650, 2, 10, 7, 344, 388},
        {2048, 2048, 700, 650, 2, 699, 649, 1722, 1672},
        {2048, 2048, 700, 650, 4, 94 + 511, 511, 2044, 2044},
        {2048, 2048, 700, 650, 4, 94 + 512, 0, -1, -1},
    };
    for (const Case& c : cases) {
        const ViewZoom zoom{0, c.shrink};
        const MovieViewer& v = Laid(c.imageWidth, c.imageHeight, c.clientWidth, c.clientHeight, zoom);
        EXPECT_EQ(PixelAt(v, c.mx, c.my, zoom), (ImagePoint{c.x, c.y}))
            << c.imageWidth << " x " << c.imageHeight << " at 1:" << c.shrink << ", point " << c.mx << ", " << c.my;
    }
}

// Zooming about the cursor: after a new layout the same image pixel lies
// under the same client point on every axis that scrolls, unless the image
// ends first.
TEST_F(GeometryTest, ZoomKeepsThePixelUnderTheCursor) {
    const int32_t mx = 230, my = 170;
    int checked = 0;
    for (int32_t from = -8; from <= 8; ++from) {
        for (const int32_t by : {-2, -1, 1, 2}) {
            const ViewZoom before = ZoomAtLevel(from);
            ViewZoom after = before;
            ZoomByLevels(after, by);
            MovieViewer& v = Laid(3000, 2000, 640, 480, before);
            ScrollView(v, ScrollAxis::Horizontal, kScrollThumbTrack, v.ScrollX + 37, before);
            const ImagePoint pixel = PixelAt(v, mx, my, before);
            ASSERT_GE(pixel.X, 0);
            ComputeViewGeometry(v, 640, 480, after);
            const int32_t centredLeft = v.ImageLeft;
            KeepPixelAt(v, pixel, mx, my, after);
            const ImagePoint now = PixelAt(v, mx, my, after);
            SCOPED_TRACE(testing::Message() << "level " << from << " by " << by);
            // Where the image does not end first, the pixel stays put; a
            // fitting axis stays as laid out.
            if (!v.HScrolling) {
                EXPECT_EQ(v.ImageLeft, centredLeft);
            }
            if (!v.VScrolling) {
                EXPECT_EQ(v.ScrollY, 0);
            }
            if (v.HScrolling && v.ScrollX > 0 && v.ScrollX < v.ImageWidth - v.VisibleWidth) {
                EXPECT_EQ(now.X, pixel.X);
                ++checked;
            }
            if (v.VScrolling && v.ScrollY > 0 && v.ScrollY < v.ImageHeight - v.VisibleHeight) {
                EXPECT_EQ(now.Y, pixel.Y);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 40);  // the table above reaches the case it is about
    // Near the end of the image the first pixel shown stops at the last start.
    MovieViewer& v = Laid(3000, 2000, 640, 480, 2);
    KeepPixelAt(v, {2990, 1990}, 10, 10, 2);
    EXPECT_EQ(v.ScrollX, 3000 - 320);
    EXPECT_EQ(v.ScrollY, 2000 - 240);
    KeepPixelAt(v, {3, 4}, 600, 400, 2);
    EXPECT_EQ(v.ScrollX, 0);
    EXPECT_EQ(v.ScrollY, 0);
    KeepPixelAt(v, {-1, -1}, 100, 100, 2);  // no pixel: nothing moves
    EXPECT_EQ(v.ScrollX, 0);
}

TEST_F(GeometryTest, DraggingMovesTheImageWithTheMouse) {
    struct Case {
        ViewZoom zoom;
        int32_t dx, dy;
        int32_t scrollX, scrollY;
    } cases[] = {
        // 2048 x 2048 in 700 x 650: at 1:2 from (324, 374), at 4:1 from
        // (936, 943), at 3:2 from (791, 807).
        {{0, 2}, 10, -20, 304, 414},      {{0, 2}, 1000, 1000, 0, 0},  // clamped at the image's start
        {{0, 2}, -1000, -1000, 648, 748}, {{4, 1}, 8, -9, 934, 945},
        {{4, 1}, 3, 0, 936, 943},  // less than a zoomed pixel: no move yet
        {{1, 1}, 3, 3, 789, 805},
    };
    for (const Case& c : cases) {
        MovieViewer& v = Laid(2048, 2048, 700, 650, c.zoom);
        const ScrollPair to = PanTarget(v, v.ScrollX, v.ScrollY, c.dx, c.dy, c.zoom);
        EXPECT_EQ(to.X, c.scrollX) << c.zoom.Zoom << " 1:" << c.zoom.Shrink << " by " << c.dx;
        EXPECT_EQ(to.Y, c.scrollY) << c.zoom.Zoom << " 1:" << c.zoom.Shrink << " by " << c.dy;
    }
    // An axis that fits does not move.
    MovieViewer& v = Laid(2048, 100, 700, 650, ViewZoom{0, 2});
    const ScrollPair to = PanTarget(v, v.ScrollX, v.ScrollY, -50, -50, ViewZoom{0, 2});
    EXPECT_EQ(to.X, 424);
    EXPECT_EQ(to.Y, 0);
}

}  // namespace
