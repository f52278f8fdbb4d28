/*
 * Runs a modal box that turns the movie's header into text once, as it opens, and then waits to be
 * closed. The movie travels by pointer through the dialog's lParam and is read during
 * WM_INITDIALOG alone, so nothing is kept between messages.
 */
#include "dialogs/FileInfoDialog_win.h"

#include <string>

#include "movie/HeaderListing.h"

INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto& movie = *reinterpret_cast<const QmvMovie*>(lParam);
            // Without a frame index there are no frame times to read.
            const double noTimes[2] = {0, 0};
            // An index with fewer than two times gets the pair of zeros, so at least two doubles
            // lie behind the pointer either way.
            const double* times = movie.FrameIndex.Times.size() >= 2 ? movie.FrameIndex.Times.data() : noTimes;
            const std::string text = FormatHeaderListing(movie.MovieHeader, movie.MinInterval, times, "\r\n");
            SetDlgItemTextA(dialog, kFileInfoTextId, text.c_str());
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
            return TRUE;
        // A read-only edit control asks for its colours with this message, not with
        // WM_CTLCOLOREDIT.
        case WM_CTLCOLORSTATIC:
            // The read-only text shows on white rather than the dialog's grey.
            if (GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID) != kFileInfoTextId) return FALSE;
            // This colours the cells behind the characters; the brush returned below fills the
            // rest of the control, so the two have to match.
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        default:
            return FALSE;
    }
}

void ShowFileInfo(HINSTANCE instance, HWND owner, const QmvMovie& movie) {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(kFileInfoDialogId), owner, FileInfoDialogProc,
                    reinterpret_cast<LPARAM>(&movie));
}
