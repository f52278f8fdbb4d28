// The region and line on the image: the client point to pixel rule carried
// past the painting, the pixel edges in the client area, clipping, and the
// editing by mouse presses and drags.
#include <gtest/gtest.h>

#include "ViewerTestSupport.h"
#include "analysis/ImageShapes.h"
#include "analysis/RegionReadout.h"
#include "display/ViewGeometry.h"

namespace {

using ShapesTest = testsupport::LaidViewerTest;

const ViewZoom kZooms[] = {ViewZoom{0}, ViewZoom{1}, ViewZoom{2}, ViewZoom{5}, ViewZoom{0, 3}};

// Wherever the read-out's rule finds a pixel, the nearest pixel is that
// one; elsewhere it is the frame's border pixel toward the point.
TEST_F(ShapesTest, NearestPixelFollowsTheReadoutAndClampsBeyondIt) {
    for (const ViewZoom zoom : kZooms) {
        for (const auto& size : {std::pair{37, 23}, std::pair{300, 200}}) {
            const MovieViewer& v = Laid(size.first, size.second, 120, 90, zoom);
            for (int32_t my = -20; my < 110; my += 3) {
                for (int32_t mx = -20; mx < 140; mx += 3) {
                    const ImagePoint exact = PixelAt(v, mx, my, zoom);
                    const ImagePoint nearest = NearestPixelAt(v, mx, my, zoom);
                    ASSERT_GE(nearest.X, 0);
                    ASSERT_LT(nearest.X, v.ImageWidth);
                    ASSERT_GE(nearest.Y, 0);
                    ASSERT_LT(nearest.Y, v.ImageHeight);
                    if (exact.X >= 0) {
                        ASSERT_EQ(nearest, exact) << mx << ", " << my;
                    }
                }
            }
            // Far left and above: the first pixel shown's row and column
            // clamp to the frame's first ones only when nothing is scrolled.
            const ImagePoint corner = NearestPixelAt(v, -10000, -10000, zoom);
            EXPECT_EQ(corner, (ImagePoint{0, 0}));
            const ImagePoint far = NearestPixelAt(v, 100000, 100000, zoom);
            EXPECT_EQ(far, (ImagePoint{v.ImageWidth - 1, v.ImageHeight - 1}));
        }
    }
    viewer_.ImageWidth = 0;
    EXPECT_EQ(NearestPixelAt(viewer_, 5, 5, 0), ImagePoint{});
}

// The client edge of each visible column is the first client pixel the
// read-out puts on that column or a later one (shrunk, a client pixel
// stands for several columns).
TEST_F(ShapesTest, ColumnAndRowEdgesAreWhereTheReadoutChanges) {
    for (const ViewZoom zoom : kZooms) {
        const MovieViewer& v = Laid(300, 200, 120, 90, zoom);
        for (int32_t x = v.ScrollX + 1; x < v.ScrollX + v.VisibleWidth; ++x) {
            const int64_t edge = ClientXOfColumn(v, x, zoom);
            if (edge >= v.ImageLeft + ImageToClient(v.VisibleWidth, zoom)) break;  // shrunk: past the painting
            ASSERT_GE(PixelAt(v, static_cast<int32_t>(edge), 0, zoom).X, x) << "column " << x;
            ASSERT_LT(PixelAt(v, static_cast<int32_t>(edge - 1), 0, zoom).X, x) << "column " << x;
            if (zoom.Shrink <= 1) {
                ASSERT_EQ(PixelAt(v, static_cast<int32_t>(edge), 0, zoom).X, x) << "column " << x;
            }
        }
        for (int32_t y = v.ScrollY + 1; y < v.ScrollY + v.VisibleHeight; ++y) {
            const int64_t edge = ClientYOfRow(v, y, zoom);
            if (edge >= ImageToClient(v.VisibleHeight, zoom)) break;
            ASSERT_GE(PixelAt(v, v.ImageLeft, static_cast<int32_t>(edge), zoom).Y, y) << "row " << y;
            ASSERT_LT(PixelAt(v, v.ImageLeft, static_cast<int32_t>(edge - 1), zoom).Y, y) << "row " << y;
        }
    }
    // Centred at 1:1: column 0 starts at ImageLeft; at 3:1 column 2 at +6.
    const MovieViewer& v = Laid(10, 10, 100, 100, 3);
    EXPECT_EQ(ClientXOfColumn(v, 0, 3), v.ImageLeft);
    EXPECT_EQ(ClientXOfColumn(v, 2, 3), v.ImageLeft + 6);
    EXPECT_EQ(ClientYOfRow(v, 10, 3), 30);
}

TEST(ShapeClipping, RegionsAndLinesStayInsideTheFrame) {
    EXPECT_EQ(RegionBetween({5, 7}, {2, 3}), (PixelRect{2, 3, 4, 5}));
    EXPECT_EQ(RegionBetween({4, 4}, {4, 4}), (PixelRect{4, 4, 1, 1}));
    struct Case {
        PixelRect in;
        std::optional<PixelRect> out;
    } cases[] = {
        {{0, 0, 10, 10}, PixelRect{0, 0, 10, 10}},
        {{-3, -2, 5, 5}, PixelRect{0, 0, 2, 3}},
        {{8, 9, 10, 10}, PixelRect{8, 9, 2, 1}},
        {{10, 0, 1, 1}, std::nullopt},
        {{0, -5, 3, 5}, std::nullopt},
        {{2, 2, 0, 4}, std::nullopt},
        {{INT32_MAX - 1, 0, INT32_MAX, 1}, std::nullopt},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ClipToFrame(c.in, 10, 10), c.out) << c.in.x << ", " << c.in.y;
    // Lines in frames of other width than height: x is held by the width,
    // y by the height.
    struct LineCase {
        PixelLine in;
        int32_t width, height;
        std::optional<PixelLine> out;
    } lines[] = {
        {{-4, 3, 20, -1}, 10, 8, PixelLine{0, 3, 9, 0}},
        {{2, 12, 5, 30}, 10, 8, PixelLine{2, 7, 5, 7}},  // below a wide frame
        {{12, 2, 30, 5}, 8, 10, PixelLine{7, 2, 7, 5}},  // right of a tall frame
        {{3, 9, 3, -9}, 40, 6, PixelLine{3, 5, 3, 0}},   // through a band
        {{1, 1, 2, 2}, 0, 8, std::nullopt},
        {{1, 1, 2, 2}, 8, 0, std::nullopt},
    };
    for (const LineCase& c : lines)
        EXPECT_EQ(ClampLine(c.in, c.width, c.height), c.out) << c.width << " x " << c.height;
}

// A 40 x 30 frame at 2:1 in a 200 x 100 client area: centred at x 60, so
// pixel (x, y) covers client (60 + 2x .. 61 + 2x, 2y .. 2y + 1).
class EditorTest : public ShapesTest {
protected:
    void SetUp() override {
        Laid(40, 30, 200, 100, 2);
        editor_.ShowSize(40, 30);
    }
    static int32_t Cx(int32_t x) { return 60 + 2 * x; }
    static int32_t Cy(int32_t y) { return 2 * y; }

    Grip Press(AnalysisTool tool, int32_t x, int32_t y, PressKeys keys = {}) {
        return editor_.Press(viewer_, 2, tool, keys, Cx(x), Cy(y));
    }
    bool DragTo(int32_t mx, int32_t my) { return editor_.Drag(viewer_, 2, mx, my); }

    ShapeEditor editor_;
};

TEST_F(EditorTest, DrawingARegionAndALine) {
    EXPECT_EQ(Press(AnalysisTool::Rectangle, 10, 5), Grip::NewRegion);
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{10, 5, 1, 1}));  // a click is one pixel
    EXPECT_TRUE(DragTo(Cx(4), Cy(2)));                             // dragged up and left
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{4, 2, 7, 4}));
    EXPECT_FALSE(DragTo(Cx(4) + 1, Cy(2) + 1));  // the same pixel
    EXPECT_TRUE(DragTo(1000, 1000));             // past the frame: its last pixel
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{10, 5, 30, 25}));
    editor_.EndDrag();
    EXPECT_FALSE(DragTo(Cx(0), Cy(0)));

    EXPECT_EQ(Press(AnalysisTool::Line, 30, 20), Grip::NewLine);
    DragTo(Cx(2), -50);
    EXPECT_EQ(editor_.Shapes().Line, (PixelLine{30, 20, 2, 0}));
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{10, 5, 30, 25}));  // untouched
}

TEST_F(EditorTest, ThePointerPansUnlessAModifierOrAHandleSaysOtherwise) {
    EXPECT_EQ(Press(AnalysisTool::Pointer, 10, 10), Grip::Pan);
    EXPECT_FALSE(editor_.Dragging());
    EXPECT_FALSE(DragTo(Cx(20), Cy(20)));
    EXPECT_EQ(editor_.Shapes(), ImageShapes{});

    EXPECT_EQ(Press(AnalysisTool::Pointer, 10, 10, {true, false}), Grip::NewRegion);
    DragTo(Cx(12), Cy(13));
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{10, 10, 3, 4}));
    EXPECT_EQ(Press(AnalysisTool::Pointer, 1, 2, {true, true}), Grip::NewLine);
    DragTo(Cx(5), Cy(2));
    EXPECT_EQ(editor_.Shapes().Line, (PixelLine{1, 2, 5, 2}));
    // Ctrl alone is no gesture here.
    EXPECT_EQ(Press(AnalysisTool::Pointer, 30, 25, {false, true}), Grip::Pan);
    // Inside the region but away from its border the pointer still pans;
    // on the border it moves the region.
    editor_.SetShapes({PixelRect{10, 10, 10, 10}, std::nullopt});
    EXPECT_EQ(Press(AnalysisTool::Pointer, 15, 15), Grip::Pan);
    EXPECT_EQ(editor_.Press(viewer_, 2, AnalysisTool::Pointer, {}, Cx(15), Cy(10) + 1), Grip::RegionMove);
}

TEST_F(EditorTest, HandlesResizeAndGripsMove) {
    editor_.SetShapes({PixelRect{10, 10, 10, 5}, PixelLine{2, 25, 8, 25}});
    // The bottom right corner of the outline is at the edge after pixel
    // (19, 14): client (Cx(20), Cy(15)).
    EXPECT_EQ(editor_.Press(viewer_, 2, AnalysisTool::Pointer, {}, Cx(20) + 2, Cy(15) - 3), Grip::RegionCorner);
    DragTo(Cx(5), Cy(3));  // over the opposite corner: the region turns round it
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{5, 3, 6, 8}));
    editor_.EndDrag();

    // Moving with the rectangle tool from inside; stopped by the frame.
    EXPECT_EQ(Press(AnalysisTool::Rectangle, 7, 7), Grip::RegionMove);
    DragTo(Cx(7 + 100), Cy(7 - 100));
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{34, 0, 6, 8}));
    editor_.EndDrag();

    // A line's end, then the whole line, which keeps inside the frame.
    EXPECT_EQ(Press(AnalysisTool::Line, 8, 25), Grip::LineEnd);
    DragTo(Cx(8), Cy(29));
    EXPECT_EQ(editor_.Shapes().Line, (PixelLine{2, 25, 8, 29}));
    editor_.EndDrag();
    EXPECT_EQ(Press(AnalysisTool::Pointer, 2, 25), Grip::LineEnd);
    DragTo(Cx(0), Cy(25));
    EXPECT_EQ(editor_.Shapes().Line, (PixelLine{0, 25, 8, 29}));
    editor_.EndDrag();
    EXPECT_EQ(Press(AnalysisTool::Line, 4, 27), Grip::LineMove);
    DragTo(Cx(4 + 3), Cy(27 + 5));
    EXPECT_EQ(editor_.Shapes().Line, (PixelLine{3, 25, 11, 29}));
    editor_.EndDrag();
    // Away from the line the line tool draws a new one.
    EXPECT_EQ(Press(AnalysisTool::Line, 30, 2), Grip::NewLine);
    EXPECT_EQ(editor_.Shapes().Line, (PixelLine{30, 2, 30, 2}));
}

TEST_F(EditorTest, EscClearsAndEachMovieSizeKeepsItsOwn) {
    editor_.SetShapes({PixelRect{1, 2, 3, 4}, PixelLine{0, 0, 39, 29}});
    const ImageShapes drawn = editor_.Shapes();
    editor_.ShowSize(16, 8);
    EXPECT_EQ(editor_.Shapes(), ImageShapes{});
    editor_.SetShapes({PixelRect{10, 6, 20, 20}, std::nullopt});
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{10, 6, 6, 2}));  // clipped to the frame
    editor_.ShowSize(40, 30);
    EXPECT_EQ(editor_.Shapes(), drawn);
    editor_.ShowSize(16, 8);
    EXPECT_EQ(editor_.Shapes().Region, (PixelRect{10, 6, 6, 2}));
    EXPECT_TRUE(editor_.Clear());
    EXPECT_FALSE(editor_.Clear());
    editor_.ShowSize(40, 30);
    editor_.ShowSize(16, 8);  // cleared stays cleared
    EXPECT_EQ(editor_.Shapes(), ImageShapes{});
    // No frame: every press pans.
    viewer_.ImageWidth = 0;
    EXPECT_EQ(Press(AnalysisTool::Rectangle, 1, 1), Grip::Pan);
}

}  // namespace

namespace {

// The status bar's statistics: of the part of the region inside the frame,
// from the raw samples as stored.
TEST(RegionReadout, StatisticsOfTheShownFrameAndTheirText) {
    // 4 x 3 frame of 12-bit samples 100 * row + column, little-endian.
    uint8_t raw[4 * 3 * 2];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int v = 100 * y + x + 4000;
            raw[2 * (4 * y + x)] = static_cast<uint8_t>(v & 0xFF);
            raw[2 * (4 * y + x) + 1] = static_cast<uint8_t>(v >> 8);
        }
    RegionStats s = StatsOfRegion(raw, 4, 3, 12, PixelRect{2, 1, 10, 10});  // clipped to 2 x 2
    EXPECT_EQ(s.pixels, 4u);
    EXPECT_EQ(s.min, 4102u);
    EXPECT_EQ(s.max, 4203u);
    EXPECT_DOUBLE_EQ(s.mean, 4152.5);
    EXPECT_EQ(RegionStatusText(PixelRect{2, 1, 10, 10}, s),
              "10 x 10 at 2, 1:  mean 4152.50  sd 57.74  min 4102  max 4203");
    EXPECT_EQ(RegionShortText(s), "mean 4152.50  sd 57.74  min 4102  max 4203");
    s = StatsOfRegion(raw, 4, 3, 12, PixelRect{3, 2, 1, 1});  // one pixel
    EXPECT_EQ(RegionStatusText(PixelRect{3, 2, 1, 1}, s), "1 x 1 at 3, 2:  mean 4203.00  sd 0.00  min 4203  max 4203");
    s = StatsOfRegion(raw, 4, 3, 12, PixelRect{4, 0, 2, 2});  // outside
    EXPECT_EQ(s.pixels, 0u);
    EXPECT_EQ(RegionStatusText(PixelRect{4, 0, 2, 2}, s), "2 x 2 at 4, 0:  no pixels");
    EXPECT_EQ(RegionShortText(s), "no pixels");
    EXPECT_EQ(StatsOfRegion(nullptr, 4, 3, 12, PixelRect{0, 0, 1, 1}).pixels, 0u);
}

TEST(RegionReadout, TraceLines) {
    EXPECT_EQ(TraceProgressText(812, 2000, false), "812 of 2000 frames");
    EXPECT_EQ(TraceProgressText(0, 1, true), "0 of 1 frame, cancelled");
    // The frames that could not be read: the first few by number, each
    // reason after the frames in a row that share it, the rest counted.
    const TraceFailure damaged3{3, 0, FrameFaultKind::Undecodable, "the JPEG-2000 data is damaged"};
    const TraceFailure damaged7{7, 0, FrameFaultKind::Undecodable, "the JPEG-2000 data is damaged"};
    const TraceFailure short9{9, 0, FrameFaultKind::ShortRecord, "its record holds 9 bytes, a frame needs 10"};
    const TraceFailure damaged12{12, 0, FrameFaultKind::Undecodable, "the JPEG-2000 data is damaged"};
    const TraceFailure short15{15, 0, FrameFaultKind::ShortRecord, "its record holds 9 bytes, a frame needs 10"};
    struct Case {
        std::vector<TraceFailure> failures;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{short9}, "frame 9 could not be read: its record holds 9 bytes, a frame needs 10"},
        {{damaged3, damaged7}, "2 frames could not be read: 3, 7 (the JPEG-2000 data is damaged)"},
        {{damaged3, short9, damaged12},
         "3 frames could not be read: 3 (the JPEG-2000 data is damaged), 9 (its record holds 9 bytes, a frame needs "
         "10), 12 (the JPEG-2000 data is damaged)"},
        {{damaged3, damaged7, short9, damaged12},
         "4 frames could not be read: 3, 7 (the JPEG-2000 data is damaged), 9 (its record holds 9 bytes, a frame "
         "needs 10) and 1 more"},
        {{damaged3, damaged7, damaged12, short9, short15},
         "5 frames could not be read: 3, 7, 12 (the JPEG-2000 data is damaged) and 2 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnreadableFramesText(c.failures), c.text) << c.failures.size();
}

}  // namespace
