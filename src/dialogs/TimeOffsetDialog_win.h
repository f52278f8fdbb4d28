// View > Time offset...: the active movie's time offset in microseconds.
#pragma once

#include <windows.h>

#include <string>

// Asks for the offset of the movie on screen and keeps it per movie path;
// on OK with a changed value, TimeOffsetChangedHook (when set) is called.
void TimeOffsetCommand();
extern void (*TimeOffsetChangedHook)();

// What the dialog shows and what it hands back.
struct TimeOffsetRequest {
    std::string Path;         // the movie's path; the dialog names its file
    double Microseconds = 0;  // on entry the offset shown, on OK the one typed
};

// The dialog procedure, run by DialogBoxParamA with a pointer to a
// TimeOffsetRequest as parameter. OK with a text that gives no offset
// keeps the dialog open, says why and selects the field.
INT_PTR CALLBACK TimeOffsetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
