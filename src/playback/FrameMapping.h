// Turning the raw frame of a viewer slot into its display image and
// bitmap, and mapping the shown frame again after the intensity window or
// the colour map changed.
#pragma once

#include <cstdint>

class IntensityTable;
class MovieViewer;

// Maps a raw frame of the loaded movie through the window (lo, hi) into the
// 8-bit display image `mapped` and, for colour movies, demosaics that into
// the 24-bit image `rgb` (unused otherwise). The images are laid out as the
// viewer's slots hold them; `table` is the caller's own. False when the
// table could not be allocated.
bool MapRawFrame(const uint8_t* raw, int32_t lo, int32_t hi, IntensityTable& table, uint8_t* mapped, uint8_t* rgb);

// Maps Raw[slot] through the intensity window into Mapped[slot] and, for
// colour movies, demosaics it into Rgb[slot]; then has the slot's bitmap
// made or refreshed. True when the slot has a bitmap afterwards.
bool MapFrame(MovieViewer& viewer, int slot);

// Maps the shown frame again and shows it, while playback is stopped and a
// movie is loaded; otherwise does nothing (the next frame played is mapped
// with the new settings anyway).
void RefreshDisplay(MovieViewer& viewer);

// Loads the colour map the settings choose, then refreshes as above.
void ReloadColourMap(MovieViewer& viewer);

// True when the movie's frames are colour mosaics shown as 24-bit images.
bool ShowsColourImage(unsigned colour);
