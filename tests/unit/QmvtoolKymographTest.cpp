// qmvtool kymograph, run as a user would: the TIFF read back against the
// line profiles of the samples that went into the movie, progress on a
// terminal, bad arguments refused and nothing written after them.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>

#include "AnalysisSupport.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "analysis/LineProfile.h"

namespace {

using testsupport::RandomMovie;

// Tests run the tool through this fixture, which hands over the test's directory, so each one
// states only its arguments.
class QmvtoolKymograph : public testsupport::MovieTest {
protected:
    testsupport::ToolRun Tool(const std::string& args) { return testsupport::RunQmvtool(args, dir_.string()); }
};

// Expected values are computed with SampleLine from the samples the movie was made of, not by
// reading the movie back, so a mistake in storing or loading frames would show as well as one in
// sampling.
TEST_F(QmvtoolKymograph, TheTiffRowsAreTheProfilesOfTheFramesAsked) {
    const RandomMovie movie(12, 9, 12, "", 8);
    const std::string path = Write("movie.qmv", movie.bytes);
    const std::string out = Path("k.tif");
    // The line starts on the last pixel, 11,8 of a 12 x 9 frame, and ends at x = -3, so a line
    // that runs partly off the frame must be accepted. Two jobs share the frames, yet the rows
    // must still come out in frame order.
    const testsupport::ToolRun run = Tool("kymograph " + path + " --line 11,8,-3,1 --frames 1:7:3 --jobs 2 --out " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    TIFF* tiff = TIFFOpen(out.c_str(), "r");
    ASSERT_TRUE(tiff);
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, format = 0;
    const char* description = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    // The string belongs to the TIFF handle, so it has to be compared before TIFFClose.
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description));
    EXPECT_EQ(std::string(description), "qmvtool kymograph: line 11,8,-3,1 width 1 of frames 1-7 every 3rd");
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
    // 1:7:3 includes both ends: 1, 4 and 7, where 7 is the last of the eight frames. The height
    // check below also keeps r within this array.
    const uint32_t frames[] = {1, 4, 7};
    ASSERT_EQ(height, 3u);
    std::vector<float> row(width);
    for (uint32_t r = 0; r < height; ++r) {
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), r, 0), 1);
        const std::vector<uint16_t>& s = movie.samples[frames[r]];
        // The samples are 16-bit words, so a row of 12 takes 24 bytes; the last 12 is the bit
        // depth.
        const RawView view{reinterpret_cast<const uint8_t*>(s.data()), 12, 9, 24, 12};
        const std::vector<ProfileSample> profile = SampleLine(view, {11, 8, -3, 1});
        // Must stop the test on a mismatch, because the loop below indexes the profile by the
        // TIFF's width.
        ASSERT_EQ(width, profile.size());
        // The comparison is exact, with no tolerance for rounding.
        for (uint32_t c = 0; c < width; ++c) EXPECT_EQ(row[c], profile[c].value) << "row " << r << " col " << c;
    }
    TIFFClose(tiff);
    // Progress on a terminal.
    int status = 0;
    // Frames 2:4 are three frames, so progress counts to 3 from the frames asked, not from the
    // movie's eight. Each update starts with a carriage return to overwrite the last, and a
    // newline comes only at the end.
    const std::string text = testsupport::StderrOnTerminal(
        "kymograph " + path + " --line 0,0,5,5 --frames 2:4 --out " + Path("k.csv"), Path("e.txt"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "\r1 of 3 frames\r2 of 3 frames\r3 of 3 frames\n");
}

TEST_F(QmvtoolKymograph, BadArgumentsAreRefusedAndNothingIsWritten) {
    const RandomMovie movie(8, 8, 8, "", 3);
    const std::string path = Write("movie.qmv", movie.bytes);
    const std::string out = " --out " + Path("k.tif");
    const std::string line = " --line 0,0,7,7";
    const testsupport::ToolRefusal cases[] = {
        {"kymograph " + path + out, 2, "qmvtool: --line is required"},
        {"kymograph " + path + line, 2, "qmvtool: --out is required"},
        {"kymograph " + path + line + " --out " + Path("k.png"), 2,
         "qmvtool: --out takes a file name ending in .tif or .csv"},
        {"kymograph " + path + " --line 1,2,3" + out, 2, "qmvtool: --line takes X0,Y0,X1,Y1"},
        {"kymograph " + path + " --line 8,0,20,5" + out, 2,
         "qmvtool: the line 8,0,20,5 lies outside the frame of 8 x 8 pixels"},
        {"kymograph " + path + line + " --width 2" + out, 2,
         "qmvtool: the width must be an odd number of pixels from 1 to 51, not 2"},
        {"kymograph " + path + line + " --width 53" + out, 2,
         "qmvtool: the width must be an odd number of pixels from 1 to 51, not 53"},
        {"kymograph " + path + line + " --width 0" + out, 2,
         "qmvtool: the width must be an odd number of pixels from 1 to 51, not 0"},
        {"kymograph " + path + line + " --width wide" + out, 2, "qmvtool: --width takes an odd number"},
        {"kymograph " + path + line + " --frames 2:1" + out, 2, "qmvtool: --frames takes A:B or A:B:S"},
        {"kymograph " + path + line + " --frames 0:2:0" + out, 2, "qmvtool: --frames takes A:B or A:B:S"},
        {"kymograph " + path + line + " --jobs 0" + out, 2, "qmvtool: --jobs takes a number from 1 to 256"},
        {"kymograph " + path + line + " --frames 1:3" + out, 1,
         "qmvtool: '" + path + "' has frames 0 to 2; there is no frame 3"},
        {"kymograph " + Path("none.qmv") + line + out, 1, "Can't open file"},
        {"kymograph " + path + line + " --out " + Path("no/such/folder.tif"), 1, "qmvtool: can't create"},
    };
    testsupport::ExpectRefusals(cases, dir_.string());
    // The cases share these output names, so one look after the last run catches a file left by an
    // earlier one.
    EXPECT_FALSE(std::filesystem::exists(Path("k.tif")));
    EXPECT_FALSE(std::filesystem::exists(Path("k.png")));
    const testsupport::ToolRun help = Tool("kymograph --help");
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("usage: qmvtool kymograph", 0), 0u);
}

}  // namespace
