/*
 * Checks the text that FormatHeaderListing makes from a QmvHeader, the smallest frame interval and
 * the first frame times. Each test fills a header from MakeHeader, formats it through one helper
 * and compares the result. One test pins the whole listing, a table of cases pins which lines
 * appear and how edge values print, and the last covers text fields that fill their arrays. No
 * movie file is opened, so the header and timing arguments alone decide the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "movie/HeaderListing.h"
#include "qmvwriter/QmvWriter.h"

namespace {

using qmvwriter::MakeHeader;
using qmvwriter::SetField;

// The array holds two times whatever h.NumFrames says, and the full listing passes 1000 frames, so
// the formatter must not read past the second time.
std::string Listing(const QmvHeader& h, double minInterval = 1e10, double t0 = 0, double t1 = 0) {
    const double times[2] = {t0, t1};
    return FormatHeaderListing(h, minInterval, times, "\r\n");
}

// Matches a substring anywhere, not a whole line. An expected line therefore needs its closing
// \r\n to pin where the value ends, while a bare word such as "binning" rules out every line
// containing it.
bool Has(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

TEST(HeaderListing, FullListing) {
    QmvHeader h = MakeHeader(640, 480, 12, "JP2");
    // These 20 characters fill the whole field, leaving no room for a terminating zero.
    SetField(h.Date, "01-Feb-2026 10:11:12");
    h.Trigger = -0.25f;
    h.NumFrames = 1000;
    SetField(h.Lens, "Nikkor 50mm");
    SetField(h.Filter, "D-alpha");
    SetField(h.View, "Tangential");
    SetField(h.Camera, "Phantom");
    h.NumTaps = 2;
    h.HBin = 2;
    h.Left = 1;
    h.Right = 1280;
    // A factor of 1 means no binning, so the expected text has a horizontal line but no vertical
    // one.
    h.VBin = 1;
    h.Top = 33;
    h.Bottom = 512;
    h.TapGain[0] = 1.5f;
    h.TapGain[1] = 2.0f;
    h.TapOffset[0] = 100;
    // A zero second offset is left out, giving "100" alone, whereas both gains are printed.
    h.TapOffset[1] = 0;
    h.PreExposure = 10;
    h.Exposure = 200;
    h.StrobePos = 7;
    h.BoardTemp = 35.4f;
    h.CcdTemp = 77.0f;
    // Comparing the entire string also fixes line order and tabs. The rate is 1 / 0.0002 = 5000
    // Hz. Both times are 0 here, so the 200 us exposure can come only from the header field.
    EXPECT_EQ(Listing(h, 0.0002),
              "Date\t\t01-Feb-2026 10:11:12\r\n"
              "Trigger\t\t-0.25 s\r\n"
              "Num frames\t1000\r\n"
              "File compression\tJP2\r\n"
              "Lens\t\tNikkor 50mm\r\n"
              "Filter\t\tD-alpha\r\n"
              "View\t\tTangential\r\n"
              "Camera\t\tPhantom\r\n"
              "Num taps\t\t2\r\n"
              "Pixel depth\t12\r\n"
              "Frame size\t640 x 480\r\n"
              "Horz binning\t2\r\n"
              "Left, right pixels\t1, 1280 (leftmost=1)\r\n"
              "Top, bottom pixels\t33, 512 (topmost=1)\r\n"
              "Gain\t\t1.5, 2\r\n"
              "Offset\t\t100\r\n"
              "Max frame rate\t5000 Hz\r\n"
              "Pre exposure\t10 us\r\n"
              "Exposure\t\t200 us\r\n"
              "Strobe pos\t7 us\r\n"
              "Board temperature\t35  C\r\n"
              "CCD temperature\t77  K\r\n");
}

TEST(HeaderListing, ConditionalLines) {
    struct Case {
        const char* what;
        void (*change)(QmvHeader&);
        // Seconds. The rate comes from minInterval and, in the cases that set no exposure, the
        // exposure from t1 - t0 in whole microseconds, cut rather than rounded: 0.0015999 gives
        // 1599. Huge results stop at 2147483647, and a NaN difference prints 0.
        double minInterval, t0, t1;
        // Either string may be null, which skips that check.
        const char* present;
        const char* absent;
    } cases[] = {
        {"raw codec", [](QmvHeader&) {}, 1e10, 0, 0, nullptr, "File compression"},
        {"codec starting with a high byte", [](QmvHeader& h) { h.Codec[0] = char(0xE9); }, 1e10, 0, 0, nullptr,
         "File compression"},
        {"JPC", [](QmvHeader& h) { SetField(h.Codec, "JPC"); }, 1e10, 0, 0, "File compression\tJPC\r\n", nullptr},
        {"no binning",
         [](QmvHeader& h) {
             h.HBin = 1;
             h.VBin = 1;
         },
         1e10, 0, 0, nullptr, "binning"},
        {"vertical binning", [](QmvHeader& h) { h.VBin = 4; }, 1e10, 0, 0, "Vert binning\t4\r\n", "Horz"},
        {"one gain", [](QmvHeader& h) { h.TapGain[0] = 1.5f; }, 1e10, 0, 0, "Gain\t\t1.5\r\n", nullptr},
        {"two offsets",
         [](QmvHeader& h) {
             h.TapOffset[0] = 3;
             h.TapOffset[1] = 4;
         },
         1e10, 0, 0, "Offset\t\t3, 4\r\n", nullptr},
        {"one frame: no rate, no exposure", [](QmvHeader& h) { h.NumFrames = 1; }, 1e10, 0, 0, nullptr,
         "Max frame rate"},
        {"one frame: no exposure", [](QmvHeader& h) { h.NumFrames = 1; }, 1e10, 0, 0, nullptr, "Exposure"},
        {"exposure from the first interval", [](QmvHeader& h) { h.NumFrames = 2; }, 0.0002, 0.0, 0.0002,
         "Max frame rate\t5000 Hz\r\nExposure\t\t200 us\r\n", nullptr},
        {"interval not rounded", [](QmvHeader& h) { h.NumFrames = 2; }, 0.0015, 0.0, 0.0015999,
         "Exposure\t\t1599 us\r\n", nullptr},
        {"rate rounded", [](QmvHeader& h) { h.NumFrames = 2; }, 0.0003, 0.0, 0.0003, "Max frame rate\t3333 Hz\r\n",
         nullptr},
        {"negative interval", [](QmvHeader& h) { h.NumFrames = 3; }, -0.001, 0.0, 0.001, "Exposure\t\t1000 us\r\n",
         "Max frame rate"},
        {"tiny interval saturates", [](QmvHeader& h) { h.NumFrames = 2; }, 1e-300, 0.0, 1e300,
         "Max frame rate\t2147483647 Hz\r\nExposure\t\t2147483647 us\r\n", nullptr},
        {"NaN times", [](QmvHeader& h) { h.NumFrames = 2; }, NAN, 0.0, NAN, "Exposure\t\t0 us\r\n", "Max frame rate"},
        {"pre-exposure equal to exposure",
         [](QmvHeader& h) {
             // Equal values drop the pre-exposure line and keep the exposure line.
             h.PreExposure = 50;
             h.Exposure = 50;
         },
         1e10, 0, 0, "Exposure\t\t50 us\r\n", "Pre exposure"},
        {"no strobe, no temperatures", [](QmvHeader&) {}, 1e10, 0, 0, nullptr, "temperature"},
        {"CCD 0.05 K not shown", [](QmvHeader& h) { h.CcdTemp = 0.05f; }, 1e10, 0, 0, nullptr, "CCD"},
        {"CCD 0.1f is above 0.1", [](QmvHeader& h) { h.CcdTemp = 0.1f; }, 1e10, 0, 0, "CCD temperature\t0  K\r\n",
         nullptr},
        {"board 0 not shown", [](QmvHeader& h) { h.BoardTemp = 0; }, 1e10, 0, 0, nullptr, "Board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh header for each case keeps one case's change from leaking into the next.
        QmvHeader h = MakeHeader(8, 8, 8);
        c.change(h);
        const std::string text = Listing(h, c.minInterval, c.t0, c.t1);
        if (c.present) {
            EXPECT_TRUE(Has(text, c.present)) << text;
        }
        if (c.absent) {
            EXPECT_FALSE(Has(text, c.absent)) << text;
        }
    }
}

TEST(HeaderListing, TextFieldsStopAtTheirWidth) {
    QmvHeader h = MakeHeader(8, 8, 8);
    // With every byte set, only the array's size can end the text; a reader looking for a zero
    // would run on into whatever follows.
    std::memset(h.Date, 'D', sizeof h.Date);  // no terminating zero
    std::memset(h.Lens, 'L', sizeof h.Lens);
    std::memset(h.Camera, 'C', sizeof h.Camera);
    const std::string text = Listing(h);
    // Including the start of the next line proves that nothing comes between the twentieth D and
    // the line end.
    EXPECT_TRUE(Has(text, "Date\t\t" + std::string(20, 'D') + "\r\nTrigger"));
    EXPECT_TRUE(Has(text, "Lens\t\t" + std::string(24, 'L') + "\r\n"));
    EXPECT_TRUE(Has(text, "Camera\t\t" + std::string(64, 'C') + "\r\n"));
}

}  // namespace
