// The viewer's window-system side in the program: repainting and laying
// out the image view, the display bitmaps of the two slots, the read-outs
// of the bars and the playback thread.
#pragma once

#include <windows.h>

#include "display/Gdi_win.h"
#include "playback/MovieViewer.h"

class WinViewerHost final : public ViewerHost {
public:
    // Serves the image view window `view`, which outlives this host.
    explicit WinViewerHost(HWND view) : view_(view) {}

    // The viewer served: set once, right after it is made and before any of
    // its operations runs.
    void Attach(MovieViewer& viewer) { viewer_ = &viewer; }

    // The display bitmap of `slot`, null until that slot is first mapped
    // after a set-up. Owned here; the caller only selects it for painting.
    HBITMAP Bitmap(int slot) const { return slot == 0 || slot == 1 ? bitmaps_[slot].get() : nullptr; }

    void InvalidateView(bool erase) override;
    void LayoutView() override;
    void UpdatePlayButtons(int play) override;
    void UpdateTimeReadout(int frame) override;
    void UpdateStatusFrame(int frame) override;
    void ShowPixelValue() override;
    void RefreshCursorReadout() override;
    bool UpdateBitmap(int slot, bool colour) override;
    void DeleteBitmaps() override;
    bool StartPlayback() override;
    void WaitForPlaybackEnd() override;

private:
    HWND view_;
    MovieViewer* viewer_ = nullptr;
    // Made by the first mapping of each slot, refreshed in place by later
    // ones, deleted at each set-up and with the host. The playback thread
    // makes or refreshes only the hidden slot's bitmap, before it sets Shown
    // to that slot; painting reads only the shown slot's.
    GdiBitmap bitmaps_[2];
};
