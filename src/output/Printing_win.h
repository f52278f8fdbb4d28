// Printing the frame on screen: the print command with the printer set-up
// dialog, and the page itself. Nothing is reported to the user, neither
// success nor failure.
#pragma once

#include <windows.h>

#include <commdlg.h>

class MovieViewer;

// The printer set-up dialog the print command shows: PrintDlgA, or what a
// test puts in its place to answer as a user would.
extern BOOL(WINAPI* PrinterSetupDialog)(PRINTDLGA*);

// The print command: the printer set-up dialog owned by `owner` (asking
// for landscape on the first print, starting from the printer and settings
// chosen last on later ones), then PrintFrame on the printer chosen. A
// cancelled or failing dialog prints nothing.
void PrintCommand(HWND owner, MovieViewer& viewer);

// Prints the frame on screen as one document of one page on `printer`;
// `outputName` is the file to print into, or null. Playback is held while
// the shown slot is read and resumes afterwards.
void PrintFrame(MovieViewer& viewer, HDC printer, const char* outputName);

// Draws the page of the frame on screen on `dc`, whose page has begun:
// the caption centred at the top of the printable area and the display
// image below it, enlarged and centred. Nothing is drawn while no frame
// is mapped; the caption alone when the image cannot be drawn. The caller
// keeps playback from changing the shown slot meanwhile.
void DrawFramePage(MovieViewer& viewer, HDC dc);
