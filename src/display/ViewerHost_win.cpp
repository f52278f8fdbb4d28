#include "display/ViewerHost_win.h"

#include <cstddef>

#include "display/Bars_win.h"
#include "display/ImageView_win.h"
#include "display/Timeline_win.h"
#include "imaging/BitmapInfo.h"
#include "playback/PlaybackThread_win.h"

// The descriptions are handed to GDI as they are.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(offsetof(BitmapInfo, colours) == offsetof(BITMAPINFO, bmiColors));
static_assert(sizeof(BitmapInfo::colours) == 256 * sizeof(RGBQUAD));

void WinViewerHost::InvalidateView(bool erase) {
    InvalidateRect(view_, nullptr, erase ? TRUE : FALSE);
}

void WinViewerHost::LayoutView() {
    if (viewer_) ::RelayoutImageView(*viewer_, viewer_->ClientWidth, viewer_->ClientHeight);
}

void WinViewerHost::UpdatePlayButtons(int play) {
    ::UpdatePlayButtons(play);
}

void WinViewerHost::UpdateTimeReadout(int frame) {
    ::UpdateTimeReadout(frame);
}

void WinViewerHost::UpdateStatusFrame(int frame) {
    ::UpdateStatusFrame(frame);
    // No frame any more (a movie set up or cleared, on the view's thread).
    if (frame < 0 && viewer_ && ViewOverlayHooks.FrameShown) ViewOverlayHooks.FrameShown(*viewer_, -1);
}

void WinViewerHost::ShowPixelValue() {
    if (viewer_) ::ShowPixelValue(*viewer_);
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
    if (viewer_ && ViewOverlayHooks.FrameShown) ViewOverlayHooks.FrameShown(*viewer_, frame);
}

void WinViewerHost::ShowFrameFault(const std::string& text) {
    ::UpdateStatusFault(text);
}

void WinViewerHost::ShowPlaybackSpeed() {
    ShowPlaybackSlowDown();
    RefreshTimeReadout();
}

void WinViewerHost::RefreshCursorReadout() {
    if (viewer_) ::RefreshCursorReadout(*viewer_);
}

bool WinViewerHost::UpdateBitmap(int slot, bool colour) {
    if (!viewer_ || (slot != 0 && slot != 1)) return false;
    SlotImage& image = slots_[slot];
    if (!(colour ? viewer_->Rgb[slot] : viewer_->Mapped[slot])) return image.ready;
    // A copy of the description (no allocation): a palette loaded later
    // reaches this slot only with its next mapping.
    image.info = colour ? RgbInfo : MappedInfo;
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
    return viewer_ && StartPlaybackThread(*viewer_);
}

void WinViewerHost::WaitForPlaybackEnd() {
    WaitForPlaybackThread();
}
