// The image view window: it owns the viewer, paints the shown frame at the
// current zoom, scrolls, reports the pixel under the mouse and carries the
// zoom, scroll and background commands.
#pragma once

#include <windows.h>

#include "base/ResourceIds.h"
#include "display/ViewGeometry.h"

class MovieViewer;

inline constexpr const char* kImageViewClass = "DAZUzerview";
inline constexpr int kImageViewId = IDW_IMAGE_VIEW;

extern HWND ImageView;  // null until created

// Window procedure of the DAZUzerview class; WM_CREATE makes the view's
// viewer (the first view's is TheViewer, and the view ImageView), WM_DESTROY
// stops playback and destroys it. Several views may exist side by side,
// each with its own viewer; one of them is on screen (ImageView).
LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class background brush made from Background, for registration.
HBRUSH CreateBackgroundBrush();

// Registers the DAZUzerview class: CS_HREDRAW | CS_VREDRAW, the cross
// cursor, CreateBackgroundBrush as background. The class owns its brush
// (the window system deletes it when the class is unregistered); on failure
// the brush is deleted here.
bool RegisterImageViewClass(HINSTANCE instance);

// Lays the view out for a client area of the given size at the current
// Zoom, sets both scroll bars, repaints the view with erasing and refreshes
// the cursor read-outs.
void RelayoutImageView(MovieViewer& viewer, int clientWidth, int clientHeight);

// Works out the image pixel under the mouse's last point in the view for
// the current layout and movie (none while the mouse is outside the view)
// and reports its position and value.
void RefreshCursorReadout(MovieViewer& viewer);

// Reports the raw value under the cursor in the shown frame, or a blank.
// Also called on the playback thread after a frame change.
void ShowPixelValue(MovieViewer& viewer);

// Where the view reports the cursor position and the value under it: the
// status bar's UpdateStatusCursor and UpdateStatusValue, unless a test puts
// recorders here. Zoom (may be null) gets the scale's text after each layout.
struct CursorReadouts {
    void (*Position)(int column, int row);
    void (*Value)(int value);
    void (*Zoom)(const char* text);
};
extern CursorReadouts ViewReadouts;

// The zoom commands step through the scales from 1:64 to 15:1 and show the
// middle of the image; Zoom Out stops at 1:1 when it starts there. Each
// ends fitting to the window.
void ZoomIn();
void ZoomOut();
void ScrollRight();
void ScrollDown();
void ScrollLeft();
void ScrollUp();

// Fitting: the largest scale at which the whole frame shows, picked again
// at every layout (the window resized, another movie) until a zoom command
// or the wheel sets a scale. Actual size: back to 1:1.
void FitToWindow();
void ActualSize();

// Scrolls by a tenth of the visible part (Shift+arrows).
void ScrollPageRight();
void ScrollPageDown();
void ScrollPageLeft();
void ScrollPageUp();

// Makes Background the view's class brush (releasing the old one) and
// repaints the view.
void ApplyBackground();

// The scale the view on screen shows at now.
ViewZoom CurrentViewZoom();
// The scale a viewer's view shows at.
ViewZoom ViewZoomOf(const MovieViewer& viewer);
// Lays a viewer's view out at `zoom` (fitting when `fit`) and scrolls it to
// show (scrollX, scrollY) first, as far as the image reaches.
void SetViewScale(MovieViewer& viewer, ViewZoom zoom, bool fit, int32_t scrollX, int32_t scrollY);

// The view of a viewer and the viewer of a view; null for none.
HWND ViewOfViewer(const MovieViewer& viewer);
MovieViewer* ViewerOfView(HWND view);
// Puts a view on screen: it becomes ImageView and its viewer TheViewer.
// The caller stops playback first and sets what follows from it.
void PutOnScreen(HWND view);
// A view other than the one on screen was pressed with a mouse button
// (before the press is handled there), and a view's scale or scroll
// changed by the user's hand. Null: nothing.
extern void (*ViewPressedHook)(HWND view);
extern void (*ViewScrolledHook)(MovieViewer& viewer);

// What a layer above adds to the view (the analysis tools' region and line),
// set once at start-up; members left null do nothing.
struct ViewOverlay {
    // The left button went down at client point (x, y) with the message's
    // key state; true when the overlay takes the drag, which then does not
    // pan.
    bool (*Press)(MovieViewer& viewer, int x, int y, WPARAM keys);
    // The mouse moved to (x, y) during the overlay's drag, and the drag's end.
    void (*Drag)(MovieViewer& viewer, int x, int y);
    void (*EndDrag)();
    // Draws over the picture just painted.
    void (*Paint)(const MovieViewer& viewer, HDC dc);
    // A frame was shown (-1: none, as when a movie is set up or cleared), on
    // the view's thread; during playback while the playback thread waits,
    // so the shown slot stays as it is meanwhile.
    void (*FrameShown)(MovieViewer& viewer, int frame);
};
extern ViewOverlay ViewOverlayHooks;
