/*
 * Lets the user draw a region and a line over the picture and measures what they cover. The view
 * calls the hooks set by InstallAnalysisTools: presses and drags go to the ShapeEditor in
 * g_editor, and when its shapes change, the picture, the statistics and the profile window follow.
 * Each frame shown first gives the editor its size, then renews the statistics and goes on to the
 * profile and trace windows. Panes side by side swap their editors with g_editor, so the state
 * here belongs to the view on screen.
 */
#include "analysis/AnalysisTools_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "analysis/AnalysisText.h"
#include "analysis/ProfileWindow_win.h"
#include "analysis/RegionReadout.h"
#include "analysis/TraceWindow_win.h"
#include "base/Handles_win.h"
#include "display/ImageView_win.h"
#include "output/OutputFile.h"
#include "playback/MovieViewer.h"
#include "display/Bars_win.h"
#include "base/ResourceIds.h"
#include "display/AppWindows_win.h"
#include "base/Session.h"

namespace {

constexpr COLORREF kOuterColour = RGB(0, 0, 0);
constexpr COLORREF kInnerColour = RGB(255, 255, 0);
constexpr COLORREF kHandleColour = RGB(255, 255, 255);
constexpr int kHandleHalf = 2;  // handles are 5 x 5 client pixels

ShapeEditor g_editor;
AnalysisTool g_tool = AnalysisTool::Pointer;
RegionStats g_stats;

// The null check matters: InvalidateRect with a null window would repaint every window on the
// desktop.
void Repaint() {
    if (ImageView) InvalidateRect(ImageView, nullptr, FALSE);
}

// The region's statistics of the frame on screen, into the status bar.
void ShowRegionStats(const MovieViewer& viewer) {
    // Cleared before the tests, so that an early return leaves pixels at 0, the mark
    // CopyRegionStatistics goes by.
    g_stats = {};
    const std::optional<PixelRect>& region = g_editor.Shapes().Region;
    if (!region || !FileLoaded || !viewer.HasFrame()) {
        UpdateStatusRegion("", "");
        return;
    }
    g_stats = StatsOfRegion(viewer.Raw[viewer.Shown], static_cast<uint32_t>(viewer.ImageWidth),
                            static_cast<uint32_t>(viewer.ImageHeight), viewer.Movie().MovieHeader.Depth, *region);
    UpdateStatusRegion(RegionStatusText(*region, g_stats), RegionShortText(g_stats));
}

// The shapes changed: the picture, the statistics and the profile follow.
void ShapesChanged(const MovieViewer& viewer) {
    Repaint();
    ShowRegionStats(viewer);
    ProfileShapesChanged(viewer);
}

// False tells the caller that the press was not taken: there is no frame, or the editor gripped
// nothing and left the shapes alone. Other grips are taken even if no shape has moved yet.
bool OnPress(MovieViewer& viewer, int x, int y, WPARAM keys) {
    if (!FileLoaded || !viewer.HasFrame()) return false;
    const PressKeys pressed{(keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0};
    if (g_editor.Press(viewer, CurrentViewZoom(), g_tool, pressed, x, y) == Grip::Pan) return false;
    ShapesChanged(viewer);
    return true;
}

void OnDrag(MovieViewer& viewer, int x, int y) {
    // Drag reports whether a shape changed, so mouse moves that stay on one image pixel cost no
    // repaint and no new statistics.
    if (g_editor.Drag(viewer, CurrentViewZoom(), x, y)) ShapesChanged(viewer);
}

void OnEndDrag() {
    g_editor.EndDrag();
}

// A rectangle outline of 1-pixel `colour`, inside `r`.
void Outline(HDC dc, const RECT& r, COLORREF colour) {
    // The pen is declared before its selection and so outlives it; GDI objects must not be deleted
    // while selected into a DC.
    GdiPen pen(CreatePen(PS_SOLID, 1, colour));
    Selection line(dc, pen.get());
    Selection hollow(dc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out the right and bottom edges of its bounds, so the outline stays inside
    // `r`; the null brush keeps the picture within it visible.
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void Handle(HDC dc, int64_t x, int64_t y) {
    // The + 1 is there because FillRect leaves out the right and bottom edges: x = 10 gives 8 to
    // 13, which fills columns 8 to 12.
    const RECT r = {static_cast<int>(x - kHandleHalf), static_cast<int>(y - kHandleHalf),
                    static_cast<int>(x + kHandleHalf + 1), static_cast<int>(y + kHandleHalf + 1)};
    GdiBrush fill(CreateSolidBrush(kHandleColour));
    FillRect(dc, &r, fill.get());
    Outline(dc, r, kOuterColour);
}

void Segment(HDC dc, ClientPoint a, ClientPoint b, int width, COLORREF colour) {
    GdiPen pen(CreatePen(PS_SOLID, width, colour));
    Selection line(dc, pen.get());
    MoveToEx(dc, static_cast<int>(a.X), static_cast<int>(a.Y), nullptr);
    // LineTo stops short of its last pixel; OnPaint covers both ends with handles afterwards.
    LineTo(dc, static_cast<int>(b.X), static_cast<int>(b.Y));
}

// Raises `high` to `low` when the bounds are reversed, for which std::clamp is undefined:
// Clamp(50, 10, 5) gives 10. The bounds must fit in an int, as the result is narrowed to one.
int Clamp(int64_t v, int64_t low, int64_t high) {
    return static_cast<int>(std::clamp(v, low, std::max(low, high)));
}

// The region and the line over the picture: a black and a yellow line side
// by side, which show on any palette, and white handles; inside the painted
// part of the image, so that scrolling moves them with it.
void OnPaint(const MovieViewer& viewer, HDC dc) {
    // The view on screen is drawn with the editor's live shapes; another view gets what the panes'
    // hook returns, and nothing while no hook is set.
    const bool onScreen = &viewer == TheViewer;
    const ImageShapes* painted = onScreen ? &g_editor.Shapes() : PaneShapesHook ? PaneShapesHook(viewer) : nullptr;
    if (!painted) return;
    const ImageShapes& shapes = *painted;
    if ((!shapes.Region && !shapes.Line) || !(onScreen ? FileLoaded != 0 : viewer.MovieLoaded()) ||
        viewer.VisibleWidth <= 0 || viewer.VisibleHeight <= 0)
        return;
    const ViewZoom zoom = ViewZoomOf(viewer);
    const int64_t pl = viewer.ImageLeft, pt = 0;
    const int64_t pr = pl + ImageToClient(viewer.VisibleWidth, zoom), pb = ImageToClient(viewer.VisibleHeight, zoom);
    SavedDC saved(dc);
    // Handles and the wide line reach past the shapes they mark, so they are clipped to the
    // painted image.
    IntersectClipRect(dc, static_cast<int>(pl), static_cast<int>(pt), Clamp(pr, pl, INT32_MAX), Clamp(pb, pt, INT32_MAX));
    if (shapes.Region) {
        const ClientRect r = RegionInClient(viewer, zoom, *shapes.Region);
        // Both outlines lie just outside the region, so its own samples stay visible: for client
        // columns 40 to 100 (100 excluded) black is drawn at 38 and 101, yellow at 39 and 100. At
        // the border of the painted image the clamp pushes them inwards.
        const RECT outer = {Clamp(r.Left - 2, pl, pr), Clamp(r.Top - 2, pt, pb), Clamp(r.Right + 2, pl, pr),
                            Clamp(r.Bottom + 2, pt, pb)};
        Outline(dc, outer, kOuterColour);
        const RECT inner = {outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
        // Clamping can leave the outer rectangle too small to hold a second one, as when the
        // region is scrolled out of sight.
        if (inner.right > inner.left && inner.bottom > inner.top) Outline(dc, inner, kInnerColour);
        Handle(dc, r.Left, r.Top);
        Handle(dc, r.Right, r.Top);
        Handle(dc, r.Right, r.Bottom);
        Handle(dc, r.Left, r.Bottom);
    }
    if (shapes.Line) {
        const PixelLine& l = *shapes.Line;
        const ClientPoint a = PixelCentreInClient(viewer, zoom, {l.x0, l.y0});
        const ClientPoint b = PixelCentreInClient(viewer, zoom, {l.x1, l.y1});
        // The wide black line must come first: the thin yellow one then runs along its middle with
        // black on both sides.
        Segment(dc, a, b, 3, kOuterColour);
        Segment(dc, a, b, 1, kInnerColour);
        Handle(dc, a.X, a.Y);
        Handle(dc, b.X, b.Y);
    }
}

void OnFrameShown(MovieViewer& viewer, int frame) {
    if (frame < 0) {
        // A movie set up or cleared: its trace stops; the shapes of its
        // size come once its first frame is shown.
        TraceMovieChanged();
        UpdateStatusRegion("", "");
        g_stats = {};
        return;
    }
    const ImageShapes before = g_editor.Shapes();
    // The size comes before the statistics, so that they use the shapes kept for this frame's
    // size. The picture and the profile are told of new shapes just when the size brought
    // different ones.
    g_editor.ShowSize(viewer.ImageWidth, viewer.ImageHeight);
    if (!(g_editor.Shapes() == before)) {
        Repaint();
        ProfileShapesChanged(viewer);
    }
    ShowRegionStats(viewer);
    ProfileFrameShown(viewer);
    TraceFrameShown(frame);
}

}  // namespace

void InstallAnalysisTools() {
    // A new main window starts without shapes (the program makes one).
    g_editor = ShapeEditor();
    g_stats = {};
    ViewOverlayHooks = {OnPress, OnDrag, OnEndDrag, OnPaint, OnFrameShown};
    // The tool outlives the window; choosing it again sets the check marks in the new menu and
    // toolbar, as far as these exist by now.
    SelectAnalysisTool(g_tool);
}

void SelectAnalysisTool(AnalysisTool tool) {
    g_tool = tool;
    // The tool commands must be numbered in a row from IDM_TOOL_POINTER to IDM_TOOL_LINE, in the
    // order of the AnalysisTool values.
    const int command = IDM_TOOL_POINTER + static_cast<int>(tool);
    if (MainMenu) CheckMenuRadioItem(MainMenu, IDM_TOOL_POINTER, IDM_TOOL_LINE, command, MF_BYCOMMAND);
    if (ToolBar) SendMessageA(ToolBar, TB_CHECKBUTTON, command, TRUE);
}

void SelectToolCommand(int tool) {
    // A number out of range picks the nearest tool: -1 becomes 0, and 7 becomes 2.
    SelectAnalysisTool(static_cast<AnalysisTool>(std::clamp(tool, 0, 2)));
}

bool AnalysisWindowMessage(MSG* message) {
    // The profile window is asked only when the trace window did not take the message.
    return TraceWindowMessage(message) || ProfileWindowMessage(message);
}

AnalysisTool CurrentAnalysisTool() {
    return g_tool;
}

const ImageShapes* (*PaneShapesHook)(const MovieViewer& viewer) = nullptr;

// TheViewer must already be the viewer of the pane coming on screen, since its size is given to
// the editor swapped in. Without a frame yet, that is left to OnFrameShown.
void ExchangeShapeEditor(ShapeEditor& kept) {
    std::swap(g_editor, kept);
    g_stats = {};
    if (!TheViewer) return;
    if (TheViewer->HasFrame()) g_editor.ShowSize(TheViewer->ImageWidth, TheViewer->ImageHeight);
    ShapesChanged(*TheViewer);
}

const ImageShapes& DrawnShapes() {
    return g_editor.Shapes();
}

void SetDrawnShapes(const ImageShapes& shapes) {
    // SetShapes clips to the size the editor holds, so the viewer's size has to be set first.
    if (TheViewer) g_editor.ShowSize(TheViewer->ImageWidth, TheViewer->ImageHeight);
    g_editor.SetShapes(shapes);
    if (TheViewer) ShapesChanged(*TheViewer);
}

void ClearDrawnShapes() {
    // Clear runs even without a viewer; if nothing was drawn, nothing has to follow.
    if (!g_editor.Clear() || !TheViewer) return;
    ShapesChanged(*TheViewer);
}

const RegionStats& ShownRegionStats() {
    return g_stats;
}

void CopyRegionStatistics() {
    if (!TheViewer || !g_editor.Shapes().Region) return;
    // Worked out afresh, so that the copy matches the frame on screen; with no pixels measured the
    // clipboard keeps what it had.
    ShowRegionStats(*TheViewer);
    if (g_stats.pixels == 0) return;
    CopyTextToClipboard(MainWindow, RegionStatsText(g_stats));
}

bool CopyTextToClipboard(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner)) return false;
    bool copied = false;
    if (EmptyClipboard()) {
        // The clipboard requires movable memory, and CF_TEXT ends at a zero byte, hence the + 1.
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
            if (void* p = GlobalLock(memory)) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                GlobalUnlock(memory);
                copied = SetClipboardData(CF_TEXT, memory) != nullptr;
            }
            // Once SetClipboardData succeeds the system owns the memory and it must not be freed
            // here; after a failure it is still ours.
            if (!copied) GlobalFree(memory);
        }
    }
    CloseClipboard();
    return copied;
}

bool ChooseCsvPath(HWND owner, const char* suggested, std::string& chosen) {
    char path[kTextBytes] = {};
    // The buffer starts zeroed and its last byte is never written, so a longer suggestion is cut
    // but still terminated.
    std::strncpy(path, suggested, sizeof path - 1);
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.lpstrFilter = "CSV files (*.csv)\0*.csv\0All files\0*.*\0";
    chooser.lpstrFile = path;
    chooser.nMaxFile = sizeof path;
    chooser.lpstrDefExt = "csv";
    // OFN_NOCHANGEDIR keeps browsing in the dialog from changing the current directory, on which
    // relative paths depend.
    chooser.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&chooser)) return false;
    chosen = path;
    return true;
}

bool WriteCsvFile(HWND owner, const char* path, const std::string& text) {
    OutputFile file;
    bool written = file.Create(path);
    // Close counts as part of writing, since an error may show up only there. Discard is for a
    // file that was created; after a failed Create there is nothing to remove.
    if (written && !(file.Write(text.data(), text.size()) && file.Close())) {
        file.Discard();
        written = false;
    }
    if (!written) {
        const std::string message = std::string("Can't write ") + path;
        MessageBoxA(owner, message.c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
    return written;
}
