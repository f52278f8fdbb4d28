// The go-to-frame dialog's rules: the slider's range and steps for a movie,
// the frame it opens on, the frame it hands back, and the time texts.
#pragma once

#include <cstdint>
#include <string>

#include "base/ResourceIds.h"
#include "dialogs/HelpText.h"

// Controls of the go-to-frame dialog.
namespace go_to {
inline constexpr int kDialogId = IDD_GO_TO;
inline constexpr int kFirstFrame = IDC_GO_TO_FIRST_FRAME;
inline constexpr int kFrame = IDC_GO_TO_FRAME;
inline constexpr int kLastFrame = IDC_GO_TO_LAST_FRAME;
inline constexpr int kFirstTime = IDC_GO_TO_FIRST_TIME;
inline constexpr int kTime = IDC_GO_TO_TIME;
inline constexpr int kLastTime = IDC_GO_TO_LAST_TIME;
inline constexpr int kSlider = IDC_GO_TO_SLIDER;
}  // namespace go_to

extern const HelpText kGoToHelp[9];

// The slider for a movie of `frames` frames (at least 2): one position per
// frame, the arrow keys one frame, the page keys a hundredth of the movie,
// a tick every tenth.
struct SliderSetup {
    int min, max, line, page, tickFrequency;
};
SliderSetup SliderFor(uint32_t frames);

// The frame the dialog shows for `frame`: itself when the movie has it,
// otherwise frame 0 (the viewer holds -1 when it could show none).
int FrameInMovie(int32_t frame, uint32_t frames);

// The frame handed back on OK: the number in the frame field when it was
// read and names a frame of the movie, otherwise frame 0.
int ChosenFrame(bool read, uint32_t number, uint32_t frames);

// A frame time as the dialog shows it: at most six significant digits.
std::string TimeText(double seconds);
