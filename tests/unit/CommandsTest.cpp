#include <gtest/gtest.h>

#include "base/Paths.h"
#include "shell/Commands.h"

namespace {

TEST(Commands, Guards) {
    const GuardState none{false, 0, 0, 0, 255, 255};
    const GuardState oneFrame{true, 1, 0, 0, 255, 255};
    const GuardState movie{true, 25, 0, 0, 255, 255};
    const GuardState colour{true, 25, 1, 0, 255, 255};
    struct Case {
        int command;
        GuardState state;
        bool allowed;
    } cases[] = {
        // Without a movie only the commands that need none act.
        {cmd::WriteBmp, none, false},
        {cmd::ZoomIn, none, false},
        {cmd::PlayStop, none, false},
        {cmd::NextFrame, none, false},
        {cmd::Open, none, true},
        {cmd::About, none, true},
        {cmd::ScrollLeft, none, true},
        {cmd::Recent1, none, true},
        {cmd::RecentLast, movie, true},
        {cmd::WriteBin, none, false},
        // A refused load may leave a frame count in the header: FileLoaded decides.
        {cmd::Rewind, {false, 40, 0, 0, 255, 255}, false},
        // One frame: nothing to play or step.
        {cmd::PlayStop, oneFrame, false},
        {cmd::PrevFrame, oneFrame, false},
        {cmd::Back10, oneFrame, false},
        {cmd::ZoomIn, oneFrame, true},
        {cmd::WritePng, oneFrame, true},
        {cmd::PlayBackward, movie, true},
        {cmd::Forward10, movie, true},
        // The limits, with or without a movie.
        {cmd::IncBrightness, {false, 0, 0, 0, 7, 255}, false},
        {cmd::IncBrightness, {false, 0, 0, 0, 8, 255}, true},
        {cmd::DecBrightness, {false, 0, 0, 0, 255, 255}, false},
        {cmd::DecBrightness, {false, 0, 0, 0, 254, 255}, true},
        {cmd::IncContrast, {false, 0, 0, 100, 107, 255}, false},
        {cmd::IncContrast, {false, 0, 0, 100, 108, 255}, true},
        {cmd::DecContrast, {false, 0, 0, 0, 255, 255}, false},
        {cmd::DecContrast, {false, 0, 0, 1, 255, 255}, true},
        // The colour-map toggle only for monochrome movies.
        {cmd::ColourMap, colour, false},
        {cmd::ColourMap, movie, true},
        {cmd::ColourMap, none, true},
        {cmd::Timeline, none, true},
        // Keeping the set speed is a setting: it can be chosen before a movie is there.
        {cmd::KeepSpeed, none, true},
        // The brightness and contrast window opens without a movie; its
        // automatic window needs a frame.
        {cmd::BrightnessContrast, none, true},
        {cmd::BrightnessContrast, colour, true},
        {cmd::AutoIntensity, none, false},
        {cmd::AutoIntensity, oneFrame, true},
        {cmd::AutoIntensity, colour, true},
        // The tools can be chosen before a movie is there; measuring needs one.
        {cmd::ToolRectangle, none, true},
        {cmd::ClearShapes, none, true},
        {cmd::CopyRegionStats, none, false},
        {cmd::CopyRegionStats, oneFrame, true},
        {cmd::TimeTrace, none, false},
        {cmd::TimeTrace, colour, true},
        {cmd::LineProfile, none, false},
        {cmd::LineProfile, oneFrame, true},
    };
    for (const Case& c : cases) {
        Guard guard;
        ASSERT_TRUE(CommandGuard(c.command, guard)) << c.command;
        EXPECT_EQ(GuardAllows(guard, c.state), c.allowed) << "command " << c.command;
    }
    Guard guard;
    EXPECT_FALSE(CommandGuard(cmd::StopPlay, guard));  // a tool-tip, no command
    EXPECT_FALSE(CommandGuard(12345, guard));
    EXPECT_FALSE(CommandGuard(cmd::Recent1 - 1, guard));
    EXPECT_FALSE(CommandGuard(cmd::RecentLast + 1, guard));
}

TEST(Commands, BarBits) {
    EXPECT_EQ(BarBit(cmd::MenuBar), 0x1u);
    EXPECT_EQ(BarBit(cmd::ToolBar), 0x2u);
    EXPECT_EQ(BarBit(cmd::StatusBar), 0x4u);
    EXPECT_EQ(BarBit(cmd::ColourMap), 0u);
}

TEST(Paths, DirectoryPrefixLength) {
    struct Case {
        const char* path;
        int length;
    } cases[] = {
        {"C:\\data\\shot1.qmv", 8},       {"C:shot1.qmv", 2}, {"shot1.qmv", 0}, {"", 0}, {"C:\\shot1.qmv", 3},
        {"\\\\server\\share\\a.qmv", 15}, {"C:\\data\\", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryPrefixLength(c.path), c.length) << c.path;
}

}  // namespace
