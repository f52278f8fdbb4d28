// The window of an export running in the background: it hears the export's
// progress as a posted message and shows it; Cancel asks the export to
// stop; at the end the status bar tells what happened and the window goes.
#include "dialogs/ExportFramesDialog_win.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>

#include "dialogs/ExportFramesDialog.h"
#include "display/AppWindows_win.h"
#include "display/Bars_win.h"

HWND ExportProgressWindow = nullptr;
std::function<void(uint32_t frame)> ExportFrameHook;

namespace {

constexpr UINT kChangedMessage = WM_APP + 7;  // the export has done frames, or ended

std::unique_ptr<BackgroundExport> g_export;

void ShowProgress(HWND window) {
    const BackgroundJob::Status status = g_export->GetStatus();
    SendDlgItemMessageA(window, export_frames::kProgressBar, PBM_SETRANGE32, 0,
                        static_cast<LPARAM>(status.total > 0 ? status.total : 1));
    SendDlgItemMessageA(window, export_frames::kProgressBar, PBM_SETPOS, static_cast<WPARAM>(status.done), 0);
    SetDlgItemTextA(window, export_frames::kProgressDone, FramesDoneText(status.done, status.total).c_str());
    SetDlgItemTextA(window, export_frames::kProgressLeft,
                    TimeLeftText(SecondsLeft(status.done, status.total, status.seconds)).c_str());
    if (!status.finished) return;
    ShowStatusMessage(status.note, StatusScope::Movie);
    DestroyWindow(window);
}

void CancelExport(HWND window) {
    g_export->Cancel();
    EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
    SetDlgItemTextA(window, export_frames::kProgressLeft, "cancelling...");
}

INT_PTR CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case kChangedMessage:
            if (g_export) ShowProgress(window);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL && g_export) CancelExport(window);
            return TRUE;
        case WM_CLOSE:
            if (g_export) CancelExport(window);
            return TRUE;
        case WM_DESTROY:
            // With its owner gone too: the export stops here, and a stack
            // in progress leaves no file.
            if (g_export) g_export->Stop();
            g_export.reset();
            ExportProgressWindow = nullptr;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool ExportRunning() {
    return ExportProgressWindow != nullptr;
}

bool StartFramesExport(HWND owner, const FramesExport& request) {
    if (ExportRunning()) return false;
    HWND window = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(export_frames::kProgressId), owner, ProgressProc, 0);
    if (!window) return false;
    ExportProgressWindow = window;
    g_export = std::make_unique<BackgroundExport>();
    g_export->AfterFrame = ExportFrameHook;
    SetDlgItemTextA(window, export_frames::kProgressDone,
                    FramesDoneText(0, FramesInRun(request.First, request.Last, request.Step)).c_str());
    SetDlgItemTextA(window, export_frames::kProgressLeft, TimeLeftText(-1).c_str());
    if (!g_export->Start(request, [window] { PostMessageA(window, kChangedMessage, 0, 0); })) {
        DestroyWindow(window);
        return false;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return true;
}

bool ExportProgressMessage(MSG* message) {
    return ExportProgressWindow && IsDialogMessageA(ExportProgressWindow, message);
}
