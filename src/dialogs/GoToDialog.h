// The go-to-frame dialog's rules: the slider's range and steps for a movie,
// the frame it opens on, the frame it hands back, and the time texts.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/ConfigDialog.h"

// Controls of the go-to-frame dialog.
namespace go_to {
inline constexpr int kDialogId = 4000;
inline constexpr int kFirstFrame = 101;
inline constexpr int kFrame = 102;
inline constexpr int kLastFrame = 103;
inline constexpr int kFirstTime = 201;
inline constexpr int kTime = 202;
inline constexpr int kLastTime = 203;
inline constexpr int kSlider = 300;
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
