/*
 * Sets up and sizes the two bitmap descriptions; sizing picks the row stride by bit count, so
 * InitBitmapInfos must run first.
 */
#include "imaging/BitmapInfo.h"

#include <cstring>
#include <initializer_list>

BitmapInfo MappedInfo;
BitmapInfo RgbInfo;

void InitBitmapInfos() {
    for (BitmapInfo* info : {&MappedInfo, &RgbInfo}) {
        // Wipes the palette too, and leaves biCompression 0 (BI_RGB).
        std::memset(info, 0, sizeof *info);
        info->header.biSize = sizeof(BitmapInfoHeader);
        info->header.biPlanes = 1;
    }
    MappedInfo.header.biBitCount = 8;
    RgbInfo.header.biBitCount = 24;
}

void DescribeImage(BitmapInfo& info, uint32_t width, uint32_t height) {
    info.header.biWidth = static_cast<int32_t>(width);
    info.header.biHeight = static_cast<int32_t>(height);
    // For 5 x 2 pixels: 8-bit rows pad to 8 bytes, 16 in all; 24-bit rows pad from 15 to 16, 32 in
    // all.
    info.header.biSizeImage = (info.header.biBitCount == 24 ? RgbStrideFor(width) : MappedStrideFor(width)) * height;
}

void SizeBitmapInfos(uint32_t width, uint32_t height) {
    DescribeImage(MappedInfo, width, height);
    DescribeImage(RgbInfo, width, height);
}
