#include "display/ViewerHost_win.h"

#include <cstddef>

#include "display/BitmapInfo.h"
#include "display/ImageView_win.h"
#include "playback/PlaybackThread_win.h"
#include "shell/Bars_win.h"

// The descriptions are handed to GDI as they are.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(offsetof(BitmapInfo, colours) == offsetof(BITMAPINFO, bmiColors));
static_assert(sizeof(BitmapInfo::colours) == 256 * sizeof(RGBQUAD));

void WinViewerHost::InvalidateView(bool erase) {
    InvalidateRect(view_, nullptr, erase ? TRUE : FALSE);
}

void WinViewerHost::LayoutView() {
    if (viewer_) ::LayoutView(*viewer_, viewer_->ClientWidth, viewer_->ClientHeight);
}

void WinViewerHost::UpdatePlayButtons(int play) {
    ::UpdatePlayButtons(play);
}

void WinViewerHost::UpdateTimeReadout(int frame) {
    ::UpdateTimeReadout(frame);
}

void WinViewerHost::UpdateStatusFrame(int frame) {
    ::UpdateStatusFrame(frame);
}

void WinViewerHost::ShowPixelValue() {
    if (viewer_) ::ShowPixelValue(*viewer_);
}

void WinViewerHost::RefreshCursorReadout() {
    if (viewer_) ::RefreshCursorReadout(*viewer_);
}

bool WinViewerHost::UpdateBitmap(int slot, bool colour) {
    if (!viewer_ || (slot != 0 && slot != 1)) return false;
    const BitmapInfo& info = colour ? RgbInfo : MappedInfo;
    const uint8_t* image = colour ? viewer_->Rgb[slot] : viewer_->Mapped[slot];
    GdiBitmap& bitmap = bitmaps_[slot];
    if (!image) return static_cast<bool>(bitmap);
    const auto* description = reinterpret_cast<const BITMAPINFO*>(&info);
    // A bitmap compatible with the view, so that painting copies it without
    // converting.
    WindowDC dc(view_);
    if (!dc) return static_cast<bool>(bitmap);
    if (!bitmap) {
        bitmap.reset(CreateDIBitmap(dc.get(), &description->bmiHeader, CBM_INIT, image, description, DIB_RGB_COLORS));
    } else {
        // Every set-up deletes both bitmaps, so this one has the size and
        // kind of the image. A failure leaves the previous frame in it.
        SetDIBits(dc.get(), bitmap.get(), 0, static_cast<UINT>(info.header.biHeight), image, description,
                  DIB_RGB_COLORS);
    }
    return static_cast<bool>(bitmap);
}

void WinViewerHost::DeleteBitmaps() {
    bitmaps_[0].reset();
    bitmaps_[1].reset();
}

bool WinViewerHost::StartPlayback() {
    return viewer_ && StartPlaybackThread(*viewer_);
}

void WinViewerHost::WaitForPlaybackEnd() {
    WaitForPlaybackThread();
}
