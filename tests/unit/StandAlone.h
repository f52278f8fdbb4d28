// The fixture every test with process-wide state builds on, in the native
// and the Windows tests: before each test the settings with the recent
// movies and the time offsets, the window state word, the open-movie flag and the bitmap
// descriptions are put back as they are at launch, and no viewer (which
// holds the movie it shows) may be left over. A test then depends on nothing an earlier one did and passes in
// any order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "base/Settings.h"
#include "base/TimeOffsets.h"
#include "imaging/BitmapInfo.h"
#include "playback/MovieViewer.h"
#include "shell/RecentMovies.h"
#include "shell/Startup.h"

namespace testsupport {

// A settings store that holds nothing, as a first run finds the registry.
class NoSettings : public SettingsStore {
public:
    bool OpenRead() override { return false; }
    int Query(const char*, void*, int) override { return -1; }
    bool OpenWrite() override { return false; }
    void Set(const char*, Type, const void*, int) override {}
    void Close() override {}
};

// Puts the process-wide records back as they are when the program starts.
inline void ResetProcessState() {
    NoSettings none;
    LoadSettings(ViewerSettings, none);
    RecentList.Load(none);
    TimeOffsets.Load(none);
    ViewMode = kViewModeDefault;
    FileLoaded = 0;
    std::memset(CommandLineFile, 0, sizeof CommandLineFile);
    std::memset(&MappedInfo, 0, sizeof MappedInfo);
    std::memset(&RgbInfo, 0, sizeof RgbInfo);
}

class StandAloneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The viewer belongs to whoever made it (a test's own object, or the
        // image view window); one still registered here outlived its test.
        if (TheViewer != nullptr) {
            ADD_FAILURE() << "a viewer was left by an earlier test";
            TheViewer = nullptr;
        }
        ResetProcessState();
    }
    void TearDown() override { EXPECT_EQ(TheViewer, nullptr) << "the test left its viewer behind"; }
};

}  // namespace testsupport
