// The file information dialog: the header of the loaded movie as text.
#pragma once

#include <windows.h>

#include "base/ResourceIds.h"
#include "movie/QmvMovie.h"

inline constexpr int kFileInfoDialogId = IDD_FILE_INFO;
inline constexpr int kFileInfoTextId = IDC_FILE_INFO_TEXT;  // the read-only text box

// Dialog procedure of the file information dialog, run with a pointer to
// the loaded movie as parameter; it reads the header and the frame times
// and changes nothing.
INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog for `movie`, modal and owned by `owner`.
void ShowFileInfo(HINSTANCE instance, HWND owner, const QmvMovie& movie);
