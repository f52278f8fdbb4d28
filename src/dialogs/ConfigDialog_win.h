// The viewer configuration dialog (3000) and the palette preview strips
// (class PICshowCM) it shows beside its map choices.
#pragma once

#include <windows.h>

inline constexpr const char* kColourMapPreviewClass = "PICshowCM";

// The dialog procedure, run by DialogBoxParamA without a parameter. On OK
// it writes Rate, Background and bit 1 of ColMap; on Cancel nothing.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Window procedure of the preview strips (class kColourMapPreviewClass): strip 1 paints the "Energy"
// palette, strip 2 the "DUV" one, a column per palette entry.
LRESULT CALLBACK ColourMapPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The colour chooser of the "BackGround" button: opens on `initial` and
// returns true with `chosen` set when the user confirmed a colour. The
// system's chooser unless a test puts its own here.
extern bool (*ChooseBackgroundColour)(HWND owner, COLORREF initial, COLORREF& chosen);
