// The go-to-frame dialog (4000): a slider over the loaded movie's frames
// with the first, chosen and last frame numbers and their times.
#pragma once

#include <windows.h>

#include <cstdint>

#include "movie/QmvMovie.h"

// What the dialog shows and what it hands back.
struct GoToFrameRequest {
    const QmvMovie* Movie = nullptr;  // the loaded movie, of two or more frames
    // On entry the frame to start from, on OK the chosen frame (always one
    // of the movie's). Cancel leaves it.
    int32_t Frame = 0;
};

// The dialog procedure, run by DialogBoxParamA with a pointer to a
// GoToFrameRequest as parameter.
INT_PTR CALLBACK GoToDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
