// The go-to-frame dialog (4000): a slider over the loaded movie's frames
// with the first, chosen and last frame numbers and their times.
#pragma once

#include <windows.h>

// The dialog procedure, run by DialogBoxParamA with a pointer to an
// int32_t frame number as parameter: on entry the frame to start from, on
// OK the chosen frame (always one of the movie's). Cancel leaves it.
INT_PTR CALLBACK GoToDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
