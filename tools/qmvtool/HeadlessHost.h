// A viewer without windows, for qmvtool and the fuzzing harness.
#pragma once

#include "playback/MovieViewer.h"

// The window system's part of the viewer, for a viewer without windows:
// bitmaps always "exist", playback never starts.
class HeadlessHost : public ViewerHost {
public:
    void InvalidateView(bool) override {}
    void LayoutView() override {}
    void UpdatePlayButtons(int) override {}
    void UpdateTimeReadout(int) override {}
    void UpdateStatusFrame(int) override {}
    void ShowPixelValue() override {}
    bool UpdateBitmap(int, bool) override { return true; }
    void DeleteBitmaps() override {}
    bool StartPlayback() override { return false; }
    void WaitForPlaybackEnd() override {}
};
