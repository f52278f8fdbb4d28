// The viewer configuration dialog's rules: the slow-down factors offered,
// which one the list opens on, where the palette preview strips go, how the
// map choice lands in ColMap and what the caller applies afterwards. Also
// the control-to-help-string tables that both dialogs of this folder use.
#pragma once

#include <cstddef>
#include <cstdint>

// A control of a dialog and the string resource that explains it.
struct HelpText {
    int control;
    int string;
};

// The string of `control` in `table`; 0 when the control has no help tip.
int HelpStringFor(const HelpText* table, size_t count, int control);

template <size_t N>
int HelpStringFor(const HelpText (&table)[N], int control) {
    return HelpStringFor(table, N, control);
}

// Controls of the configuration dialog.
namespace config {
inline constexpr int kDialogId = 3000;
inline constexpr int kRateList = 100;
inline constexpr int kEnergy = 201;
inline constexpr int kDuv = 202;
inline constexpr int kBackgroundButton = 300;
inline constexpr int kBackgroundReadout = 301;
inline constexpr int kEnergyStrip = 1;  // the preview strips' ids
inline constexpr int kDuvStrip = 2;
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
