#include "playback/FrameMapping.h"

#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "imaging/Demosaic.h"
#include "imaging/PixelMap.h"
#include "movie/MovieLoader.h"
#include "base/FrameProfile.h"
#include "playback/MovieViewer.h"
#include "base/Settings.h"
#include "shell/Startup.h"

bool ShowsColourImage(unsigned colour) {
    return colour == 1 || colour == 2;
}

bool MapRawFrame(const uint8_t* raw, int32_t lo, int32_t hi, IntensityTable& table, uint8_t* mapped, uint8_t* rgb) {
    const uint32_t width = MovieHeader.Width, height = MovieHeader.Height;
    const uint32_t mappedStride = MappedStrideFor(width);
    if (!MapIntensity(raw, width, height, MovieHeader.Depth, lo, hi, mapped, mappedStride, table)) return false;
    const unsigned colour = MovieHeader.Colour;
    if (colour == 1)
        DemosaicFourColumn(mapped, mappedStride, rgb, RgbStrideFor(width), width, height);
    else if (colour == 2)
        DemosaicBayer(mapped, mappedStride, rgb, RgbStrideFor(width), width, height);
    return true;
}

bool MapFrame(MovieViewer& viewer, int slot) {
    // The limits may change on the other thread meanwhile: one pair serves
    // the whole frame.
    const int32_t lo = ViewerSettings.ImageMin;
    const int32_t hi = ViewerSettings.ImageMax;
    {
        PhaseTimer mapping(FramePhase::Map);
        if (!MapRawFrame(viewer.Raw[slot], lo, hi, viewer.Intensity, viewer.Mapped[slot], viewer.Rgb[slot]))
            return false;
    }
    PhaseTimer handing(FramePhase::BitmapUpdate);
    return viewer.Host().UpdateBitmap(slot, ShowsColourImage(MovieHeader.Colour));
}

void RefreshDisplay(MovieViewer& viewer) {
    if (viewer.Play != 0 || !FileLoaded || !viewer.HasFrame()) return;
    viewer.Host().WaitForPlaybackEnd();
    if (MapFrame(viewer, viewer.Shown)) viewer.ShowFrameChange();
}

void ReloadColourMap(MovieViewer& viewer) {
    LoadColourMap(FileLoaded != 0, MovieHeader.Colour, ViewerSettings.ColMap);
    RefreshDisplay(viewer);
}
