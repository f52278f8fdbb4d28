// File > Export frames...: the dialog that chooses frames, format, folder
// and name, and the small window that shows the export running in the
// background (progress bar, frames done of total, time left, Cancel). The
// viewer stays usable meanwhile; the status bar tells at the end what was
// written, or that the export was cancelled or failed and what it left.
// Closing the main window (the progress window's owner) cancels a running
// export and waits for it.
#pragma once

// The core's headers before the system's.
#include "output/BackgroundExport.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// The command: the dialog, then the export. While an export runs it brings
// the progress window forward instead.
void ExportFramesCommand();

// The dialog opens at the folder the last export of this run went to; a
// new main window starts a new run, with none.
void ForgetLastExportFolder();

// The dialog; its lParam is the FramesExport that OK (Export) fills in.
INT_PTR CALLBACK ExportFramesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Starts `request` in the background, with the progress
// window owned by `owner`. False when an export runs already or its
// thread or window cannot be made.
bool StartFramesExport(HWND owner, const FramesExport& request);

extern HWND ExportProgressWindow;  // while an export runs, else null
bool ExportRunning();

// The message loop's hook: dialog keys (Esc cancels) for the progress window.
bool ExportProgressMessage(MSG* message);

// For tests: called on the export's thread after each frame (it may hold
// the export there). Set before the export starts.
extern std::function<void(uint32_t frame)> ExportFrameHook;
