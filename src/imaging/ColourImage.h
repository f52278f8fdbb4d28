// The colour image of a mosaic frame as a plain picture: top row first,
// three samples per pixel, red, green, blue, rows packed without padding.
// It is what the viewer shows (the same kernels and border rule, see
// Demosaic.h) turned into the order image files and arrays use; the
// viewer's own display images stay bottom row first, blue, green, red.
#pragma once

#include <cstdint>
#include <vector>

// Working images of the conversions, kept by the caller so that a run of
// frames allocates only for the first one (or a larger one).
struct ColourImageScratch {
    std::vector<uint8_t> mosaic8, colour8;
    std::vector<uint16_t> mosaic16, colour16;
};

// Demosaics a raw frame (`height` rows of `width` samples, top row first;
// one byte per sample when depth <= 8, else two, least significant byte
// first) of a movie of colour kind `colour` into `out`: width * height
// pixels of three samples, each as wide as the raw ones (two bytes least
// significant first for depth > 8). The samples are demosaiced as they
// are, without an intensity window. Returns false, writing nothing, when
// `colour` is not a mosaic (see DemosaicKernelFor) or the working images
// could not be allocated.
bool RawColourImage(const uint8_t* raw, unsigned colour, uint32_t width, uint32_t height, uint16_t depth,
                    uint8_t* out, ColourImageScratch& scratch);

// The same for a mosaic already mapped to 8-bit display values, laid out as
// MapIntensity writes it (bottom row first, `mappedStride` bytes apart):
// `out` gets width * height pixels of three bytes.
bool MappedColourImage(const uint8_t* mapped, uint32_t mappedStride, unsigned colour, uint32_t width,
                       uint32_t height, uint8_t* out, ColourImageScratch& scratch);
