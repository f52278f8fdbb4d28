// The movie and folder choosers and the About box.
#pragma once

#include <windows.h>

#include "base/ResourceIds.h"

inline constexpr int kAboutDialogId = IDD_ABOUT;
inline constexpr int kAboutVersionLine = IDC_ABOUT_VERSION;  // the About box's control showing the program's version

// Lets the user choose a movie; `path` (256 bytes) decides the first folder
// shown and receives the chosen path. 1 when a file was chosen, else 0.
int ChooseMovieFile(HWND owner, char* path);

// Lets the user choose an export folder, starting at `path` (the current
// folder while it is empty); `path` (256 bytes) receives the choice.
// Non-zero when a folder was chosen whose path fits; `path` is unchanged
// otherwise.
int ChooseOutputFolder(HWND owner, char* path);

// For tests: called when the folder browser is up, with the folder it was
// told to select.
extern void (*FolderBrowserStarted)(HWND browser, const char* folder);

// Opens the document at the whole path `path` (UTF-8) with the shell's
// "open" verb, in whatever the system associates with it. A bare file name
// would not do: a browser helper may take it for a web address. 0 when it
// was handed over, else the shell's code of the failure (SE_ERR_NOASSOC
// when no program opens such files); the shell itself shows nothing.
int OpenDocument(const char* path);

// What OpenDocument hands the path to; tests put a recorder in place. Returns
// the one it replaces.
using DocumentOpener = int (*)(const char* path);
DocumentOpener SetDocumentOpener(DocumentOpener opener);

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The version line of the About box: "Version " and the program's version.
const char* AboutVersionLine();

// The library line of the About box: the versions of the libraries linked.
void LibraryVersionLine(char* text, size_t size);
