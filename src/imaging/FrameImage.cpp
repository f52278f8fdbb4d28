/*
 * Maps a raw frame through the intensity window, then demosaics the mapped bytes if the header's
 * colour kind has a kernel.
 */
#include "imaging/FrameImage.h"

#include "imaging/BitmapInfo.h"
#include "imaging/Demosaic.h"
#include "imaging/PixelMap.h"

bool MapRawFrame(const QmvHeader& header, const uint8_t* raw, int32_t lo, int32_t hi, IntensityTable& table,
                 uint8_t* mapped, uint8_t* rgb) {
    const uint32_t width = header.Width, height = header.Height;
    const uint32_t mappedStride = MappedStrideFor(width);
    if (!MapIntensity(raw, width, height, header.Depth, lo, hi, mapped, mappedStride, table)) return false;
    // Reads what MapIntensity just wrote, so it must follow it; without a kernel, rgb stays
    // untouched.
    if (const DemosaicKernel* kernel = DemosaicKernelFor(header.Colour))
        kernel->Bytes(mapped, mappedStride, rgb, RgbStrideFor(width), width, height);
    return true;
}
