#include "dialogs/GoToDialog.h"

#include <cstdio>

const HelpText kGoToHelp[9] = {
    {go_to::kFirstFrame, 130},
    {go_to::kFrame, 131},
    {go_to::kLastFrame, 132},
    {go_to::kFirstTime, 133},
    {go_to::kTime, 134},
    {go_to::kLastTime, 135},
    {go_to::kSlider, 136},
    {1, 126},
    {2, 127},
};

namespace {

// The slider's positions are ints: a count beyond them is cut.
int FrameCount(uint32_t frames) {
    return frames > INT32_MAX ? INT32_MAX : static_cast<int>(frames);
}

}  // namespace

SliderSetup SliderFor(uint32_t frames) {
    const int n = FrameCount(frames);
    return {0, n - 1, 1, n / 100, n / 10};
}

int FrameInMovie(int32_t frame, uint32_t frames) {
    return frame >= 0 && frame < FrameCount(frames) ? frame : 0;
}

int ChosenFrame(bool read, uint32_t number, uint32_t frames) {
    return read && number < static_cast<uint32_t>(FrameCount(frames)) ? static_cast<int>(number) : 0;
}

std::string TimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
