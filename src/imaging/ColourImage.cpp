#include "imaging/ColourImage.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "imaging/Demosaic.h"

namespace {

void Demosaic(const DemosaicKernel& kernel, const uint8_t* in, size_t inStride, uint8_t* out, uint32_t width,
              uint32_t height) {
    kernel.Bytes(in, static_cast<uint32_t>(inStride), out, 3 * width, width, height);
}
void Demosaic(const DemosaicKernel& kernel, const uint16_t* in, size_t inStride, uint16_t* out, uint32_t width,
              uint32_t height) {
    kernel.Words(in, inStride, out, size_t{3} * width, width, height);
}

// Demosaics a mosaic stored bottom row first into `image` (bottom row first,
// blue, green, red, as the display image) and writes it to `out` top row
// first, red, green, blue, each sample as the host holds it (little-endian,
// as the movie's samples).
template <typename T>
void ColourImageOf(const DemosaicKernel& kernel, const T* mosaic, size_t stride, uint32_t width, uint32_t height,
                   std::vector<T>& image, uint8_t* out) {
    const size_t row = size_t{3} * width;
    image.resize(row * height);
    Demosaic(kernel, mosaic, stride, image.data(), width, height);
    for (uint32_t y = 0; y < height; ++y) {
        const T* in = &image[(height - 1 - y) * row];
        uint8_t* to = out + y * row * sizeof(T);
        for (uint32_t x = 0; x < width; ++x) {
            const T rgb[3] = {in[3 * x + 2], in[3 * x + 1], in[3 * x]};
            std::memcpy(to + 3 * size_t{x} * sizeof(T), rgb, sizeof rgb);
        }
    }
}

// The raw frame's rows turned bottom first, as the demosaic takes them.
template <typename T>
void RawColourImageOf(const DemosaicKernel& kernel, const uint8_t* raw, uint32_t width, uint32_t height,
                      std::vector<T>& mosaic, std::vector<T>& image, uint8_t* out) {
    const size_t row = width;
    mosaic.resize(row * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&mosaic[(height - 1 - y) * row], raw + y * row * sizeof(T), row * sizeof(T));
    ColourImageOf(kernel, mosaic.data(), row, width, height, image, out);
}

}  // namespace

bool RawColourImage(const uint8_t* raw, unsigned colour, uint32_t width, uint32_t height, uint16_t depth,
                    uint8_t* out, ColourImageScratch& scratch) {
    const DemosaicKernel* kernel = DemosaicKernelFor(colour);
    if (!kernel) return false;
    if (width == 0 || height == 0) return true;  // no pixels: nothing to write
    try {
        if (depth <= 8)
            RawColourImageOf(*kernel, raw, width, height, scratch.mosaic8, scratch.colour8, out);
        else
            RawColourImageOf(*kernel, raw, width, height, scratch.mosaic16, scratch.colour16, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool MappedColourImage(const uint8_t* mapped, uint32_t mappedStride, unsigned colour, uint32_t width,
                       uint32_t height, uint8_t* out, ColourImageScratch& scratch) {
    const DemosaicKernel* kernel = DemosaicKernelFor(colour);
    if (!kernel) return false;
    if (width == 0 || height == 0) return true;  // no pixels: nothing to write
    try {
        ColourImageOf(*kernel, mapped, mappedStride, width, height, scratch.colour8, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
