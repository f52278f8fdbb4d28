// Mapping the shown frame again after the intensity window or the colour
// map changed, and what each kind of movie is shown as.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ViewerTestSupport.h"
#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "imaging/FrameImage.h"
#include "playback/FrameMapping.h"
#include "imaging/PixelMap.h"

namespace {

using testsupport::ViewerTest;

bool PaletteIs(int id) {
    return std::memcmp(MappedInfo.colours, PaletteBytes(id), kColourMapBytes) == 0;
}

// A remap happens only while playback is stopped and a movie is loaded.
// While playing it must not even wait for the playback thread, which plays
// on: the command would never return.
TEST_F(ViewerTest, RefreshDisplayRemapsOnlyWhenStoppedWithAMovie) {
    ASSERT_TRUE(Open(RawMovie("one.qmv", 1, 4, 3, 8, 100)));
    ASSERT_EQ(FileLoaded, 1);
    struct Case {
        const char* what;
        int play;
        int loaded;
        int32_t lo, hi;  // the new intensity window
        bool remaps;
    } cases[] = {
        {"stopped", 0, 1, 50, 150, true},           {"playing forward", 1, 1, 90, 200, false},
        {"playing backward", -1, 1, 0, 120, false}, {"no movie", 0, 0, 30, 110, false},
        {"stopped again", 0, 1, 60, 140, true},
    };
    uint8_t shown = viewer_->Mapped[viewer_->Shown][0];
    ASSERT_EQ(shown, DisplayValue(100, 0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer_->Play = c.play;  // no thread: the stand-in host runs none
        FileLoaded = c.loaded;
        ViewerSettings.ImageMin = c.lo;
        ViewerSettings.ImageMax = c.hi;
        const int waits = host_.waits, invalidations = host_.invalidations;
        const size_t readouts = host_.timeReadouts.size();
        RefreshDisplay(*viewer_);
        if (c.remaps) shown = DisplayValue(100, c.lo, c.hi);
        EXPECT_EQ(viewer_->Mapped[viewer_->Shown][0], shown);
        EXPECT_EQ(host_.invalidations, invalidations + (c.remaps ? 1 : 0));
        EXPECT_EQ(host_.timeReadouts.size(), readouts + (c.remaps ? 1 : 0));
        if (!c.remaps) {
            EXPECT_EQ(host_.waits, waits);
        }
        EXPECT_EQ(viewer_->Play, c.play);
        viewer_->Play = 0;
    }
}

TEST_F(ViewerTest, ReloadColourMapTakesThePaletteTheSettingsChoose) {
    ASSERT_TRUE(Open(RawMovie("one.qmv", 1)));
    ASSERT_TRUE(PaletteIs(kGreyColourMap));
    struct Case {
        int32_t colMap;
        int play;
        int palette;
    } cases[] = {
        {1, 0, kEnergyColourMap}, {2, 0, kDuvColourMap},
        {3, 0, kGreyColourMap},   {1, 1, kEnergyColourMap},  // while playing: the next frame is mapped with it
        {0, 0, kGreyColourMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colMap);
        viewer_->Play = c.play;
        ViewerSettings.ColMap = c.colMap;
        const int invalidations = host_.invalidations;
        ReloadColourMap(*viewer_);
        EXPECT_TRUE(PaletteIs(c.palette));
        EXPECT_EQ(host_.invalidations, invalidations + (c.play == 0 ? 1 : 0));
        viewer_->Play = 0;
    }
}

// Movies opened one after another in the same viewer: each gets the palette
// its header and the settings choose, is shown as a colour image only for
// the two mosaic kinds, and never has its frames put into a bitmap made
// for another movie's size or kind.
TEST_F(ViewerTest, EachMovieGetsItsOwnPaletteAndBitmaps) {
    ViewerSettings.ColMap = 1;  // Energy for monochrome movies
    struct Case {
        const char* what;
        uint16_t width, height, colour;
        int palette;
        bool colourImage;
    } cases[] = {
        {"grey", 8, 6, 0, kEnergyColourMap, false},
        {"grey of another size", 10, 4, 0, kEnergyColourMap, false},
        {"colour mosaic after grey, same size", 10, 4, 2, kGreyColourMap, true},
        {"colour 3, which is no mosaic", 10, 4, 3, kGreyColourMap, false},
        {"other colour mosaic", 10, 4, 1, kGreyColourMap, true},
        {"grey after colour, same size", 10, 4, 0, kEnergyColourMap, false},
        {"grey of the first size", 8, 6, 0, kEnergyColourMap, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> samples(size_t{c.width} * c.height);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(i * 7);
        QmvHeader header = qmvwriter::MakeHeader(c.width, c.height, 8);
        header.Colour = c.colour;
        ASSERT_TRUE(Open(Write("m.qmv", qmvwriter::BuildMovie(header, {{0, qmvwriter::RawPayload(samples, 8)}}))));
        ASSERT_TRUE(viewer_->HasFrame());
        viewer_->GoToFrame(0);  // both slots now hold this movie's frame
        ASSERT_TRUE(viewer_->HasFrame());
        EXPECT_EQ(host_.lastBitmapColour, c.colourImage);
        EXPECT_TRUE(PaletteIs(c.palette));
        EXPECT_EQ(host_.mismatchedRefreshes, 0);
    }
}

}  // namespace
