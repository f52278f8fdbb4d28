#include "imaging/Demosaic.h"

#include <cstddef>
#include <span>

// Every pixel goes one of two ways. Pixels whose kernel terms all lie inside
// the image (all rows but the first and last, all columns but the first and
// last few) take a fast path with the full kernel sums written out. The rest
// go through the kernel tables, which leave out the terms outside the image.
// Both give the same bytes; the tables are the definition.

namespace {

// Output byte of each colour.
enum Channel : int { kBlue = 0, kGreen = 1, kRed = 2 };

struct Term {
    int dx;  // columns to the right
    int dy;  // stored rows up
    uint32_t weight;
};

// What a site does: the colour it carries itself and, by output byte, the
// kernel of each colour it lacks (the kernel of its own colour is empty).
struct SiteRule {
    Channel own;
    std::span<const Term> kernel[3];
};

// Images of samples of type T (8-bit display values or 16-bit raw
// samples); strides count samples.
template <typename T>
struct Images {
    const T* in;
    size_t inStride;
    T* out;
    size_t outStride;
    uint32_t width;
    uint32_t height;

    T In(uint32_t x, uint32_t y) const { return in[y * inStride + x]; }
    T* Out(uint32_t x, uint32_t y) const { return out + y * outStride + 3 * size_t{x}; }
};

// The border rule: the weighted mean over the terms inside the image.
template <typename T>
T BorderMean(const Images<T>& im, uint32_t x, uint32_t y, std::span<const Term> kernel) {
    uint32_t sum = 0;
    uint32_t weights = 0;
    for (const Term& t : kernel) {
        const int64_t nx = int64_t{x} + t.dx;
        const int64_t ny = int64_t{y} + t.dy;
        if (nx < 0 || ny < 0 || nx >= im.width || ny >= im.height) continue;
        sum += t.weight * im.In(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
        weights += t.weight;
    }
    // Only an image one pixel wide or high leaves a kernel with no term
    // inside; the pixel's own value stands in rather than a made-up colour.
    return weights != 0 ? static_cast<T>(sum / weights) : im.In(x, y);
}

template <typename T>
void BorderPixel(const Images<T>& im, uint32_t x, uint32_t y, const SiteRule& rule) {
    T* o = im.Out(x, y);
    for (int c = kBlue; c <= kRed; ++c) o[c] = c == rule.own ? im.In(x, y) : BorderMean(im, x, y, rule.kernel[c]);
}

// Three neighbouring input rows and one output row, for the fast path. The
// images never overlap, so the compiler may keep loaded values in registers
// across the stores.
template <typename T>
struct Rows {
    const T* __restrict c;  // the pixel's own row
    const T* __restrict u;  // the row above
    const T* __restrict d;  // the row below
    T* __restrict o;

    Rows(const Images<T>& im, uint32_t y)
        : c(im.in + y * im.inStride), u(c + im.inStride), d(c - im.inStride), o(im.out + y * im.outStride) {}

    void Put(size_t x, uint32_t blue, uint32_t green, uint32_t red) const {
        T* p = o + 3 * x;
        p[0] = static_cast<T>(blue);
        p[1] = static_cast<T>(green);
        p[2] = static_cast<T>(red);
    }
};

// ---------------------------------------------------------------------------
// Four-column mosaic

constexpr Term kFcGreenAtRed[] = {{1, 0, 6}, {0, 1, 6}, {0, -1, 6}, {-1, 1, 4}, {-1, -1, 4}, {-2, 0, 3}};
constexpr Term kFcGreenAtBlue[] = {{-1, 0, 6}, {0, 1, 6}, {0, -1, 6}, {1, 1, 4}, {1, -1, 4}, {2, 0, 3}};
// Blue at a red site, red at a green-after-red site: the colour sits left of
// the pixel, up and down one column to the right, and three to the right.
constexpr Term kFcLeftOfPixel[] = {{-1, 0, 3}, {1, 1, 2}, {1, -1, 2}, {3, 0, 1}};
// Red at a blue site, blue at a green-before-blue site: the mirror image.
constexpr Term kFcRightOfPixel[] = {{1, 0, 3}, {-1, 1, 2}, {-1, -1, 2}, {-3, 0, 1}};
// At a green site, the colour that lies straight above and below it.
constexpr Term kFcAboveBelow[] = {{0, 1, 2}, {0, -1, 2}, {-2, 0, 1}, {2, 0, 1}};

constexpr SiteRule kFcRed = {kRed, {kFcLeftOfPixel, kFcGreenAtRed, {}}};
constexpr SiteRule kFcBlue = {kBlue, {{}, kFcGreenAtBlue, kFcRightOfPixel}};
constexpr SiteRule kFcGreenAfterRed = {kGreen, {kFcAboveBelow, {}, kFcLeftOfPixel}};
constexpr SiteRule kFcGreenBeforeBlue = {kGreen, {kFcRightOfPixel, {}, kFcAboveBelow}};

// Sites by row parity and x mod 4.
constexpr const SiteRule* kFcSites[2][4] = {
    {&kFcRed, &kFcGreenAfterRed, &kFcGreenBeforeBlue, &kFcBlue},
    {&kFcGreenBeforeBlue, &kFcBlue, &kFcRed, &kFcGreenAfterRed},
};

// The same kernels with every term inside the image, for a group of four
// pixels from a column x with x mod 4 = 0. Every kernel weighs the rows above
// and below alike, so they enter as column sums v. Full sums 29, 8 and 6.
template <typename T>
struct FcGroup {
    uint32_t c[10];  // own row, columns x - 3 to x + 6
    uint32_t v[6];   // row above plus row below, columns x - 1 to x + 4

    // Written out element by element so that the values stay in registers.
    FcGroup(const Rows<T>& r, size_t x)
        : c{r.c[x - 3], r.c[x - 2], r.c[x - 1], r.c[x],     r.c[x + 1],
            r.c[x + 2], r.c[x + 3], r.c[x + 4], r.c[x + 5], r.c[x + 6]},
          v{Sum(r, x - 1), Sum(r, x), Sum(r, x + 1), Sum(r, x + 2), Sum(r, x + 3), Sum(r, x + 4)} {}
    static uint32_t Sum(const Rows<T>& r, size_t x) { return uint32_t{r.u[x]} + r.d[x]; }
    // Column x + i of the own row, and the column sum there.
    uint32_t C(int i) const { return c[i + 3]; }
    uint32_t V(int i) const { return v[i + 1]; }

    uint32_t GreenAtRed(int i) const { return (6u * (C(i + 1) + V(i)) + 4u * V(i - 1) + 3u * C(i - 2)) / 29u; }
    uint32_t GreenAtBlue(int i) const { return (6u * (C(i - 1) + V(i)) + 4u * V(i + 1) + 3u * C(i + 2)) / 29u; }
    uint32_t LeftOfPixel(int i) const { return (3u * C(i - 1) + 2u * V(i + 1) + C(i + 3)) / 8u; }
    uint32_t RightOfPixel(int i) const { return (3u * C(i + 1) + 2u * V(i - 1) + C(i - 3)) / 8u; }
    uint32_t AboveBelow(int i) const { return (2u * V(i) + C(i - 2) + C(i + 2)) / 6u; }
};

// ---------------------------------------------------------------------------
// Bayer mosaic

constexpr Term kBayerDiagonal[] = {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
constexpr Term kBayerCross[] = {{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1}};
constexpr Term kBayerLeftRight[] = {{-1, 0, 1}, {1, 0, 1}};
constexpr Term kBayerUpDown[] = {{0, 1, 1}, {0, -1, 1}};

constexpr SiteRule kBayerBlue = {kBlue, {{}, kBayerCross, kBayerDiagonal}};
constexpr SiteRule kBayerRed = {kRed, {kBayerDiagonal, kBayerCross, {}}};
constexpr SiteRule kBayerGreenInBlueRow = {kGreen, {kBayerLeftRight, {}, kBayerUpDown}};
constexpr SiteRule kBayerGreenInRedRow = {kGreen, {kBayerUpDown, {}, kBayerLeftRight}};

// Sites by row parity and x parity.
constexpr const SiteRule* kBayerSites[2][2] = {
    {&kBayerBlue, &kBayerGreenInBlueRow},
    {&kBayerGreenInRedRow, &kBayerRed},
};

template <typename T>
uint32_t BayerDiagonal(const Rows<T>& r, size_t x) {
    return (uint32_t{r.u[x - 1]} + r.u[x + 1] + r.d[x - 1] + r.d[x + 1]) / 4u;
}
template <typename T>
uint32_t BayerCross(const Rows<T>& r, size_t x) {
    return (uint32_t{r.c[x - 1]} + r.c[x + 1] + r.u[x] + r.d[x]) / 4u;
}
template <typename T>
uint32_t BayerLeftRight(const Rows<T>& r, size_t x) {
    return (uint32_t{r.c[x - 1]} + r.c[x + 1]) / 2u;
}
template <typename T>
uint32_t BayerUpDown(const Rows<T>& r, size_t x) {
    return (uint32_t{r.u[x]} + r.d[x]) / 2u;
}

template <typename T>
void FourColumn(const T* in, size_t inStride, T* out, size_t outStride, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    const Images<T> im{in, inStride, out, outStride, width, height};
    for (uint32_t y = 0; y < height; ++y) {
        const SiteRule* const* sites = kFcSites[y & 1];
        uint32_t x = 0;
        // Inner rows go four pixels at a time from column 4: a pixel's terms
        // reach three columns either side, so a group at x needs x + 6 inside.
        if (y > 0 && y + 1 < height && width > 10) {
            for (; x < 4; ++x) BorderPixel(im, x, y, *sites[x]);
            const Rows<T> r(im, y);
            if ((y & 1) == 0) {
                for (; x + 6 < width; x += 4) {
                    const FcGroup<T> g(r, x);
                    r.Put(x, g.LeftOfPixel(0), g.GreenAtRed(0), g.C(0));
                    r.Put(x + 1, g.AboveBelow(1), g.C(1), g.LeftOfPixel(1));
                    r.Put(x + 2, g.RightOfPixel(2), g.C(2), g.AboveBelow(2));
                    r.Put(x + 3, g.C(3), g.GreenAtBlue(3), g.RightOfPixel(3));
                }
            } else {
                for (; x + 6 < width; x += 4) {
                    const FcGroup<T> g(r, x);
                    r.Put(x, g.RightOfPixel(0), g.C(0), g.AboveBelow(0));
                    r.Put(x + 1, g.C(1), g.GreenAtBlue(1), g.RightOfPixel(1));
                    r.Put(x + 2, g.LeftOfPixel(2), g.GreenAtRed(2), g.C(2));
                    r.Put(x + 3, g.AboveBelow(3), g.C(3), g.LeftOfPixel(3));
                }
            }
        }
        for (; x < width; ++x) BorderPixel(im, x, y, *sites[x & 3]);
    }

    // The two corner exceptions replace the blue the kernel gave, each only
    // where the pixels it names exist. Bottom-left (a red site): p(1, 1).
    if (width >= 2 && height >= 2) im.Out(0, 0)[kBlue] = im.In(1, 1);
    // Top-right, when it is a green-after-red site (always so in the usual
    // geometry): the plain mean of p(W - 3, H - 1) and p(W - 1, H - 2)
    // instead of the kernel's weights 1 and 2.
    const uint32_t right = width - 1;
    const uint32_t top = height - 1;
    if (width >= 3 && height >= 2 && kFcSites[top & 1][right & 3] == &kFcGreenAfterRed) {
        im.Out(right, top)[kBlue] = static_cast<T>((uint32_t{im.In(right - 2, top)} + im.In(right, top - 1)) / 2);
    }
}

template <typename T>
void Bayer(const T* in, size_t inStride, T* out, size_t outStride, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    const Images<T> im{in, inStride, out, outStride, width, height};
    for (uint32_t y = 0; y < height; ++y) {
        const SiteRule* const* sites = kBayerSites[y & 1];
        uint32_t x = 0;
        // Inner rows go two pixels at a time from column 2: a pixel's terms
        // reach one column either side, so a pair at x needs x + 2 inside.
        if (y > 0 && y + 1 < height && width > 4) {
            for (; x < 2; ++x) BorderPixel(im, x, y, *sites[x]);
            const Rows<T> r(im, y);
            if ((y & 1) == 0) {
                for (; x + 2 < width; x += 2) {
                    r.Put(x, r.c[x], BayerCross(r, x), BayerDiagonal(r, x));
                    r.Put(x + 1, BayerLeftRight(r, x + 1), r.c[x + 1], BayerUpDown(r, x + 1));
                }
            } else {
                for (; x + 2 < width; x += 2) {
                    r.Put(x, BayerUpDown(r, x), r.c[x], BayerLeftRight(r, x));
                    r.Put(x + 1, BayerDiagonal(r, x + 1), BayerCross(r, x + 1), r.c[x + 1]);
                }
            }
        }
        for (; x < width; ++x) BorderPixel(im, x, y, *sites[x & 1]);
    }
}

}  // namespace

void DemosaicFourColumn(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t width,
                        uint32_t height) {
    FourColumn(in, inStride, out, outStride, width, height);
}

void DemosaicBayer(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t width,
                   uint32_t height) {
    Bayer(in, inStride, out, outStride, width, height);
}

void DemosaicFourColumn16(const uint16_t* in, size_t inStride, uint16_t* out, size_t outStride, uint32_t width,
                          uint32_t height) {
    FourColumn(in, inStride, out, outStride, width, height);
}

void DemosaicBayer16(const uint16_t* in, size_t inStride, uint16_t* out, size_t outStride, uint32_t width,
                     uint32_t height) {
    Bayer(in, inStride, out, outStride, width, height);
}

const DemosaicKernel* DemosaicKernelFor(unsigned colour) {
    static constexpr DemosaicKernel kFourColumn{DemosaicFourColumn, DemosaicFourColumn16};
    static constexpr DemosaicKernel kBayer{DemosaicBayer, DemosaicBayer16};
    switch (colour) {
        case 1:
            return &kFourColumn;
        case 2:
            return &kBayer;
        default:
            return nullptr;
    }
}
