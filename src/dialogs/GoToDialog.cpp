/*
 * Holds the go-to dialog's arithmetic apart from any window: the functions work from their
 * arguments alone. The frame count is first cut to the int range, so the slider and both frame
 * checks agree on the last frame.
 */
#include "dialogs/GoToDialog.h"

#include <cstdio>

const HelpText kGoToHelp[9] = {
    {go_to::kFirstFrame, IDS_HELP_FIRST_FRAME},
    {go_to::kFrame, IDS_HELP_FRAME},
    {go_to::kLastFrame, IDS_HELP_LAST_FRAME},
    {go_to::kFirstTime, IDS_HELP_FIRST_TIME},
    {go_to::kTime, IDS_HELP_TIME},
    {go_to::kLastTime, IDS_HELP_LAST_TIME},
    {go_to::kSlider, IDS_HELP_SLIDER},
    {IDC_DIALOG_OK, IDS_HELP_OK},
    {IDC_DIALOG_CANCEL, IDS_HELP_CANCEL},
};

namespace {

// The slider's positions are ints: a count beyond them is cut.
int FrameCount(uint32_t frames) {
    return frames > INT32_MAX ? INT32_MAX : static_cast<int>(frames);
}

}  // namespace

SliderSetup SliderFor(uint32_t frames) {
    const int n = FrameCount(frames);
    // The divisions round down: 250 frames give positions 0 to 249, a page of 2 and a tick every
    // 25.
    return {0, n - 1, 1, n / 100, n / 10};
}

int FrameInMovie(int32_t frame, uint32_t frames) {
    return frame >= 0 && frame < FrameCount(frames) ? frame : 0;
}

int ChosenFrame(bool read, uint32_t number, uint32_t frames) {
    // Compared unsigned before the cast, so a number above INT32_MAX cannot turn negative and
    // pass.
    return read && number < static_cast<uint32_t>(FrameCount(frames)) ? static_cast<int>(number) : 0;
}

std::string TimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
