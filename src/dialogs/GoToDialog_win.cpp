#include "dialogs/GoToDialog_win.h"

#include <commctrl.h>

#include <cstdint>

#include "dialogs/GoToDialog.h"
#include "dialogs/HelpTip_win.h"
#include "movie/MovieLoader.h"

namespace {

// The caller's frame number, kept from opening to OK or Cancel.
int32_t* ChosenFrameNumber = nullptr;

// The time of `frame`; nothing for a frame the index does not hold (the
// command opens the dialog only for a loaded movie of two or more frames).
void ShowTime(HWND dialog, int control, int frame) {
    const bool indexed = FrameIndex.Times && frame >= 0 && static_cast<uint32_t>(frame) < MovieHeader.NumFrames &&
                         static_cast<uint32_t>(frame) < FrameIndex.Capacity;
    SetDlgItemTextA(dialog, control, indexed ? TimeText(FrameIndex.Times[frame]).c_str() : "");
}

void Open(HWND dialog, int32_t* frame) {
    ChosenFrameNumber = frame;
    const uint32_t frames = MovieHeader.NumFrames;
    const SliderSetup slider = SliderFor(frames);
    const int start = FrameInMovie(*frame, frames);
    SetDlgItemInt(dialog, go_to::kFirstFrame, 0, FALSE);
    SetDlgItemInt(dialog, go_to::kFrame, static_cast<UINT>(start), FALSE);
    SetDlgItemInt(dialog, go_to::kLastFrame, static_cast<UINT>(slider.max), FALSE);
    ShowTime(dialog, go_to::kFirstTime, 0);
    ShowTime(dialog, go_to::kTime, start);
    ShowTime(dialog, go_to::kLastTime, slider.max);

    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETRANGEMIN, FALSE, slider.min);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETRANGEMAX, FALSE, slider.max);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETLINESIZE, 0, slider.line);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETPAGESIZE, 0, slider.page);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETTICFREQ, slider.tickFrequency, 0);
    SendDlgItemMessageA(dialog, go_to::kSlider, TBM_SETPOS, TRUE, start);

    CreateHelpTip(dialog);
    SetFocus(GetDlgItem(dialog, go_to::kSlider));
}

void SliderMoved(HWND dialog) {
    const auto position = static_cast<int>(SendDlgItemMessageA(dialog, go_to::kSlider, TBM_GETPOS, 0, 0));
    const int frame = FrameInMovie(position, MovieHeader.NumFrames);
    SetDlgItemInt(dialog, go_to::kFrame, static_cast<UINT>(frame), FALSE);
    ShowTime(dialog, go_to::kTime, frame);
}

void Accept(HWND dialog) {
    if (MoveFocusUnlessOnOk(dialog)) return;
    BOOL read = FALSE;
    const UINT number = GetDlgItemInt(dialog, go_to::kFrame, &read, FALSE);
    *ChosenFrameNumber = ChosenFrame(read != FALSE, number, MovieHeader.NumFrames);
    DestroyHelpTip();
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK GoToDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (HandleHelpTipMessage(dialog, message, lParam, kGoToHelp, result)) return result;
    switch (message) {
        case WM_INITDIALOG:
            Open(dialog, reinterpret_cast<int32_t*>(lParam));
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
