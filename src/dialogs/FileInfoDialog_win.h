// The file information dialog: the header of the loaded movie as text.
#pragma once

#include <windows.h>

#include "base/ResourceIds.h"

inline constexpr int kFileInfoDialogId = IDD_FILE_INFO;
inline constexpr int kFileInfoTextId = IDC_FILE_INFO_TEXT;  // the read-only text box

// Dialog procedure of the file information dialog. Only run while a movie is loaded; it
// reads the header and the frame times and changes nothing.
INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog, modal and owned by `owner`.
void ShowFileInfo(HINSTANCE instance, HWND owner);
