// The image view window: it owns the viewer, paints the shown frame at the
// current zoom, scrolls, reports the pixel under the mouse and carries the
// zoom, scroll and background commands.
#pragma once

#include <windows.h>

inline constexpr const char* kImageViewClass = "DAZUzerview";
inline constexpr int kImageViewId = 1001;

extern HWND ImageView;  // null until created

// Window procedure of the DAZUzerview class; WM_CREATE makes the one viewer
// (TheViewer), WM_DESTROY stops playback and destroys it.
LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class background brush made from Background, for registration.
HBRUSH CreateBackgroundBrush();

void ZoomIn();
void ZoomOut();
void ScrollRight();
void ScrollDown();
void ScrollLeft();
void ScrollUp();

// Makes Background the view's class brush (releasing the old one) and
// repaints the view.
void ApplyBackground();
