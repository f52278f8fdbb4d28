// The tool-bar bitmap as the build draws it from
// tools/toolbar/toolbar_icons.txt: the layout the tool bar expects, the
// button-face grey kept for the background, and the pictures the buttons
// name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

constexpr int kSide = 24;
constexpr int kPictures = 24;
constexpr int kWidth = kSide * kPictures;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kButtonFace{192, 192, 192};

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t{d[at + 3]} << 24;
}
uint16_t Le16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

class ToolbarBitmap : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(QMV_TOOLBAR_BMP, std::ios::binary);
        ASSERT_TRUE(in) << QMV_TOOLBAR_BMP;
        file_.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_GE(file_.size(), 14u + 40 + 1024 + kWidth * kSide);
    }

    // Colour-table index of pixel (x, y) of picture n, y from the top.
    int Index(int n, int x, int y) const {
        const size_t rows = Le32(file_, 10);
        return file_[rows + size_t(kSide - 1 - y) * kWidth + n * kSide + x];
    }
    Rgb Colour(int index) const {
        const size_t at = 14 + 40 + 4 * size_t(index);
        return {file_[at + 2], file_[at + 1], file_[at]};
    }
    Rgb Pixel(int n, int x, int y) const { return Colour(Index(n, x, y)); }
    bool Drawn(int n, int x, int y) const { return !(Pixel(n, x, y) == kButtonFace); }

    int DrawnCount(int n) const {
        int count = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) count += Drawn(n, x, y);
        return count;
    }
    // Drawn pixels in column x of picture n.
    int ColumnHeight(int n, int x) const {
        int count = 0;
        for (int y = 0; y < kSide; ++y) count += Drawn(n, x, y);
        return count;
    }

    std::vector<uint8_t> file_;
};

TEST_F(ToolbarBitmap, IsOne8BitStripOf24Pictures) {
    EXPECT_EQ(std::memcmp(file_.data(), "BM", 2), 0);
    EXPECT_EQ(Le32(file_, 2), file_.size());
    EXPECT_EQ(Le32(file_, 10), 14u + 40 + 256 * 4);  // pixels right after the colour table
    EXPECT_EQ(Le32(file_, 14), 40u);                 // BITMAPINFOHEADER
    EXPECT_EQ(Le32(file_, 18), uint32_t{kWidth});
    EXPECT_EQ(Le32(file_, 22), uint32_t{kSide});  // positive: rows bottom-up
    EXPECT_EQ(Le16(file_, 26), 1);                // planes
    EXPECT_EQ(Le16(file_, 28), 8);                // bits per pixel
    EXPECT_EQ(Le32(file_, 30), 0u);               // BI_RGB
    EXPECT_EQ(Le32(file_, 46), 256u);             // colours in the table
    EXPECT_EQ(file_.size(), 14u + 40 + 256 * 4 + kWidth * kSide);
}

TEST_F(ToolbarBitmap, ButtonFaceGreyIsTheBackgroundOnly) {
    // The tool bar makes the button-face grey transparent: exactly one table
    // entry in use may carry it, and every picture's corners are background.
    std::set<int> used;
    for (int n = 0; n < kPictures; ++n)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) used.insert(Index(n, x, y));
    int faces = 0;
    for (int i : used) faces += Colour(i) == kButtonFace;
    EXPECT_EQ(faces, 1);
    for (int n = 0; n < kPictures; ++n) {
        EXPECT_FALSE(Drawn(n, 0, 0)) << "picture " << n;
        EXPECT_FALSE(Drawn(n, kSide - 1, 0)) << "picture " << n;
    }
}

TEST_F(ToolbarBitmap, UnusedPicturesAreBlankTheOthersDrawn) {
    for (int n = 0; n < kPictures; ++n) {
        const bool blank = n == 1 || n == 23;
        if (blank) {
            EXPECT_EQ(DrawnCount(n), 0) << "picture " << n;
        } else {
            EXPECT_GE(DrawnCount(n), 60) << "picture " << n;
        }
    }
}

TEST_F(ToolbarBitmap, PlayPicturesPointTheirWay) {
    // Backward play and previous frame are the mirror images of play and
    // next frame.
    for (auto [left, right] : {std::pair{13, 15}, std::pair{17, 16}})
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                ASSERT_EQ(Pixel(left, x, y), Pixel(right, kSide - 1 - x, y))
                    << "pictures " << left << " and " << right << " at " << x << ", " << y;

    // A triangle pointing right: tall at its left end, a point at its right.
    int first = 0, last = kSide - 1;
    while (first < last && ColumnHeight(15, first) == 0) ++first;
    while (last > first && ColumnHeight(15, last) == 0) --last;
    EXPECT_GE(ColumnHeight(15, first), 16);
    EXPECT_LE(ColumnHeight(15, last), 3);
    // The stop square: every drawn column equally tall.
    for (int x = 0; x < kSide; ++x) {
        if (ColumnHeight(14, x) != 0) {
            EXPECT_EQ(ColumnHeight(14, x), ColumnHeight(14, 5)) << "column " << x;
        }
    }
}

TEST_F(ToolbarBitmap, PicturesHaveTheirColours) {
    // Share of the drawn pixels of picture n in columns x0 to x1 - 1 and
    // rows y0 to y1 - 1 for which `test` holds.
    auto share = [this](int n, int x0, int y0, int x1, int y1, auto test) {
        int drawn = 0, hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Drawn(n, x, y)) ++drawn, hits += test(Pixel(n, x, y));
        return drawn ? double(hits) / drawn : 0.0;
    };
    auto blue = [](Rgb c) { return c.b > c.r + 64 && c.b > c.g + 64; };
    auto yellow = [](Rgb c) { return c.r > 200 && c.g > 120 && c.b < 64; };
    auto green = [](Rgb c) { return c.g > c.r + 64 && c.g > c.b + 64; };
    auto grey = [](Rgb c) { return c.r == c.g && c.g == c.b; };
    auto light = [](Rgb c) { return c.r + c.g + c.b > 600; };
    auto dark = [](Rgb c) { return c.r + c.g + c.b < 300; };
    constexpr int S = kSide;

    EXPECT_GT(share(0, 0, 0, S, S, blue), 0.9);     // blue i
    EXPECT_GT(share(7, 0, 0, S, S, yellow), 0.9);   // sun
    EXPECT_GT(share(8, 0, 0, S, 15, dark), 0.9);    // dark cloud
    EXPECT_GT(share(8, 0, 15, S, S, blue), 0.9);    // rain
    EXPECT_EQ(share(12, 0, 0, 7, S, green), 1.0);   // green frame
    EXPECT_GT(share(12, 0, 0, S, S, blue), 0.05);   // ruled blue lines
    EXPECT_EQ(share(19, 0, 0, S, 19, green), 1.0);  // the go-to arrow
    EXPECT_EQ(share(19, 0, 20, S, S, dark), 1.0);   // onto a line
    EXPECT_GT(share(9, 0, 0, 11, S, light), 0.7);   // white half
    EXPECT_EQ(share(9, 13, 0, S, S, dark), 1.0);    // black half
    EXPECT_EQ(share(10, 0, 0, S, S, grey), 1.0);    // two greys
    EXPECT_GT(share(10, 0, 0, 11, S, light), 0.7);  // light grey half
    EXPECT_EQ(share(10, 13, 0, S, S, light), 0.0);  // mid grey half
    for (int n : {13, 14, 15, 16, 17, 18}) EXPECT_EQ(share(n, 0, 0, S, S, blue), 1.0) << "picture " << n;
}

}  // namespace
