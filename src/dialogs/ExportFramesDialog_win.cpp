#include "dialogs/ExportFramesDialog_win.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/Session.h"
#include "base/Settings.h"
#include "base/WorkerPool.h"
#include "base/WideText_win.h"
#include "dialogs/ExportFramesDialog.h"
#include "dialogs/SmallDialogs_win.h"
#include "display/AppWindows_win.h"
#include "playback/MovieViewer.h"

namespace {

std::string g_lastFolder;  // the folder the last export of this run went to

// What one Export frames dialog keeps while it is open; it holds it.
struct ExportDialogState {
    FramesExport* Request = nullptr;  // the caller's: its movie is shown, OK fills in the rest
    std::string StackName;            // the stack's name while another format is chosen
    bool NameFollows = true;          // the name follows the frame fields: the user has not edited it
    bool SettingName = false;         // the dialog itself sets the name field

    uint32_t Frames() const { return Request->Movie->FrameCount(); }
    int32_t Shot() const { return Request->Movie->ShotNumber; }
};

ExportDialogState& State(HWND dialog) {
    return *reinterpret_cast<ExportDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string ItemText(HWND dialog, int control) {
    char text[kTextBytes] = {};
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return text;
}

FramesFormat ChosenFormat(HWND dialog) {
    const auto index = SendDlgItemMessageA(dialog, export_frames::kFormat, CB_GETCURSEL, 0, 0);
    const auto count = static_cast<LRESULT>(std::size(kFramesFormats));
    return kFramesFormats[index >= 0 && index < count ? index : 0];
}

ExportFields ReadFields(HWND dialog) {
    ExportFields f;
    f.First = ItemText(dialog, export_frames::kFirst);
    f.Last = ItemText(dialog, export_frames::kLast);
    f.Step = ItemText(dialog, export_frames::kStep);
    f.Format = ChosenFormat(dialog);
    f.DisplayColours = IsDlgButtonChecked(dialog, export_frames::kDisplayColours) == BST_CHECKED;
    f.Folder = ItemText(dialog, export_frames::kFolder);
    f.Name = ItemText(dialog, export_frames::kName);
    return f;
}

// The name field set by the dialog, not by the user.
void SetName(HWND dialog, const std::string& text) {
    State(dialog).SettingName = true;
    SetDlgItemTextA(dialog, export_frames::kName, text.c_str());
    State(dialog).SettingName = false;
}

// The stack's name and its display option go with the TIFF format; a file
// per frame is named as the single-frame exports name it.
void FormatChanged(HWND dialog) {
    std::string& stackName = State(dialog).StackName;
    const FramesFormat format = ChosenFormat(dialog);
    const bool stack = format == FramesFormat::TiffStack;
    HWND name = GetDlgItem(dialog, export_frames::kName);
    if (stack) {
        if (!IsWindowEnabled(name)) SetName(dialog, stackName);
    } else {
        if (IsWindowEnabled(name)) stackName = ItemText(dialog, export_frames::kName);
        SetName(dialog, FrameFilesPattern(format, State(dialog).Shot()));
    }
    EnableWindow(name, stack);
    EnableWindow(GetDlgItem(dialog, export_frames::kDisplayColours), stack);
}

// A frame field changed: the count under them, and the stack's name while
// the user has not edited it (kept while the fields give no frames).
void RangeChanged(HWND dialog) {
    ExportDialogState& state = State(dialog);
    const ExportFields f = ReadFields(dialog);
    SetDlgItemTextA(dialog, export_frames::kFrames, ChosenFramesText(f, state.Frames()).c_str());
    if (!state.NameFollows) return;
    const std::string name = StackNameForFields(f, state.Frames(), state.Shot());
    if (name.empty()) return;
    if (f.Format == FramesFormat::TiffStack)
        SetName(dialog, name);
    else
        state.StackName = name;
}

void Open(HWND dialog, FramesExport* request) {
    auto* state = new ExportDialogState;
    state->Request = request;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    const ExportFields f = DefaultExportFields(state->Frames(), state->Shot(), request->Folder.c_str());
    state->StackName = f.Name;
    SetDlgItemTextA(dialog, export_frames::kFirst, f.First.c_str());
    SetDlgItemTextA(dialog, export_frames::kLast, f.Last.c_str());
    SetDlgItemTextA(dialog, export_frames::kStep, f.Step.c_str());
    SetDlgItemTextA(dialog, export_frames::kFolder, f.Folder.c_str());
    SetName(dialog, f.Name);
    for (FramesFormat format : kFramesFormats)
        SendDlgItemMessageA(dialog, export_frames::kFormat, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(FramesFormatName(format)));
    SendDlgItemMessageA(dialog, export_frames::kFormat, CB_SETCURSEL, 0, 0);
    SetDlgItemTextA(dialog, export_frames::kFrames, ChosenFramesText(f, state->Frames()).c_str());
    FormatChanged(dialog);
}

void Browse(HWND dialog) {
    char folder[kTextBytes] = {};
    GetDlgItemTextA(dialog, export_frames::kFolder, folder, sizeof folder);
    if (ChooseOutputFolder(dialog, folder)) SetDlgItemTextA(dialog, export_frames::kFolder, folder);
}

// An empty folder is the current one, which is there.
bool FolderExists(const std::string& folder) {
    if (folder.empty()) return true;
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Export: the fields and the folder are checked; a problem is shown in the dialog, which
// stays open.
void Accept(HWND dialog) {
    ExportDialogState& state = State(dialog);
    std::string problem = CheckExportFields(ReadFields(dialog), state.Frames(), *state.Request);
    if (problem.empty() && !FolderExists(state.Request->Folder)) problem = kNoSuchFolderText;
    SetDlgItemTextA(dialog, export_frames::kProblem, problem.c_str());
    if (!problem.empty()) {
        MessageBeep(MB_ICONWARNING);
        return;
    }
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK ExportFramesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing but the opening before the state is there.
    if (message != WM_INITDIALOG && !GetWindowLongPtrA(dialog, DWLP_USER)) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            Open(dialog, reinterpret_cast<FramesExport*>(lParam));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    Accept(dialog);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                case export_frames::kBrowse:
                    Browse(dialog);
                    return TRUE;
                case export_frames::kFormat:
                    if (HIWORD(wParam) == CBN_SELCHANGE) FormatChanged(dialog);
                    return TRUE;
                case export_frames::kFirst:
                case export_frames::kLast:
                case export_frames::kStep:
                    if (HIWORD(wParam) == EN_CHANGE) RangeChanged(dialog);
                    return TRUE;
                case export_frames::kName:
                    if (HIWORD(wParam) == EN_CHANGE && !State(dialog).SettingName) State(dialog).NameFollows = false;
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_NCDESTROY:
            delete &State(dialog);  // there: looked at above
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

void ForgetLastExportFolder() {
    g_lastFolder.clear();
}

void ExportFramesCommand() {
    if (ExportRunning()) {
        SetForegroundWindow(ExportProgressWindow);
        return;
    }
    FramesExport request;
    request.Movie = TheViewer->SharedMovieShown();
    request.Folder = StartingExportFolder(g_lastFolder, ViewerSettings.OutputDir);
    if (DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(export_frames::kDialogId), MainWindow, ExportFramesDialogProc,
                        reinterpret_cast<LPARAM>(&request)) != IDOK)
        return;
    g_lastFolder = request.Folder;
    request.ImageMin = ViewerSettings.ImageMin;
    request.ImageMax = ViewerSettings.ImageMax;
    // One core stays with playback.
    const unsigned cores = DefaultWorkerCount();
    request.Jobs = cores > 1 ? cores - 1 : 1;
    if (!StartFramesExport(MainWindow, request))
        MessageBoxA(MainWindow, "The export could not be started.", "Export frames", MB_ICONERROR);
}
