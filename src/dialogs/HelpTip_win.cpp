/*
 * Runs one tracking tool tip whose state sits in the global HelpTip. WM_HELP places and activates
 * it, the tip asks for its text by notification and is given HelpTip.Text, and a mouse move
 * outside the explained control turns it off. A dialog calls CreateHelpTip as it opens, passes its
 * messages through HandleHelpTipMessage and calls DestroyHelpTip before it ends.
 */
#include "dialogs/HelpTip_win.h"

#include <windowsx.h>

#include "base/ResourceIds.h"

// The help tables name the buttons by the IDC_ ids while the dialog code tests for IDOK and
// IDCANCEL, so the ids have to be equal.
static_assert(IDC_DIALOG_OK == IDOK && IDC_DIALOG_CANCEL == IDCANCEL);

HelpTipState HelpTip;

namespace {

// Shows the help string of the control named by `help`; false when there
// is no tip window or the control has none.
bool ShowTip(HWND dialog, const HELPINFO& help, const HelpText* table, size_t count) {
    if (!HelpTip.Window || help.iContextType != HELPINFO_WINDOW) return false;
    HWND control = static_cast<HWND>(help.hItemHandle);
    // Kept in screen coordinates, in which HideTipOutside later compares the mouse.
    GetWindowRect(control, &HelpTip.Control);
    SendMessageA(HelpTip.Window, TTM_TRACKPOSITION, 0, MAKELPARAM(HelpTip.Control.left, HelpTip.Control.bottom));
    const int string = HelpStringFor(table, count, help.iCtrlId);
    if (!string) return false;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    // On failure the text is emptied, so the help of the control explained before does not appear
    // here.
    if (LoadStringA(instance, static_cast<UINT>(string), HelpTip.Text, sizeof HelpTip.Text - 1) <= 0)
        HelpTip.Text[0] = '\0';
    SendMessageA(HelpTip.Window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&HelpTip.Tool));
    HelpTip.TipShown = true;
    return true;
}

// Hides the tip once the mouse is outside the control it explains; a point
// on the control's edge is still on it.
void HideTipOutside(HWND dialog, LPARAM position) {
    if (!HelpTip.TipShown) return;
    POINT p = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ClientToScreen(dialog, &p);
    const RECT& r = HelpTip.Control;
    if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) return;
    SendMessageA(HelpTip.Window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&HelpTip.Tool));
    HelpTip.TipShown = false;
}

}  // namespace

void CreateHelpTip(HWND dialog) {
    HelpTip.TipShown = false;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    HelpTip.Window = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, dialog, nullptr,
                                     instance, nullptr);
    if (!HelpTip.Window) return;
    HelpTip.Tool = {};
    // The version 1 size leaves out the fields after lpszText, so older common controls accept the
    // structure too.
    HelpTip.Tool.cbSize = TTTOOLINFOA_V1_SIZE;
    // Tracking means the tip appears by message and not by hovering; transparent passes mouse
    // messages on the tip through to the window below.
    HelpTip.Tool.uFlags = TTF_TRACK | TTF_TRANSPARENT;
    HelpTip.Tool.hwnd = dialog;
    HelpTip.Tool.uId = 1;
    // The text is asked for by TTN_GETDISPINFOA, so ShowTip only has to fill the buffer before
    // activating.
    HelpTip.Tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(HelpTip.Window, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&HelpTip.Tool));
    // Setting a width also lets the tip break long text into several lines.
    SendMessageA(HelpTip.Window, TTM_SETMAXTIPWIDTH, 0, 300);
}

void DestroyHelpTip() {
    if (HelpTip.Window) DestroyWindow(HelpTip.Window);
    HelpTip.Window = nullptr;
    HelpTip.TipShown = false;
}

bool HandleHelpTipMessage(HWND dialog, UINT message, LPARAM lParam, const HelpText* table, size_t count,
                          INT_PTR& result) {
    switch (message) {
        case WM_HELP:
            result = ShowTip(dialog, *reinterpret_cast<const HELPINFO*>(lParam), table, count) ? TRUE : FALSE;
            return true;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // False leaves other notifications to the dialog. The null test matters because a null
            // sender would otherwise match a missing tip window.
            if (header->code != TTN_GETDISPINFOA || header->hwndFrom != HelpTip.Window || !HelpTip.Window) return false;
            reinterpret_cast<NMTTDISPINFOA*>(lParam)->lpszText = HelpTip.Text;
            result = TRUE;
            return true;
        }
        case WM_MOUSEMOVE:
            HideTipOutside(dialog, lParam);
            result = TRUE;
            return true;
        default:
            return false;
    }
}

bool MoveFocusUnlessOnOk(HWND dialog) {
    if (GetFocus() == GetDlgItem(dialog, IDOK)) return false;
    // Zero in both parameters asks for the next control with a tab stop. Posted rather than sent,
    // it runs after the current command is done.
    PostMessageA(dialog, WM_NEXTDLGCTL, 0, 0);
    return true;
}
