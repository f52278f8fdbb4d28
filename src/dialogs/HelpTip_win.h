// Help tips of the configuration and go-to-frame dialogs: F1 on a control,
// or the caption's "?" and a click on it, shows the control's help string
// just under its bottom-left corner until the mouse leaves the control.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "dialogs/HelpText.h"

// The one help tip of the process; only one of the two dialogs is open at
// a time. The tip window belongs to the open dialog.
struct HelpTipState {
    HWND Window = nullptr;  // the tool-tip window, null when none
    TOOLINFOA Tool = {};    // its one tool, owned by the dialog
    char Text[256] = {};    // the text shown
    bool TipShown = false;
    RECT Control = {};  // screen rectangle of the control explained
};
extern HelpTipState HelpTip;

// Makes the tip window for `dialog`; without one the dialog has no tips.
void CreateHelpTip(HWND dialog);

// Destroys the tip window, if any.
void DestroyHelpTip();

// Handles WM_HELP, WM_NOTIFY from the tip and WM_MOUSEMOVE for `dialog`,
// whose controls are explained by `table`. True when `message` was one of
// these; `result` is then the dialog procedure's answer.
bool HandleHelpTipMessage(HWND dialog, UINT message, LPARAM lParam, const HelpText* table, size_t count,
                          INT_PTR& result);

template <size_t N>
bool HandleHelpTipMessage(HWND dialog, UINT message, LPARAM lParam, const HelpText (&table)[N], INT_PTR& result) {
    return HandleHelpTipMessage(dialog, message, lParam, table, N, result);
}

// The rule both dialogs give Enter: OK accepts only with the focus on the
// OK button; from any other control it moves the focus on to the next one.
// True when the focus was elsewhere and has been sent on.
bool MoveFocusUnlessOnOk(HWND dialog);
