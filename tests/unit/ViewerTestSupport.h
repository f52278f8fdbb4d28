// A viewer with a recording stand-in for the window system, over movies
// written by the test.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "display/ViewGeometry.h"
#include "imaging/BitmapInfo.h"
#include "playback/MovieViewer.h"
#include "shell/Startup.h"

namespace testsupport {

// Records what the viewer asks of the window system.
class RecordingHost : public ViewerHost {
public:
    bool canStartPlayback = true;
    bool canMakeBitmap = true;
    int invalidations = 0, erasingInvalidations = 0, layouts = 0, playbackStarts = 0, waits = 0;
    int bitmapDeletions = 0, cursorRefreshes = 0;
    int mappings = 0;  // frames mapped: one per frame read
    bool bitmap[2] = {false, false};
    bool lastBitmapColour = false;
    std::vector<int> playButtons, timeReadouts, statusFrames;
    std::vector<std::string> faults;  // each reason shown for the frame on screen; empty when it shows
    // Runs before a play state is recorded, as another thread might just
    // before the buttons are set.
    std::function<void(int play)> onPlayButtons;
    // Runs once, at the next wait for the playback thread: what that thread
    // still does before it ends.
    std::function<void()> onWait;
    // A bitmap keeps the size and kind of the image it was made from, as a
    // window-system bitmap does; refreshing it from an image of another size
    // or kind puts a wrong picture on screen and is counted here.
    int mismatchedRefreshes = 0;

    // Room for a long test, so that recording allocates nothing.
    RecordingHost() {
        for (auto* v : {&playButtons, &timeReadouts, &statusFrames}) v->reserve(4096);
        faults.reserve(4096);
    }

    void InvalidateView(bool erase) override { ++(erase ? erasingInvalidations : invalidations); }
    void LayoutView() override { ++layouts; }
    void UpdatePlayButtons(int play) override {
        if (onPlayButtons) onPlayButtons(play);
        playButtons.push_back(play);
    }
    void UpdateTimeReadout(int frame) override { timeReadouts.push_back(frame); }
    void UpdateStatusFrame(int frame) override { statusFrames.push_back(frame); }
    void ShowPixelValue() override {}
    void ShowFrameFault(const std::string& text) override { faults.push_back(text); }
    void RefreshCursorReadout() override { ++cursorRefreshes; }
    bool UpdateBitmap(int slot, bool colour) override {
        ++mappings;
        lastBitmapColour = colour;
        const BitmapInfoHeader& image = (colour ? RgbInfo : MappedInfo).header;
        const ImageKind kind = {image.biWidth, image.biHeight, colour};
        if (bitmap[slot]) {
            if (!(kind == madeFrom[slot])) ++mismatchedRefreshes;
        } else if (canMakeBitmap) {
            bitmap[slot] = true;
            madeFrom[slot] = kind;
        }
        return bitmap[slot];
    }
    void DeleteBitmaps() override {
        ++bitmapDeletions;
        bitmap[0] = bitmap[1] = false;
    }
    bool StartPlayback() override {
        ++playbackStarts;
        return canStartPlayback;
    }
    void WaitForPlaybackEnd() override {
        ++waits;
        if (auto last = std::exchange(onWait, nullptr)) last();
    }

private:
    struct ImageKind {
        int32_t width = 0, height = 0;
        bool colour = false;
        bool operator==(const ImageKind&) const = default;
    };
    ImageKind madeFrom[2];
};

class ViewerTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        viewer_ = std::make_unique<MovieViewer>(host_);
    }
    void TearDown() override {
        viewer_.reset();
        MovieTest::TearDown();
    }

    // Loads a movie as the open command does and sets the viewer up for it,
    // or clears it when the movie is refused.
    bool Open(const std::string& path) {
        SharedMovie movie;
        if (!OpenChosenMovie(path.c_str(), ViewerSettings, movie)) {
            viewer_->ClearMovie(movie);
            return false;
        }
        viewer_->SetupMovie(movie);
        return true;
    }

    // A raw movie whose frame i has every sample equal to `i + base`.
    std::string RawMovie(const std::string& name, uint32_t frames, uint16_t width = 4, uint16_t height = 3,
                         uint16_t depth = 8, uint16_t base = 0) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i) {
            std::vector<uint16_t> samples(size_t{width} * height, static_cast<uint16_t>(i + base));
            records.push_back({i * 0.01, qmvwriter::RawPayload(samples, depth)});
        }
        return Write(name, qmvwriter::BuildMovie(qmvwriter::MakeHeader(width, height, depth), records));
    }

    // First raw sample of the shown slot.
    unsigned ShownSample() const {
        const uint8_t* raw = viewer_->Raw[viewer_->Shown];
        return viewer_->Movie().MovieHeader.Depth > 8 ? raw[0] | raw[1] << 8 : raw[0];
    }

    RecordingHost host_;
    std::unique_ptr<MovieViewer> viewer_;
};

// A viewer of its own, laid out for an image and a client area of the given
// sizes without any window.
class LaidViewerTest : public StandAloneTest {
protected:
    MovieViewer& Laid(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth, int32_t clientHeight,
                      ViewZoom zoom) {
        viewer_.ImageWidth = imageWidth;
        viewer_.ImageHeight = imageHeight;
        ComputeViewGeometry(viewer_, clientWidth, clientHeight, zoom);
        return viewer_;
    }

    RecordingHost host_;
    MovieViewer viewer_{host_};
};

}  // namespace testsupport
