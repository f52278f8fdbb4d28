// Turning an 8-bit colour-filter mosaic into a 24-bit colour image. Every
// pixel of the input carries one of red, green and blue; the other two are
// weighted means of neighbouring pixels that carry them.
//
// Both images belong to the caller (in the viewer: the slot's Mapped and Rgb
// images); nothing is allocated and nothing outside the two images is kept,
// so both functions may run on the playback thread.
//
// Images are stored bottom row first: (x, y) is column x of stored row y,
// and a neighbour "above" lies in stored row y + 1. The output holds three
// bytes per pixel, blue, green, red; its padding bytes (beyond 3 * width in
// each row) are never written. inStride must be at least width,
// outStride at least 3 * width, and the two images must not overlap.
//
// Each missing colour is the sum of weight * value over the kernel terms
// whose neighbour lies inside the image, divided by the sum of those terms'
// weights and rounded down.
//
// The four-column mosaic is meant for a width that is a multiple of 4 and at
// least 8 and an even height, the Bayer mosaic for an even width of at least
// 4 and an even height. Any other size, down to 1 x 1, is demosaiced by the
// same kernels and border rule, so a movie of an unusual size still shows
// its colours. Each corner exception of the four-column mosaic applies only
// where its corner is the site it is made for and the pixels it names exist;
// elsewhere that corner follows the kernel. A colour none of whose terms lies
// inside the image (possible only in an image one pixel wide or high) takes
// the pixel's own value. A width or height of 0 writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Four-column mosaic (movie Colour 1). Even rows run red, green, green, blue;
// odd rows are the same shifted by two columns.
void DemosaicFourColumn(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t width,
                        uint32_t height);

// Bayer mosaic (movie Colour 2). Even rows run blue, green; odd rows green,
// red. All weights are 1.
void DemosaicBayer(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t width,
                   uint32_t height);

// The same for 16-bit samples (the raw samples of a colour movie rather
// than its display values), with the same kernels, border rule and corner
// exceptions; strides count samples.
void DemosaicFourColumn16(const uint16_t* in, size_t inStride, uint16_t* out, size_t outStride, uint32_t width,
                          uint32_t height);
void DemosaicBayer16(const uint16_t* in, size_t inStride, uint16_t* out, size_t outStride, uint32_t width,
                     uint32_t height);

// The kernel of one mosaic, for either sample width.
struct DemosaicKernel {
    void (*Bytes)(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t width,
                  uint32_t height);
    void (*Words)(const uint16_t* in, size_t inStride, uint16_t* out, size_t outStride, uint32_t width,
                  uint32_t height);
};

// The kernel for a movie of colour kind `colour` (the header's Colour): the
// four-column mosaic for 1, the Bayer mosaic for 2. Null for every other
// kind, exactly those that ShowsColourImage turns down. Every colour image
// of a mosaic frame chooses its kernel here.
const DemosaicKernel* DemosaicKernelFor(unsigned colour);
