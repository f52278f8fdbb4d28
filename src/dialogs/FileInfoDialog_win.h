// The file information dialog: the header of the loaded movie as text.
#pragma once

#include <windows.h>

inline constexpr int kFileInfoDialogId = 2000;
inline constexpr int kFileInfoTextId = 100;  // the read-only text box

// Dialog procedure of dialog 2000. Only run while a movie is loaded; it
// reads the header and the frame times and changes nothing.
INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog, modal and owned by `owner`.
void ShowFileInfo(HINSTANCE instance, HWND owner);
