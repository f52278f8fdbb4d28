/*
 * Decides whether a command may run in the present state. CommandGuard looks up the guard of a
 * command, and GuardAllows tests that guard against the values in a GuardState. Neither keeps any
 * state of its own, so a caller asks again once the values change. BarBit separately maps the
 * three bar commands to their view bits.
 */
#include "shell/Commands.h"

namespace {

struct GuardEntry {
    int command;
    Guard guard;
};

// Every command the viewer knows and its guard.
constexpr GuardEntry kGuards[] = {
    {cmd::Open, Guard::None},
    {cmd::WriteBmp, Guard::Loaded},
    {cmd::Print, Guard::Loaded},
    {cmd::FileInfo, Guard::Loaded},
    {cmd::Configure, Guard::None},
    {cmd::ZoomIn, Guard::Loaded},
    {cmd::ZoomOut, Guard::Loaded},
    {cmd::IncBrightness, Guard::ImageMaxAbove7},
    {cmd::DecBrightness, Guard::ImageMaxBelowPixelMax},
    {cmd::IncContrast, Guard::RangeAbove7},
    {cmd::DecContrast, Guard::ImageMinAbove0},
    {cmd::PlayBackward, Guard::Frames},
    {cmd::PlayStop, Guard::Frames},
    {cmd::NextFrame, Guard::Frames},
    {cmd::PrevFrame, Guard::Frames},
    {cmd::Rewind, Guard::Frames},
    {cmd::GoToFrame, Guard::Frames},
    {cmd::Forward10, Guard::Frames},
    {cmd::Back10, Guard::Frames},
    {cmd::WritePng, Guard::Loaded},
    {cmd::WriteBin, Guard::Loaded},
    {cmd::ExportFrames, Guard::Loaded},
    {cmd::OutputFolder, Guard::None},
    {cmd::Exit, Guard::None},
    {cmd::MenuBar, Guard::None},
    {cmd::ToolBar, Guard::None},
    {cmd::StatusBar, Guard::None},
    {cmd::Timeline, Guard::None},
    {cmd::KeepSpeed, Guard::None},
    {cmd::ColourMap, Guard::Monochrome},
    {cmd::BrightnessContrast, Guard::None},
    {cmd::AutoIntensity, Guard::Loaded},
    {cmd::ToolPointer, Guard::None},
    {cmd::ToolRectangle, Guard::None},
    {cmd::ToolLine, Guard::None},
    {cmd::CopyRegionStats, Guard::Loaded},
    {cmd::ClearShapes, Guard::None},
    {cmd::TimeTrace, Guard::Loaded},
    {cmd::LineProfile, Guard::Loaded},
    {cmd::ScrollRight, Guard::None},
    {cmd::ScrollDown, Guard::None},
    {cmd::ScrollLeft, Guard::None},
    {cmd::ScrollUp, Guard::None},
    {cmd::FitWindow, Guard::Loaded},
    {cmd::ActualSize, Guard::Loaded},
    {cmd::PageRight, Guard::None},
    {cmd::PageDown, Guard::None},
    {cmd::PageLeft, Guard::None},
    {cmd::PageUp, Guard::None},
    {cmd::OpenBeside, Guard::None},
    {cmd::ClosePane, Guard::None},
    {cmd::StepByTime, Guard::None},
    {cmd::TimeOffset, Guard::Loaded},
    {cmd::LinkViews, Guard::None},
    {cmd::RegionToPanes, Guard::Loaded},
    {cmd::Help, Guard::None},
    {cmd::About, Guard::None},
};

}  // namespace

bool GuardAllows(Guard guard, const GuardState& s) {
    switch (guard) {
        case Guard::None:
            return true;
        case Guard::Loaded:
            return s.fileLoaded;
        case Guard::Frames:
            return s.fileLoaded && s.numFrames > 1;
        case Guard::ImageMaxAbove7:
            return s.imageMax > 7;
        case Guard::ImageMaxBelowPixelMax:
            return s.imageMax < s.pixelMax;
        case Guard::RangeAbove7:
            // Widened before subtracting, since a large maximum less a negative minimum can pass
            // the range of a 32-bit int: 2000000000 less -2000000000 is 4000000000. A range of 8
            // is allowed, one of 7 is not.
            return int64_t{s.imageMax} - s.imageMin > 7;
        case Guard::ImageMinAbove0:
            return s.imageMin > 0;
        case Guard::Monochrome:
            return s.colour == 0;
    }
    // Reached only by a value that none of the cases names; it is refused.
    return false;
}

bool CommandGuard(int command, Guard& guard) {
    // The commands from Recent1 to RecentLast, both included, are settled by range and have no
    // table entry, so GuardedCommands does not list them.
    if (command >= cmd::Recent1 && command <= cmd::RecentLast) {
        guard = Guard::None;
        return true;
    }
    for (const GuardEntry& e : kGuards) {
        if (e.command == command) {
            guard = e.guard;
            return true;
        }
    }
    // An unknown command leaves `guard` as the caller set it, so the result must be tested before
    // `guard` is used.
    return false;
}

std::vector<int> GuardedCommands() {
    std::vector<int> commands;
    for (const GuardEntry& e : kGuards) commands.push_back(e.command);
    return commands;
}

// Commands without a bit here, Timeline and KeepSpeed among them, give 0, which a caller can test
// as false.
uint32_t BarBit(int command) {
    switch (command) {
        case cmd::MenuBar:
            return kViewMenu;
        case cmd::ToolBar:
            return kViewToolbar;
        case cmd::StatusBar:
            return kViewStatus;
        default:
            return 0;
    }
}
