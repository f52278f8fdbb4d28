#include "output/Printing_win.h"

#include <string>

#include "base/Handles_win.h"
#include "display/ViewerHost_win.h"
#include "imaging/BitmapInfo.h"
#include "output/FrameExport.h"
#include "output/Printing.h"
#include "playback/MovieViewer.h"
#include "base/WideText_win.h"

namespace {

// The printer settings chosen last, kept for the run and never saved:
// movable global blocks of a DEVMODEA and a DEVNAMES, handed to and
// replaced by the printer set-up dialog. Null until the first print.
HGLOBAL g_devMode = nullptr;
HGLOBAL g_devNames = nullptr;

// The first print asks for landscape; nothing else of the block is set,
// not even its size or field mask.
static_assert(sizeof(DEVMODEA) == 156);
HGLOBAL LandscapeDevMode() {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    LockedBlock locked(block);
    if (auto* mode = static_cast<DEVMODEA*>(locked.data())) mode->dmOrientation = DMORIENT_LANDSCAPE;
    return block;
}

// The time of a frame of the movie shown; 0 for none.
double FrameTime(int32_t frame) {
    const QmvMovie& movie = ShownMovie();
    if (frame < 0 || static_cast<uint32_t>(frame) >= movie.FrameCount()) return 0;
    return movie.Time(static_cast<uint32_t>(frame));
}

// Enlarges the display image into a bitmap compatible with the page and
// copies it to its place; nothing when any step fails.
void DrawImage(HDC dc, const ShownFrame& frame, const PagePlacement& placed) {
    MemoryDC memory(dc);
    if (!memory) return;
    GdiBitmap bitmap(CreateCompatibleBitmap(dc, placed.Width, placed.Height));
    if (!bitmap) return;
    Selection selected(memory.get(), bitmap.get());
    if (!selected) return;
    const bool colour = ShowsColourImage(frame.Colour);
    const BitmapInfo& info = colour ? *frame.RgbInfo : *frame.MappedInfo;
    // Whole enlargements copy pixels either way; a shrunk image keeps
    // colours instead of merging them into black.
    SetStretchBltMode(memory.get(), COLORONCOLOR);
    const int lines = StretchDIBits(memory.get(), 0, 0, placed.Width, placed.Height, 0, 0, frame.Width, frame.Height,
                                    colour ? frame.Rgb : frame.Mapped, reinterpret_cast<const BITMAPINFO*>(&info),
                                    DIB_RGB_COLORS, SRCCOPY);
    if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) return;
    BitBlt(dc, placed.X, placed.Y, placed.Width, placed.Height, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace

BOOL(WINAPI* PrinterSetupDialog)(PRINTDLGA*) = PrintDlgA;

void DrawFramePage(MovieViewer& viewer, HDC dc) {
    const auto* host = dynamic_cast<const WinViewerHost*>(&viewer.Host());
    // No frame mapped, or one that cannot be shown: a blank page.
    if (!host || viewer.FrameUnreadable || !host->HasImage(viewer.Shown)) return;
    const ShownFrame frame = ShownFrameOf(viewer);
    const int width = GetDeviceCaps(dc, HORZRES);
    const int height = GetDeviceCaps(dc, VERTRES);

    // Drawn as UTF-16, whatever code page the printer's font has.
    const std::wstring caption = WideFromUtf8(PrintCaption(frame.Shot, frame.Frame, FrameTime(frame.Frame)));
    const int length = static_cast<int>(caption.size());
    SIZE extent = {};
    GetTextExtentPoint32W(dc, caption.c_str(), length, &extent);
    const UINT previousAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
    TextOutW(dc, width / 2, 0, caption.c_str(), length);
    if (previousAlign != GDI_ERROR) SetTextAlign(dc, previousAlign);

    PageLayoutInput page;
    page.PageWidth = width;
    page.PageHeight = height;
    page.CaptionWidth = extent.cx;
    page.CaptionHeight = extent.cy;
    page.CaptionLength = length;
    page.ImageWidth = frame.Width;
    page.ImageHeight = frame.Height;
    const PagePlacement placed = PlaceImageOnPage(page);
    if (placed.Width > 0 && placed.Height > 0 && CanExport(ExportKind::Bmp, frame)) DrawImage(dc, frame, placed);
}

void PrintFrame(MovieViewer& viewer, HDC printer, const char* outputName) {
    PlaybackHold hold(viewer);
    DOCINFOA document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = "DAZuzer";
    document.lpszOutput = outputName;
    if (StartDocA(printer, &document) <= 0) return;
    if (StartPage(printer) > 0) {
        DrawFramePage(viewer, printer);
        EndPage(printer);
    }
    EndDoc(printer);
}

void PrintCommand(HWND owner, MovieViewer& viewer) {
    if (!g_devMode) g_devMode = LandscapeDevMode();
    PRINTDLGA request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.hDevMode = g_devMode;
    request.hDevNames = g_devNames;
    request.Flags = PD_PRINTSETUP | PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    request.nFromPage = 1;
    request.nToPage = 1;
    request.nMinPage = 1;
    request.nMaxPage = 1;
    request.nCopies = 1;
    const BOOL chosen = PrinterSetupDialog(&request);
    // The dialog may free the blocks it was given and return others; what
    // it returns is what exists now.
    g_devMode = request.hDevMode;
    g_devNames = request.hDevNames;
    OwnedDC printer(request.hDC);  // the device context the dialog returned
    if (!chosen || !printer.get()) return;

    const char* outputName = nullptr;
    LockedBlock names((request.Flags & PD_PRINTTOFILE) ? g_devNames : nullptr);
    if (const auto* devNames = static_cast<const DEVNAMES*>(names.data()))
        outputName = reinterpret_cast<const char*>(devNames) + devNames->wOutputOffset;
    PrintFrame(viewer, printer.get(), outputName);
}
