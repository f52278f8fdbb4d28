/*
 * Runs a modal dialog that edits one movie's time offset. The command fills a request on its own
 * stack, and the dialog procedure reaches it through DWLP_USER and writes to it only once the
 * typed text passes the check. The offset store and the hook are touched after the dialog has
 * closed, so Cancel leaves both alone.
 */
#include "dialogs/TimeOffsetDialog_win.h"

#include "base/Settings.h"
#include "base/TimeOffsets.h"
#include "dialogs/TimeOffsetDialog.h"
#include "display/AppWindows_win.h"
#include "playback/MovieViewer.h"

void (*TimeOffsetChangedHook)() = nullptr;

namespace {

// Valid only after Open has stored the pointer; before that this would dereference null.
TimeOffsetRequest& Request(HWND dialog) {
    return *reinterpret_cast<TimeOffsetRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The field focused with its whole text selected, to be typed over.
void SelectField(HWND dialog) {
    HWND field = GetDlgItem(dialog, time_offset::kValue);
    SetFocus(field);
    SendMessageA(field, EM_SETSEL, 0, -1);
}

void Open(HWND dialog, TimeOffsetRequest* request) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(request));
    SetDlgItemTextA(dialog, time_offset::kMovie, MovieFileName(request->Path).c_str());
    SetDlgItemTextA(dialog, time_offset::kValue, OffsetFieldText(request->Microseconds).c_str());
    SelectField(dialog);
}

void Accept(HWND dialog) {
    char text[kTextBytes] = {};
    // A text longer than the buffer is cut to fit with its terminator, and the cut text is what
    // gets checked.
    GetDlgItemTextA(dialog, time_offset::kValue, text, sizeof text);
    double microseconds = 0;
    const std::string problem = CheckOffsetText(text, microseconds);
    SetDlgItemTextA(dialog, time_offset::kProblem, problem.c_str());
    if (!problem.empty()) {
        MessageBeep(MB_ICONWARNING);
        SelectField(dialog);
        return;
    }
    Request(dialog).Microseconds = microseconds;
    EndDialog(dialog, IDOK);
}

}  // namespace

// Windows sends messages such as WM_SETFONT ahead of WM_INITDIALOG, while DWLP_USER is still 0.
INT_PTR CALLBACK TimeOffsetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing but the opening before the request is there.
    if (message != WM_INITDIALOG && !GetWindowLongPtrA(dialog, DWLP_USER)) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            Open(dialog, reinterpret_cast<TimeOffsetRequest*>(lParam));
            return FALSE;  // the focus is on the field
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                Accept(dialog);
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Playback stops before the dialog opens, as for the go-to-frame dialog.
void TimeOffsetCommand() {
    TheViewer->StopAndWait();
    TimeOffsetRequest request{TheViewer->Movie().Path, 0};
    request.Microseconds = TimeOffsets.Get(request.Path);
    // Blocks until EndDialog, so the request outlives the dialog. A dialog that fails to open
    // returns 0 or -1 and leaves like Cancel.
    if (DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(time_offset::kDialogId), MainWindow, TimeOffsetDialogProc,
                        reinterpret_cast<LPARAM>(&request)) != IDOK)
        return;
    // Both sides of the comparison are read from the store, so the value kept decides, not the one
    // typed: 0 before and 0 after calls no hook.
    const double before = TimeOffsets.Get(request.Path);
    TimeOffsets.Set(request.Path, request.Microseconds);
    if (TimeOffsets.Get(request.Path) != before && TimeOffsetChangedHook) TimeOffsetChangedHook();
}
