// The viewer's window-system side in the program: repainting and laying
// out the image view, the display images of the two slots as the window
// system draws them, the read-outs of the bars and the playback thread.
#pragma once

#include <windows.h>

#include "imaging/BitmapInfo.h"
#include "playback/MovieViewer.h"

// Sent to the image view by the playback thread: show the read-outs of
// frame wParam, with lParam the std::string that says why it cannot be
// shown (empty when it is), on the user-interface thread.
inline constexpr UINT kFrameReadoutsMessage = WM_APP + 0x51;

// Every frame a viewer shows (-1: none any more), on the view's thread,
// after its read-outs: the panes' labels and the movies that follow the one
// on screen. Null: nothing.
extern void (*PaneFrameShownHook)(MovieViewer& viewer, int frame);

class WinViewerHost final : public ViewerHost {
public:
    // Serves the image view window `view`, which outlives this host.
    explicit WinViewerHost(HWND view) : view_(view) {}

    // The viewer served: set once, right after it is made and before any of
    // its operations runs.
    void Attach(MovieViewer& viewer) { viewer_ = &viewer; }

    // True once `slot` has been mapped since the last set-up.
    bool HasImage(int slot) const { return (slot == 0 || slot == 1) && slots_[slot].ready; }

    // Draws the part (x, y, width, height) of `slot`'s display image, x and
    // y counted from its top left pixel, stretched or shrunk into the
    // rectangle `to` of `dc` with the device context's stretch mode. False
    // when the slot has no image or nothing was drawn.
    bool DrawImage(int slot, HDC dc, const RECT& to, int x, int y, int width, int height) const;

    void InvalidateView(bool erase) override;
    void LayoutView() override;
    void UpdatePlayButtons(int play) override;
    void UpdateTimeReadout(int frame) override;
    void UpdateStatusFrame(int frame) override;
    void ShowPixelValue() override;
    // On another thread than the view's, one message sent to the view, which
    // sets them all and is waited for.
    void ShowFrameReadouts(int frame, const std::string& fault) override;
    void ShowFrameFault(const std::string& text) override;
    void RefreshCursorReadout() override;
    void ShowPlaybackSpeed() override;
    bool UpdateBitmap(int slot, bool colour) override;
    void DeleteBitmaps() override;
    bool StartPlayback() override;
    void WaitForPlaybackEnd() override;

    // The viewer served is the one on screen (TheViewer): the bars' read-outs
    // and playback are its alone.
    bool OnScreen() const;
    HWND View() const { return view_; }

private:
    HWND view_;
    MovieViewer* viewer_ = nullptr;
    // What each slot's display image is drawn with: its description as it
    // was when the slot was last mapped (so the slot keeps the palette and
    // kind it was mapped with, whatever is loaded meanwhile). Painting draws
    // straight from the viewer's display image, the part that shows only, so
    // a frame costs no copy into a device bitmap. The playback thread writes
    // only the hidden slot's, before it sets Shown to that slot; painting
    // reads only the shown slot's. Cleared at each set-up.
    struct SlotImage {
        bool ready = false;
        bool colour = false;
        BitmapInfo info = {};
    };
    SlotImage slots_[2];
};
