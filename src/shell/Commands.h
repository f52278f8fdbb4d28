// The viewer's commands (numbered in base/ResourceIds.h) and the guard each command needs before it
// does anything. A command whose guard fails is ignored without a word.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ResourceIds.h"
#include "base/Settings.h"
#include "shell/RecentMovies.h"

namespace cmd {
inline constexpr int Open = IDM_OPEN;
inline constexpr int WriteBmp = IDM_WRITE_BMP;
inline constexpr int Print = IDM_PRINT;
inline constexpr int FileInfo = IDM_FILE_INFO;
inline constexpr int Configure = IDM_CONFIGURE;
inline constexpr int ZoomIn = IDM_ZOOM_IN;
inline constexpr int ZoomOut = IDM_ZOOM_OUT;
inline constexpr int IncBrightness = IDM_INC_BRIGHTNESS;
inline constexpr int DecBrightness = IDM_DEC_BRIGHTNESS;
inline constexpr int IncContrast = IDM_INC_CONTRAST;
inline constexpr int DecContrast = IDM_DEC_CONTRAST;
inline constexpr int PlayBackward = IDM_PLAY_BACKWARD;
inline constexpr int StopPlay = IDM_STOP_PLAY;  // a tool-tip only
inline constexpr int PlayStop = IDM_PLAY_STOP;
inline constexpr int NextFrame = IDM_NEXT_FRAME;
inline constexpr int PrevFrame = IDM_PREV_FRAME;
inline constexpr int Rewind = IDM_REWIND;
inline constexpr int GoToFrame = IDM_GO_TO_FRAME;
inline constexpr int Forward10 = IDM_FORWARD_10;
inline constexpr int Back10 = IDM_BACK_10;
inline constexpr int WritePng = IDM_WRITE_PNG;
inline constexpr int WriteBin = IDM_WRITE_BIN;
inline constexpr int OutputFolder = IDM_OUTPUT_FOLDER;
// A range of frames into one TIFF stack or a file per frame, in the background.
inline constexpr int ExportFrames = IDM_EXPORT_FRAMES;
inline constexpr int Exit = IDM_EXIT;
inline constexpr int MenuBar = IDM_MENU_BAR;
inline constexpr int ToolBar = IDM_TOOL_BAR;
inline constexpr int StatusBar = IDM_STATUS_BAR;
inline constexpr int Timeline = IDM_TIMELINE;  // shows or hides the timeline band
// Playback steps over frames to keep the set slow-down, or shows every frame.
inline constexpr int KeepSpeed = IDM_KEEP_SPEED;
inline constexpr int ColourMap = IDM_COLOUR_MAP;
// The brightness and contrast window, and its automatic window without it.
inline constexpr int BrightnessContrast = IDM_BRIGHTNESS_CONTRAST;
inline constexpr int AutoIntensity = IDM_AUTO_INTENSITY;
// The analysis tools (the left button's drag in the image), the region's
// statistics to the clipboard, clearing the region and the line (Esc), and
// the time trace and line profile windows.
inline constexpr int ToolPointer = IDM_TOOL_POINTER;
inline constexpr int ToolRectangle = IDM_TOOL_RECTANGLE;
inline constexpr int ToolLine = IDM_TOOL_LINE;
inline constexpr int CopyRegionStats = IDM_COPY_REGION_STATS;
inline constexpr int ClearShapes = IDM_CLEAR_SHAPES;
inline constexpr int TimeTrace = IDM_TIME_TRACE;
inline constexpr int LineProfile = IDM_LINE_PROFILE;
inline constexpr int ScrollRight = IDM_SCROLL_RIGHT;
inline constexpr int ScrollDown = IDM_SCROLL_DOWN;
inline constexpr int ScrollLeft = IDM_SCROLL_LEFT;
inline constexpr int ScrollUp = IDM_SCROLL_UP;
// Fitting the frame to the view, back to 1:1, and the scrolls by a tenth of
// the visible part (Shift+arrows) in the order of the four scrolls above.
inline constexpr int FitWindow = IDM_FIT_WINDOW;
inline constexpr int ActualSize = IDM_ACTUAL_SIZE;
inline constexpr int PageRight = IDM_PAGE_RIGHT;
inline constexpr int PageDown = IDM_PAGE_DOWN;
inline constexpr int PageLeft = IDM_PAGE_LEFT;
inline constexpr int PageUp = IDM_PAGE_UP;
// Movies side by side: another pane with a chosen movie, closing the active
// pane, stepping the other panes by time, the active pane's time offset,
// linked zoom and scroll, and the active pane's region in every pane.
inline constexpr int OpenBeside = IDM_OPEN_BESIDE;
inline constexpr int ClosePane = IDM_CLOSE_PANE;
inline constexpr int StepByTime = IDM_STEP_BY_TIME;
inline constexpr int TimeOffset = IDM_TIME_OFFSET;
inline constexpr int LinkViews = IDM_LINK_VIEWS;
inline constexpr int RegionToPanes = IDM_REGION_TO_PANES;
inline constexpr int Help = IDM_HELP;
inline constexpr int About = IDM_ABOUT;
// The recent movies at the end of the File menu, the newest first.
inline constexpr int Recent1 = IDM_RECENT_1;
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

// Every command of the guard table, in its order (the recent movies, which
// share one guard, are not listed).
std::vector<int> GuardedCommands();

// ViewMode bit of a bar command (MenuBar, ToolBar, StatusBar), 0 for other commands.
uint32_t BarBit(int command);
