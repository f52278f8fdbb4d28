#include "dialogs/FileInfoDialog_win.h"

#include <string>

#include "movie/HeaderListing.h"
#include "movie/MovieLoader.h"

INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            // Without a frame index there are no frame times to read.
            const double noTimes[2] = {0, 0};
            const double* times = FrameIndex.Capacity >= 2 ? FrameIndex.Times.get() : noTimes;
            const std::string text = FormatHeaderListing(MovieHeader, MinInterval, times, "\r\n");
            SetDlgItemTextA(dialog, kFileInfoTextId, text.c_str());
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
            return TRUE;
        case WM_CTLCOLORSTATIC:
            // The read-only text shows on white rather than the dialog's grey.
            if (GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID) != kFileInfoTextId) return FALSE;
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        default:
            return FALSE;
    }
}

void ShowFileInfo(HINSTANCE instance, HWND owner) {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(kFileInfoDialogId), owner, FileInfoDialogProc, 0);
}
