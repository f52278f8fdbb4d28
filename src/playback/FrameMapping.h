// Turning the raw frame of a viewer slot into its display image and bitmap
// (imaging/FrameImage.h does the arithmetic), and mapping the shown frame
// again after the intensity window or the colour map changed.
#pragma once

class MovieViewer;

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
