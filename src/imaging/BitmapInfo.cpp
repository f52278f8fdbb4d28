#include "imaging/BitmapInfo.h"

#include <cstring>
#include <initializer_list>

BitmapInfo MappedInfo;
BitmapInfo RgbInfo;

void InitBitmapInfos() {
    for (BitmapInfo* info : {&MappedInfo, &RgbInfo}) {
        std::memset(info, 0, sizeof *info);
        info->header.biSize = sizeof(BitmapInfoHeader);
        info->header.biPlanes = 1;
    }
    MappedInfo.header.biBitCount = 8;
    RgbInfo.header.biBitCount = 24;
}

void SizeBitmapInfos(uint32_t width, uint32_t height) {
    MappedInfo.header.biWidth = static_cast<int32_t>(width);
    MappedInfo.header.biHeight = static_cast<int32_t>(height);
    MappedInfo.header.biSizeImage = MappedStrideFor(width) * height;
    RgbInfo.header.biWidth = static_cast<int32_t>(width);
    RgbInfo.header.biHeight = static_cast<int32_t>(height);
    RgbInfo.header.biSizeImage = RgbStrideFor(width) * height;
}
