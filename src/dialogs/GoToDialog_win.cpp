/*
 * Keeps the slider, the frame field and the time texts of the dialog in step. Opening stores the
 * caller's request pointer in the DWLP_USER slot and later steps reach the movie through it, so
 * the request has to outlive the dialog. Moving the slider rewrites the frame field and its time;
 * OK takes the frame from the field, not from the slider, and writes it into the request. The tip
 * window made at opening is destroyed on both ways out.
 */
#include "dialogs/GoToDialog_win.h"

#include <commctrl.h>

#include <cstdint>

#include "dialogs/GoToDialog.h"
#include "dialogs/HelpTip_win.h"

namespace {

// The caller's request, kept with the dialog from opening to OK or Cancel.
GoToFrameRequest& Request(HWND dialog) {
    return *reinterpret_cast<GoToFrameRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

uint32_t Frames(HWND dialog) {
    return Request(dialog).Movie->FrameCount();
}

// The time of `frame`; nothing for a frame the index does not hold (the
// command opens the dialog only for a loaded movie of two or more frames).
void ShowTime(HWND dialog, int control, int frame) {
    const QmvMovie& movie = *Request(dialog).Movie;
    const bool indexed = frame >= 0 && static_cast<uint32_t>(frame) < movie.FrameCount();
    SetDlgItemTextA(dialog, control, indexed ? TimeText(movie.Time(static_cast<uint32_t>(frame))).c_str() : "");
}

void Open(HWND dialog, GoToFrameRequest* request) {
    // Stored first, because Frames and ShowTime below find the movie through it.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(request));
    const uint32_t frames = Frames(dialog);
    const SliderSetup slider = SliderFor(frames);
    const int start = FrameInMovie(request->Frame, frames);
    SetDlgItemInt(dialog, go_to::kFirstFrame, 0, FALSE);
    SetDlgItemInt(dialog, go_to::kFrame, static_cast<UINT>(start), FALSE);
    SetDlgItemInt(dialog, go_to::kLastFrame, static_cast<UINT>(slider.max), FALSE);
    ShowTime(dialog, go_to::kFirstTime, 0);
    ShowTime(dialog, go_to::kTime, start);
    ShowTime(dialog, go_to::kLastTime, slider.max);

    // The range goes in before the position: a trackbar starts with 0 to 100 and would cut a start
    // frame of 150 to 100. FALSE holds back the redraw until the position is set.
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETRANGEMIN, FALSE, slider.min);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETRANGEMAX, FALSE, slider.max);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETLINESIZE, 0, slider.line);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETPAGESIZE, 0, slider.page);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETTICFREQ, slider.tickFrequency, 0);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETPOS, TRUE, start);

    CreateHelpTip(dialog);
    // This lasts because WM_INITDIALOG answers FALSE; with TRUE the dialog manager would place the
    // focus itself.
    SetFocus(GetDlgItem(dialog, go_to::kSlider));
}

void SliderMoved(HWND dialog) {
    // The control is asked for its position because WM_HSCROLL carries only 16 bits of it, and
    // only for thumb moves: frame 70000 would arrive as 4464.
    const auto position = static_cast<int>(SendDlgItemMessageA(dialog, go_to::kSlider, TBM_GETPOS, 0, 0));
    const int frame = FrameInMovie(position, Frames(dialog));
    SetDlgItemInt(dialog, go_to::kFrame, static_cast<UINT>(frame), FALSE);
    ShowTime(dialog, go_to::kTime, frame);
}

void Accept(HWND dialog) {
    if (MoveFocusUnlessOnOk(dialog)) return;
    BOOL read = FALSE;
    // An empty field or one that is not an unsigned number leaves read FALSE, and ChosenFrame then
    // gives frame 0.
    const UINT number = GetDlgItemInt(dialog, go_to::kFrame, &read, FALSE);
    Request(dialog).Frame = ChosenFrame(read != FALSE, number, Frames(dialog));
    DestroyHelpTip();
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK GoToDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    // Help messages do not use the request, so they are served ahead of the check for it.
    if (HandleHelpTipMessage(dialog, message, lParam, kGoToHelp, result)) return result;
    // Nothing but the opening before the request is there.
    if (message != WM_INITDIALOG && !GetWindowLongPtrA(dialog, DWLP_USER)) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            Open(dialog, reinterpret_cast<GoToFrameRequest*>(lParam));
            return FALSE;  // the focus is on the slider
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, go_to::kSlider)) return FALSE;
            SliderMoved(dialog);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                Accept(dialog);
            } else if (LOWORD(wParam) == IDCANCEL) {
                DestroyHelpTip();
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}
