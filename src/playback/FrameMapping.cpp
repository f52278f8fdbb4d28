/*
 * Takes a slot's raw frame to its bitmap in two timed steps, and sends the slot on show through
 * them again when display settings change.
 */
#include "playback/FrameMapping.h"

#include "base/FrameProfile.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "imaging/ColourMaps.h"
#include "imaging/FrameImage.h"
#include "playback/MovieViewer.h"

bool MapFrame(MovieViewer& viewer, int slot) {
    // The limits may change on the other thread meanwhile: one pair serves
    // the whole frame.
    const int32_t lo = viewer.Settings->ImageMin;
    const int32_t hi = viewer.Settings->ImageMax;
    {
        PhaseTimer mapping(FramePhase::Map);
        if (!MapRawFrame(viewer.Movie().MovieHeader, viewer.Raw[slot], lo, hi, viewer.Intensity, viewer.Mapped[slot], viewer.Rgb[slot]))
            return false;
    }
    // The mapping timer ended with its block, so the two phases are timed apart; a failed mapping
    // has already returned and never reaches the bitmap.
    PhaseTimer handing(FramePhase::BitmapUpdate);
    return viewer.Host().UpdateBitmap(slot, ShowsColourImage(viewer.Movie().MovieHeader.Colour));
}

void RefreshDisplay(MovieViewer& viewer) {
    if (viewer.Play != 0 || !FileLoaded || !viewer.HasFrame()) return;
    // Comes before MapFrame, which overwrites the shown slot's image buffers.
    viewer.Host().WaitForPlaybackEnd();
    if (MapFrame(viewer, viewer.Shown)) viewer.ShowFrameChange();
}

void ReloadColourMap(MovieViewer& viewer) {
    // Loaded even while Play is not 0, when the refresh below returns at once.
    LoadColourMap(FileLoaded != 0, viewer.Movie().MovieHeader.Colour, viewer.Settings->ColMap);
    RefreshDisplay(viewer);
}
