#include "display/ViewerHost_win.h"

#include <cstddef>
#include <cstring>

#include "display/Bars_win.h"
#include "display/ImageView_win.h"
#include "display/Timeline_win.h"
#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "playback/PlaybackThread_win.h"

// The descriptions are handed to GDI as they are.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(offsetof(BitmapInfo, colours) == offsetof(BITMAPINFO, bmiColors));
static_assert(sizeof(BitmapInfo::colours) == 256 * sizeof(RGBQUAD));

void (*PaneFrameShownHook)(MovieViewer& viewer, int frame) = nullptr;

bool WinViewerHost::OnScreen() const {
    return viewer_ && viewer_ == TheViewer;
}

void WinViewerHost::InvalidateView(bool erase) {
    InvalidateRect(view_, nullptr, erase ? TRUE : FALSE);
}

void WinViewerHost::LayoutView() {
    if (viewer_) ::RelayoutImageView(*viewer_, viewer_->ClientWidth, viewer_->ClientHeight);
}

void WinViewerHost::UpdatePlayButtons(int play) {
    if (OnScreen()) ::UpdatePlayButtons(play);
}

void WinViewerHost::UpdateTimeReadout(int frame) {
    if (OnScreen()) ::UpdateTimeReadout(frame);
}

void WinViewerHost::UpdateStatusFrame(int frame) {
    if (!OnScreen()) {
        if (frame < 0 && viewer_ && PaneFrameShownHook) PaneFrameShownHook(*viewer_, -1);
        return;
    }
    ::UpdateStatusFrame(frame);
    // No frame any more (a movie set up or cleared, on the view's thread).
    if (frame < 0 && viewer_ && ViewOverlayHooks.FrameShown) ViewOverlayHooks.FrameShown(*viewer_, -1);
    if (frame < 0 && viewer_ && PaneFrameShownHook) PaneFrameShownHook(*viewer_, -1);
}

void WinViewerHost::ShowPixelValue() {
    if (OnScreen()) ::ShowPixelValue(*viewer_);
}

void WinViewerHost::ShowFrameReadouts(int frame, const std::string& fault) {
    // The status-bar panes are set by messages to the bar, which a thread
    // other than the bar's would each have to wait for: one round trip to
    // the view's thread instead of one per pane. The text stays in place
    // while the message is handled.
    if (GetWindowThreadProcessId(view_, nullptr) != GetCurrentThreadId()) {
        SendMessageA(view_, kFrameReadoutsMessage, static_cast<WPARAM>(frame), reinterpret_cast<LPARAM>(&fault));
        return;
    }
    ViewerHost::ShowFrameReadouts(frame, fault);
    if (OnScreen() && ViewOverlayHooks.FrameShown) ViewOverlayHooks.FrameShown(*viewer_, frame);
    if (viewer_ && PaneFrameShownHook) PaneFrameShownHook(*viewer_, frame);
}

void WinViewerHost::ShowFrameFault(const std::string& text) {
    if (OnScreen()) ::UpdateStatusFault(text);
}

void WinViewerHost::ShowPlaybackSpeed() {
    if (!OnScreen()) return;
    ShowPlaybackSlowDown();
    RefreshTimeReadout();
}

void WinViewerHost::RefreshCursorReadout() {
    if (OnScreen()) ::RefreshCursorReadout(*viewer_);
}

bool WinViewerHost::UpdateBitmap(int slot, bool colour) {
    if (!viewer_ || (slot != 0 && slot != 1)) return false;
    SlotImage& image = slots_[slot];
    if (!(colour ? viewer_->Rgb[slot] : viewer_->Mapped[slot])) return image.ready;
    // A copy of the description (no allocation): a palette loaded later
    // reaches this slot only with its next mapping. Sized for this viewer's
    // frames and with its palette: a movie beside the one on screen may
    // have another size and colour map.
    image.info = colour ? RgbInfo : MappedInfo;
    DescribeImage(image.info, static_cast<uint32_t>(viewer_->ImageWidth), static_cast<uint32_t>(viewer_->ImageHeight));
    if (!colour && !OnScreen())
        std::memcpy(image.info.colours,
                    PaletteBytes(ChooseColourMap(viewer_->MovieLoaded(), viewer_->Movie().MovieHeader.Colour,
                                                 viewer_->Settings->ColMap)),
                    sizeof image.info.colours);
    image.colour = colour;
    image.ready = true;
    return true;
}

bool WinViewerHost::DrawImage(int slot, HDC dc, const RECT& to, int x, int y, int width, int height) const {
    if (!HasImage(slot) || !viewer_ || width <= 0 || height <= 0) return false;
    const SlotImage& image = slots_[slot];
    const uint8_t* pixels = image.colour ? viewer_->Rgb[slot] : viewer_->Mapped[slot];
    if (!pixels) return false;
    // The image is stored bottom row first, and a source rectangle of such an
    // image is given from its bottom edge.
    const int fromBottom = image.info.header.biHeight - y - height;
    const int lines =
        StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, x, fromBottom, width, height, pixels,
                      reinterpret_cast<const BITMAPINFO*>(&image.info), DIB_RGB_COLORS, SRCCOPY);
    return lines != 0 && lines != static_cast<int>(GDI_ERROR);
}

void WinViewerHost::DeleteBitmaps() {
    slots_[0].ready = false;
    slots_[1].ready = false;
}

bool WinViewerHost::StartPlayback() {
    return OnScreen() && StartPlaybackThread(*viewer_);
}

void WinViewerHost::WaitForPlaybackEnd() {
    // Only the viewer on screen plays; the others follow it on this thread,
    // while the playback thread may wait for it.
    if (OnScreen()) WaitForPlaybackThread();
}
