// The viewer's command numbers and the guard each command needs before it
// does anything. A command whose guard fails is ignored without a word.
#pragma once

#include <cstdint>

#include "shell/RecentMovies.h"
#include "shell/Settings.h"

namespace cmd {
inline constexpr int Open = 102;
inline constexpr int WriteBmp = 103;
inline constexpr int Print = 104;
inline constexpr int FileInfo = 105;
inline constexpr int Configure = 106;
inline constexpr int ZoomIn = 107;
inline constexpr int ZoomOut = 108;
inline constexpr int IncBrightness = 109;
inline constexpr int DecBrightness = 110;
inline constexpr int IncContrast = 111;
inline constexpr int DecContrast = 112;
inline constexpr int PlayBackward = 113;
inline constexpr int StopPlay = 114;  // a tool-tip only
inline constexpr int PlayStop = 115;
inline constexpr int NextFrame = 116;
inline constexpr int PrevFrame = 117;
inline constexpr int Rewind = 118;
inline constexpr int GoToFrame = 119;
inline constexpr int Forward10 = 126;
inline constexpr int Back10 = 127;
inline constexpr int WritePng = 128;
inline constexpr int WriteBin = 129;
inline constexpr int OutputFolder = 190;
inline constexpr int Exit = 200;
inline constexpr int MenuBar = 300;
inline constexpr int ToolBar = 301;
inline constexpr int StatusBar = 302;
inline constexpr int Timeline = 303;  // shows or hides the timeline band
inline constexpr int ColourMap = 360;
// The brightness and contrast window, and its automatic window without it.
inline constexpr int BrightnessContrast = 361;
inline constexpr int AutoIntensity = 362;
// The analysis tools (the left button's drag in the image), the region's
// statistics to the clipboard, clearing the region and the line (Esc), and
// the time trace and line profile windows.
inline constexpr int ToolPointer = 370;
inline constexpr int ToolRectangle = 371;
inline constexpr int ToolLine = 372;
inline constexpr int CopyRegionStats = 373;
inline constexpr int ClearShapes = 374;
inline constexpr int TimeTrace = 375;
inline constexpr int LineProfile = 376;
inline constexpr int ScrollRight = 400;
inline constexpr int ScrollDown = 401;
inline constexpr int ScrollLeft = 402;
inline constexpr int ScrollUp = 403;
// Fitting the frame to the view, back to 1:1, and the scrolls by a tenth of
// the visible part (Shift+arrows) in the order of 400..403.
inline constexpr int FitWindow = 130;
inline constexpr int ActualSize = 131;
inline constexpr int PageRight = 404;
inline constexpr int PageDown = 405;
inline constexpr int PageLeft = 406;
inline constexpr int PageUp = 407;
inline constexpr int Help = 800;
inline constexpr int About = 900;
// The recent movies at the end of the File menu, the newest first.
inline constexpr int Recent1 = 601;
inline constexpr int RecentLast = Recent1 + kRecentMax - 1;
}  // namespace cmd

enum class Guard {
    None,
    Loaded,          // a movie is loaded
    Frames,          // a movie of two or more frames is loaded
    ImageMaxAbove7,  // brightness can rise
    ImageMaxBelowPixelMax,
    RangeAbove7,  // contrast can rise
    ImageMinAbove0,
    Monochrome,  // the movie's frames are not colour mosaics
};

// What the guards look at.
struct GuardState {
    bool fileLoaded;
    uint32_t numFrames;
    uint16_t colour;
    int32_t imageMin, imageMax, pixelMax;
};

bool GuardAllows(Guard guard, const GuardState& state);

// The guard of a command; false for numbers that are no command.
bool CommandGuard(int command, Guard& guard);

// ViewMode bit of a bar command (300, 301, 302), 0 for other commands.
uint32_t BarBit(int command);
