// The three palettes built into the viewer and the rule that picks one.
// A palette is 256 entries of 4 bytes, blue, green, red, 0 (the RGBQUAD
// layout); entry i is the colour of display value i. The tables here are
// the palettes' one definition: the Windows build also carries them as
// resources of type "COLMAP" (resources/colmap.rc, generated from these
// tables by the colmaprc tool and checked against them by the tests).
#pragma once

#include <cstdint>
#include <string>

#include "base/ResourceIds.h"

inline constexpr int kGreyColourMap = IDR_GREY_COLMAP;      // grey scale
inline constexpr int kEnergyColourMap = IDR_ENERGY_COLMAP;  // "Energy"
inline constexpr int kDuvColourMap = IDR_DUV_COLMAP;        // "DUV": Viraz Ozovovu
inline constexpr uint32_t kColourMapBytes = 256 * 4;

// The 1024 bytes of palette `resourceId` (kGreyColourMap, kEnergyColourMap or kDuvColourMap); null for any
// other id. The bytes live for the whole run.
const uint8_t* PaletteBytes(int resourceId);

// The palette to show: grey for a loaded colour movie (any non-zero
// `colour`), otherwise by `colMap`: 1 Energy, 2 Viraz Ozovovu, any other
// value grey.
int ChooseColourMap(bool fileLoaded, uint16_t colour, int32_t colMap);

// Copies the chosen palette into MappedInfo's colour table.
void LoadColourMap(bool fileLoaded, uint16_t colour, int32_t colMap);

// The resource script that carries the three palettes, as
// resources/colmap.rc holds it.
std::string ColourMapResourceScript();
