// The Export frames dialog's rules: the fields it opens with and the checks
// that keep it open with a message.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "dialogs/ExportFramesDialog.h"

namespace {

// The last frame is an index, 700 - 1 = 699, while the count includes both ends and so reads 700.
// The name joins the shot with the first and last frame, each padded to four digits.
TEST(ExportFramesRules, OpensOnTheWholeMovieEveryFrameAndTheExportFolder) {
    const ExportFields f = DefaultExportFields(700, 4711, "C:\\shots");
    EXPECT_EQ(f.First, "0");
    EXPECT_EQ(f.Last, "699");
    EXPECT_EQ(f.Step, "1");
    EXPECT_EQ(f.Format, FramesFormat::TiffStack);
    EXPECT_FALSE(f.DisplayColours);
    EXPECT_EQ(f.Folder, "C:\\shots");
    EXPECT_EQ(f.Name, "4711_0000-0699.tif");
    EXPECT_EQ(ChosenFramesText(f, 700), "700 frames");
    // A negative shot is written as z and its magnitude, so the name holds no minus sign before
    // the shot. A movie of one frame has 0 as both its first and last frame.
    EXPECT_EQ(DefaultExportFields(1, -5, "").Name, "z5_0000-0000.tif");
}

// CheckExportFields answers with a message and fills the request only when that message is empty.
// Spaces around a number are accepted, and a step larger than the range is too, since it still
// reaches the first frame.
TEST(ExportFramesRules, ChecksEveryFieldBeforeAnExport) {
    struct Case {
        const char *first, *last, *step, *name;
        FramesFormat format;
        const char* message;  // "" when the fields are good
        // Zeros in a refused case mean that the request must keep what it held before the call.
        uint32_t wantFirst, wantLast, wantStep;
    };
    const FramesFormat tif = FramesFormat::TiffStack, png = FramesFormat::Png;
    const Case cases[] = {
        {"0", "699", "1", "a.tif", tif, "", 0, 699, 1},
        {" 10 ", "20", "5", "a.tif", tif, "", 10, 20, 5},
        {"699", "699", "1000", "a.tif", tif, "", 699, 699, 1000},
        {"5", "5", "1", "", png, "", 5, 5, 1},  // a file per frame needs no name
        {"500", "200", "1", "a.tif", tif, "The first frame (500) comes after the last frame (200).", 0, 0, 0},
        {"0", "700", "1", "a.tif", tif, "The last frame must be a whole number from 0 to 699.", 0, 0, 0},
        {"", "10", "1", "a.tif", tif, "The first frame must be a whole number from 0 to 699.", 0, 0, 0},
        {"-1", "10", "1", "a.tif", tif, "The first frame must be a whole number from 0 to 699.", 0, 0, 0},
        {"1e3", "10", "1", "a.tif", tif, "The first frame must be a whole number from 0 to 699.", 0, 0, 0},
        {"99999999999", "10", "1", "a.tif", tif, "The first frame must be a whole number from 0 to 699.", 0, 0, 0},
        // Ten digits that would wrap round to 0 and 1 in 32 bits.
        {"4294967296", "10", "1", "a.tif", tif, "The first frame must be a whole number from 0 to 699.", 0, 0, 0},
        {"0", "10", "4294967297", "a.tif", tif, "Every n-th frame: n must be a whole number of at least 1.", 0, 0, 0},
        {"0", "10", "0", "a.tif", tif, "Every n-th frame: n must be a whole number of at least 1.", 0, 0, 0},
        {"0", "10", "two", "a.tif", tif, "Every n-th frame: n must be a whole number of at least 1.", 0, 0, 0},
        {"0", "10", "1", "", tif, "Give the TIFF stack a file name.", 0, 0, 0},
        {"0", "10", "1", "   ", tif, "Give the TIFF stack a file name.", 0, 0, 0},
        {"0", "10", "1", "a/b.tif", tif, "The file name may not contain any of \\ / : * ? \" < > |", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.last + " " + c.step + " '" + c.name + "'");
        ExportFields f = DefaultExportFields(700, 1, "out");
        f.First = c.first;
        f.Last = c.last;
        f.Step = c.step;
        f.Name = c.name;
        f.Format = c.format;
        // Set in every case, so that the PNG case shows the flag being dropped from the request.
        f.DisplayColours = true;
        FramesExport request;
        // Zeroed so that a refused check which still stored its numbers would show: a last frame
        // of 10 would no longer match the expected 0.
        request.First = request.Last = request.Step = 0;
        EXPECT_EQ(CheckExportFields(f, 700, request), c.message);
        EXPECT_EQ(request.First, c.wantFirst);
        EXPECT_EQ(request.Last, c.wantLast);
        EXPECT_EQ(request.Step, c.wantStep);
        if (*c.message) {
            // The count text is empty exactly when the frame fields are at fault; a bad file name
            // leaves it showing. The two kinds are told apart by the word "frame" in the message,
            // so rewording a message can break this line.
            EXPECT_EQ(ChosenFramesText(f, 700).empty(), std::string(c.message).find("frame") != std::string::npos);
            continue;
        }
        EXPECT_EQ(request.Format, c.format);
        EXPECT_EQ(request.DisplayColours, c.format == tif) << "display colours go with the stack alone";
        EXPECT_EQ(request.Folder, "out");
        EXPECT_EQ(request.Name, c.format == tif ? c.name : "");
    }
}

// The stack is written under its name with ".part" appended: that name
// must fit the 255 characters of a path too.
TEST(ExportFramesRules, TheStacksTemporaryNameMustFit) {
    // The 250 in the message is the 255 of the path less the five characters of ".part". The
    // separator between folder and name counts as well: 236 + 1 + 13 + 5 is 255 and passes, while
    // 240 with the same name comes to 259.
    const std::string tooLong = "The folder and the file name together are too long (at most 250 characters).";
    for (const auto& [folder, name, message] : {
             std::tuple<size_t, const char*, std::string>{244, "a.tif", ""},  // 244 + 1 + 5 + 5 = 255
             {245, "a.tif", tooLong},
             {240, "abcdefghi.tif", tooLong},
             {236, "abcdefghi.tif", ""},
         }) {
        SCOPED_TRACE(std::to_string(folder) + " " + name);
        // The default frame fields are valid for ten frames and the default format is the stack,
        // so the length alone decides the outcome.
        ExportFields f = DefaultExportFields(10, 1, "");
        f.Folder = std::string(folder, 'd');
        f.Name = name;
        FramesExport request;
        EXPECT_EQ(CheckExportFields(f, 10, request), message);
    }
}

// The stack's name follows the frames the fields give: first and the last
// frame the step reaches; none while the fields give no frames.
TEST(ExportFramesRules, StackNameFollowsTheFrameFields) {
    // The last number in the name is the last frame actually written, not the one typed: from 10
    // to 203 by 5 there are 38 whole steps, ending at 10 + 190 = 200. The range check uses the
    // movie's 2000 frames, so a last frame of 2000 yields no name.
    const struct {
        const char *first, *last, *step;
        int32_t shot;
        const char* name;
    } cases[] = {
        {"0", "1999", "1", 40123, "40123_0000-1999.tif"},  {"10", "200", "5", 40123, "40123_0010-0200.tif"},
        {"10", "203", "5", 40123, "40123_0010-0200.tif"},  {"7", "7", "3", -5, "z5_0007-0007.tif"},
        {" 3 ", "1999", "1000", 1, "1_0003-1003.tif"},     {"200", "10", "1", 1, ""},
        {"0", "2000", "1", 1, ""},                          {"0", "10", "0", 1, ""},
        {"", "10", "1", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.last + " " + c.step);
        ExportFields f = DefaultExportFields(2000, c.shot, "out");
        f.First = c.first;
        f.Last = c.last;
        f.Step = c.step;
        f.Name = "";  // the name typed has no say
        EXPECT_EQ(StackNameForFields(f, 2000, c.shot), c.name);
        f.Format = FramesFormat::Png;
        EXPECT_EQ(StackNameForFields(f, 2000, c.shot), c.name) << "whatever the format";
    }
}

TEST(ExportFramesRules, PathsThatCannotBeWrittenAreRefused) {
    ExportFields f = DefaultExportFields(10, 1, "");
    // The default name, 1_0000-0009.tif, has 15 characters: 240 + 1 + 15 + 5 is 261, over the
    // limit.
    f.Folder = std::string(240, 'd');
    FramesExport request;
    EXPECT_EQ(CheckExportFields(f, 10, request),
              "The folder and the file name together are too long (at most 250 characters).");
    // With a file per frame the stack's name plays no part, so the same folder is refused with a
    // message about the folder alone.
    f.Format = FramesFormat::Bmp;
    EXPECT_EQ(CheckExportFields(f, 10, request), "The folder's path is too long for the files' names.");
    f.Folder = std::string(200, 'd');
    EXPECT_EQ(CheckExportFields(f, 10, request), "");
    // The fields that have just passed are refused once the frame count is 0, and the message
    // names the missing movie instead of an impossible frame range.
    EXPECT_EQ(CheckExportFields(f, 0, request), "No movie is loaded.");
    // Whole strings moved in: gcc 12 at -O3 takes assigning a short literal
    // in place for an overlapping copy (-Werror=restrict).
    f.Last = std::string("3");
    f.Step = std::string("2");
    // Frames 0 and 2 are taken from 0 to 3; the step passes over the last frame, so it is not
    // counted.
    EXPECT_EQ(ChosenFramesText(f, 10), "2 frames");
    f.Step = std::string("5");
    // A step beyond the range leaves the first frame alone, and the text turns to the singular.
    EXPECT_EQ(ChosenFramesText(f, 10), "1 frame");
}

}  // namespace
