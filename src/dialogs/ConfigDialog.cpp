/*
 * Plain calculations on the values passed in, with no window calls and no state kept: choosing a
 * list position, fitting a strip, switching one bit and comparing settings before and after.
 */
#include "dialogs/ConfigDialog.h"

#include <iterator>

const HelpText kConfigHelp[6] = {
    {config::kEnergy, IDS_HELP_ENERGY},
    {config::kDuv, IDS_HELP_DUV},
    {config::kBackgroundButton, IDS_HELP_BACKGROUND},
    {config::kBackgroundReadout, IDS_HELP_BACKGROUND_SHOWN},
    {IDC_DIALOG_OK, IDS_HELP_OK},
    {IDC_DIALOG_CANCEL, IDS_HELP_CANCEL},
};

int RateChoiceIndex(int32_t rate) {
    constexpr int last = static_cast<int>(std::size(RateChoices)) - 1;
    for (int i = 0; i < last; ++i)
        if (RateChoices[i] >= rate) return i;
    return last;
}

StripPlacement PlaceStrip(int x, int y, int width, int height) {
    // The shift needs the uncut width, so x changes first: 300 pixels at x 10 become 258 at 10 +
    // 42 / 2 = 31.
    if (width > kStripMaxWidth) {
        x += (width - kStripMaxWidth) / 2;
        width = kStripMaxWidth;
    }
    return {x, y, width, height};
}

int32_t WithMapChoice(int32_t colMap, bool duv) {
    return duv ? (colMap | 2) : (colMap & ~int32_t{2});
}

ConfigFollowUp FollowUpAfterOk(int32_t notedBackground, int32_t notedColMap, int32_t rate, int32_t background,
                               int32_t colMap) {
    // The exclusive or leaves only differing bits, so a change of ColMap outside bit 1 asks for no
    // palette reload.
    return {rate < RateChoices[0] ? RateChoices[0] : rate, background != notedBackground,
            ((colMap ^ notedColMap) & 2) != 0};
}
