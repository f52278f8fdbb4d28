// Movies side by side: where panes, labels and views go for one to four
// panes, which pane a point falls in, and the label's words.
#include <gtest/gtest.h>

#include <cstring>

#include "display/PaneLayout.h"

namespace {

// Checks the pane geometry, the lookup of a point and the label text as plain function calls, with
// no window. LayOutPanes takes a pane count, an area, a label height and a frame width, and its
// rectangles also feed PaneAt. The expected numbers therefore depend on the 18 and 2 passed in
// each layout call.
TEST(PaneLayout, OnePaneIsTheWholeAreaWithoutLabelOrFrame) {
    const auto panes = LayOutPanes(1, 640, 480, 18, 2);
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_EQ(panes[0].View.Left, 0);
    EXPECT_EQ(panes[0].View.Top, 0);
    EXPECT_EQ(panes[0].View.Right, 640);
    EXPECT_EQ(panes[0].View.Bottom, 480);
    EXPECT_EQ(panes[0].Label.Bottom - panes[0].Label.Top, 0);
}

TEST(PaneLayout, CellsTileTheAreaAndViewsSitBelowTheirLabels) {
    struct Case {
        int count;
        int32_t width, height;
        int columns, rows;
    };
    // Odd sizes force uneven halves: 801 splits into 400 and 401. The 5 x 3 area gives cells
    // smaller than an 18-pixel label with its frame, so views must shrink to nothing instead of
    // turning inside out.
    for (const Case c : {Case{2, 801, 600, 2, 1}, Case{3, 801, 601, 2, 2}, Case{4, 800, 600, 2, 2},
                         Case{4, 5, 3, 2, 2}}) {
        SCOPED_TRACE(c.count);
        const auto panes = LayOutPanes(c.count, c.width, c.height, 18, 2);
        ASSERT_EQ(panes.size(), static_cast<size_t>(c.count));
        int64_t area = 0;
        for (size_t i = 0; i < panes.size(); ++i) {
            const PaneRects& p = panes[i];
            area += int64_t{p.Cell.Right - p.Cell.Left} * (p.Cell.Bottom - p.Cell.Top);
            // Row by row, two columns; widths differ by at most one pixel.
            EXPECT_EQ(p.Cell.Left == 0, i % 2 == 0);
            EXPECT_EQ(p.Cell.Top == 0, i < 2);
            EXPECT_LE(std::abs((p.Cell.Right - p.Cell.Left) - c.width / 2), 1);
            // Label above the view, both inside the cell, nothing negative.
            EXPECT_EQ(p.View.Top, p.Label.Bottom);
            EXPECT_GE(p.Label.Top, p.Cell.Top);
            EXPECT_LE(p.View.Bottom, p.Cell.Bottom);
            EXPECT_LE(p.View.Left, p.View.Right);
            EXPECT_LE(p.View.Top, p.View.Bottom);
            for (size_t j = 0; j < i; ++j) {  // cells do not overlap
                const PaneBox& a = panes[j].Cell;
                const bool apart = a.Right <= p.Cell.Left || p.Cell.Right <= a.Left || a.Bottom <= p.Cell.Top ||
                                   p.Cell.Bottom <= a.Top;
                EXPECT_TRUE(apart) << j << " and " << i;
            }
        }
        // With no overlap, cells inside the area that add up to all of it leave no gap. Three
        // panes leave the fourth cell empty, so their sum falls short.
        if (c.count != 3) {
            EXPECT_EQ(area, int64_t{c.width} * c.height);
        }
    }
    const auto big = LayOutPanes(4, 800, 600, 18, 2);
    // The last cell starts at 400, 300. The frame of 2 puts the view's left at 402 and the label's
    // top at 302, the label's 18 puts the view's top at 320, and the right edge is 800 - 2 = 798.
    EXPECT_EQ(big[3].View.Left, 402);
    EXPECT_EQ(big[3].Label.Top, 302);
    EXPECT_EQ(big[3].View.Top, 320);
    EXPECT_EQ(big[3].View.Right, 798);
}

TEST(PaneLayout, PointsFindTheirPane) {
    const auto panes = LayOutPanes(3, 800, 600, 18, 2);
    EXPECT_EQ(PaneAt(panes, 10, 10), 0);
    // Right and bottom edges are exclusive: x 799 is still in pane 1, while x 800 below is in
    // none.
    EXPECT_EQ(PaneAt(panes, 799, 0), 1);
    EXPECT_EQ(PaneAt(panes, 0, 599), 2);
    EXPECT_EQ(PaneAt(panes, 700, 500), -1);  // the empty fourth cell
    EXPECT_EQ(PaneAt(panes, 800, 10), -1);
}

TEST(PaneLayout, LabelSaysShotCameraFrameTimeAndWhy) {
    char camera[64] = {};
    // The outer blanks must go and the inner tab must become a single space.
    std::strcpy(camera, " Phantom\tv2 ");
    EXPECT_EQ(PaneLabelText(40123, camera, 12, 0.0125, TimeMatch::Inside, ""),
              "Shot 40123 | Phantom v2 | frame 0012 | 0.0125 s");
    // A negative shot number is written with z for the minus sign, so -7 gives z7.
    EXPECT_EQ(PaneLabelText(-7, camera, 0, 0.0, TimeMatch::Before, ""),
              "Shot z7 | Phantom v2 | frame 0000 | 0.0000 s | before its first frame");
    char none[64] = {};
    EXPECT_EQ(PaneLabelText(5, none, 99, 2.5, TimeMatch::After, "frame 99 cannot be shown: the JPEG-2000 data is damaged"),
              "Shot 5 | frame 0099 | 2.5000 s | after its last frame | frame 99 cannot be shown: the JPEG-2000 data is "
              "damaged");
    // Frame -1 and an absent time each drop their part together with its separator, as the empty
    // camera name does.
    EXPECT_EQ(PaneLabelText(5, none, -1, std::nullopt, TimeMatch::Inside, ""), "Shot 5");
}

}  // namespace
