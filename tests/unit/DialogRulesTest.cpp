// The rules of the configuration and go-to-frame dialogs.
#include <gtest/gtest.h>

#include "dialogs/ConfigDialog.h"
#include "dialogs/GoToDialog.h"
#include "dialogs/HelpText.h"

namespace {

// RateChoiceIndex returns an index into RateChoices, so the test compares the entry behind it
// rather than the position. A rate between two entries moves up: 101 passes over 100 and gives
// 200. Anything below the list, even 0 or -3, lands on 5, and 5000 stays on the last factor, 1000,
// so the index remains usable as a subscript.
TEST(ConfigDialogRules, RateListOpensOnTheFirstFactorNotBelowRate) {
    const struct {
        int32_t rate, factor;
    } cases[] = {{-3, 5}, {0, 5}, {5, 5}, {7, 10}, {100, 100}, {101, 200}, {999, 1000}, {1000, 1000}, {5000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(RateChoices[RateChoiceIndex(c.rate)], c.factor);
    }
}

// Half of the width beyond 258 is added to the left edge, rounded down: 285 is 27 too wide, so x
// is 90 + 13 = 103, while the single extra pixel of 259 moves nothing. A strip of 258 or less
// keeps its place and width.
TEST(ConfigDialogRules, StripIsCutTo258PixelsAndCentred) {
    const struct {
        int width, x, placedWidth;
    } cases[] = {{200, 90, 200}, {258, 90, 258}, {259, 90, 258}, {285, 103, 258}, {380, 151, 258}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const StripPlacement p = PlaceStrip(90, 88, c.width, 19);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.width, c.placedWidth);
        EXPECT_EQ(p.y, 88);
        EXPECT_EQ(p.height, 19);
    }
}

// The choice sets or clears the bit of value 2 and carries bit 0 through: 1 with true becomes 3,
// and 3 with false becomes 1.
TEST(ConfigDialogRules, MapChoiceSetsOnlyBit1) {
    const struct {
        int32_t colMap;
        bool duv;
        int32_t result;
    } cases[] = {{0, true, 2}, {1, true, 3}, {2, false, 0}, {3, false, 1}, {3, true, 3}, {0, false, 0}};
    for (const auto& c : cases) EXPECT_EQ(WithMapChoice(c.colMap, c.duv), c.result) << c.colMap << " " << c.duv;
}

TEST(ConfigDialogRules, FollowUpAfterOk) {
    const int32_t background = 0x808000;
    // A rate from the registry below the list's smallest is raised to it.
    EXPECT_EQ(FollowUpAfterOk(background, 0, 3, background, 0).rate, 5);
    // A rate that is high enough comes back as given.
    EXPECT_EQ(FollowUpAfterOk(background, 0, 20, background, 0).rate, 20);
    // Only a change of bit 1 reloads the palette; bit 0 is the other command's.
    const ConfigFollowUp mapOnly = FollowUpAfterOk(background, 1, 100, background, 3);
    EXPECT_TRUE(mapOnly.colourMap);
    EXPECT_FALSE(mapOnly.background);
    EXPECT_FALSE(FollowUpAfterOk(background, 0, 100, background, 1).colourMap);
    const ConfigFollowUp backgroundOnly = FollowUpAfterOk(background, 2, 100, 0x123456, 2);
    EXPECT_TRUE(backgroundOnly.background);
    EXPECT_FALSE(backgroundOnly.colourMap);
}

// A help page that cannot be opened: the user hears why, and where the
// page is to open it by hand.
TEST(HelpPageRules, FailureNamesTheReasonAndThePath) {
    // The page's path must come back unaltered in the message, spaces and backslashes included.
    const std::string page = "C:\\Program Files\\QMV viewer\\man\\dazuzer.html";
    const struct {
        int code;
        const char* reason;
    } cases[] = {{2, "the file is not there"},
                 {3, "the file is not there"},
                 {31, "no program is set to open .html files"},
                 {1155, "no program is set to open .html files"},
                 {5, "error 5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HelpPageFailureText(page, c.code), "The help page could not be opened (" + std::string(c.reason) +
                                                         ").\nOpen it in a web browser: " + page);
    }
}

// The lookup works on whichever dialog's table it is given, and 0 stands for a control without a
// help string.
TEST(ConfigDialogRules, HelpStrings) {
    EXPECT_EQ(HelpStringFor(kConfigHelp, config::kDuv), 121);
    EXPECT_EQ(HelpStringFor(kConfigHelp, 2), 127);
    EXPECT_EQ(HelpStringFor(kConfigHelp, config::kRateList), 0);  // the list explains itself
    EXPECT_EQ(HelpStringFor(kGoToHelp, go_to::kSlider), 136);
    EXPECT_EQ(HelpStringFor(kGoToHelp, 1), 126);
}

// The slider runs over frame indices, so its maximum is one less than the frame count. The last
// two values are a hundredth and a tenth of the count, rounded down: 250 frames give 2 and 25, and
// 2 frames give 0 for both.
TEST(GoToDialogRules, SliderSteps) {
    const struct {
        uint32_t frames;
        SliderSetup slider;
    } cases[] = {{2, {0, 1, 1, 0, 0}}, {250, {0, 249, 1, 2, 25}}, {1000, {0, 999, 1, 10, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const SliderSetup s = SliderFor(c.frames);
        EXPECT_EQ(s.min, c.slider.min);
        EXPECT_EQ(s.max, c.slider.max);
        EXPECT_EQ(s.line, c.slider.line);
        EXPECT_EQ(s.page, c.slider.page);
        EXPECT_EQ(s.tickFrequency, c.slider.tickFrequency);
    }
}

// A frame past the end goes back to 0 and is not clamped to the last one: with 250 frames, 249 is
// kept but 250 becomes 0.
TEST(GoToDialogRules, FramesOutsideTheMovieBecomeFrame0) {
    EXPECT_EQ(FrameInMovie(17, 250), 17);
    EXPECT_EQ(FrameInMovie(249, 250), 249);
    EXPECT_EQ(FrameInMovie(-1, 250), 0);
    EXPECT_EQ(FrameInMovie(250, 250), 0);
    EXPECT_EQ(ChosenFrame(true, 249, 250), 249);
    EXPECT_EQ(ChosenFrame(true, 250, 250), 0);
    // With false as the first argument the result is 0, even though 12 is a frame of the movie.
    EXPECT_EQ(ChosenFrame(false, 12, 250), 0);
}

// Digits are rounded, not cut, and trailing zeros are dropped. From a million on, six digits no
// longer reach the units, so 1234567 turns to exponent form.
TEST(GoToDialogRules, TimesKeepSixSignificantDigits) {
    EXPECT_EQ(TimeText(0.0125), "0.0125");
    EXPECT_EQ(TimeText(0.1234567), "0.123457");
    EXPECT_EQ(TimeText(0), "0");
    EXPECT_EQ(TimeText(1234567.0), "1.23457e+06");
}

}  // namespace
