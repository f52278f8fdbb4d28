// The viewer configuration dialog's rules: the slow-down factors offered,
// which one the list opens on, where the palette preview strips go, how the
// map choice lands in ColMap and what the caller applies afterwards, and
// the help tips of its controls.
#pragma once

#include <cstdint>

#include "base/ResourceIds.h"
#include "dialogs/HelpText.h"

// Controls of the configuration dialog.
namespace config {
inline constexpr int kDialogId = IDD_CONFIG;
inline constexpr int kRateList = IDC_CONFIG_RATE;
inline constexpr int kEnergy = IDC_CONFIG_ENERGY;
inline constexpr int kDuv = IDC_CONFIG_DUV;
inline constexpr int kBackgroundButton = IDC_CONFIG_BACKGROUND;
inline constexpr int kBackgroundReadout = IDC_CONFIG_BACKGROUND_SHOWN;
inline constexpr int kEnergyStrip = IDC_CONFIG_ENERGY_STRIP;  // the preview strips' ids
inline constexpr int kDuvStrip = IDC_CONFIG_DUV_STRIP;
}  // namespace config

extern const HelpText kConfigHelp[6];

// The slow-down factors of the rate list, in list order.
inline constexpr int32_t RateChoices[8] = {5, 10, 20, 50, 100, 200, 500, 1000};

// The list entry shown for `rate`: the first factor at least as large,
// the last one (1000) for anything larger.
int RateChoiceIndex(int32_t rate);

// A preview strip in pixels. Wider than 256 colour columns and their two
// border pixels, it is cut to that and centred on the space it was given.
struct StripPlacement {
    int x, y, width, height;
};
inline constexpr int kStripMaxWidth = 258;
StripPlacement PlaceStrip(int x, int y, int width, int height);

// ColMap with bit 1 set for the "DUV" map, cleared for "Energy"; the other
// bits stay.
int32_t WithMapChoice(int32_t colMap, bool duv);

// What the caller does after the dialog ended with OK, from the values it
// noted before opening it and the settings now.
struct ConfigFollowUp {
    int32_t rate;     // Rate to keep: never below 5
    bool background;  // Background changed: the view needs its new brush
    bool colourMap;   // the map choice changed: reload the palette
};
ConfigFollowUp FollowUpAfterOk(int32_t notedBackground, int32_t notedColMap, int32_t rate, int32_t background,
                               int32_t colMap);
