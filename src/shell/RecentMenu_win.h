// The recent movies at the end of the File menu.
#pragma once

#include <windows.h>

#include <string>

// Lists RecentList at the end of the File menu of `mainMenu`, after the
// "&Exit" item and a separator, as the commands cmd::Recent1 onwards; with
// an empty list the menu ends at "&Exit".
void ShowRecentMovies(HMENU mainMenu);

// A movie was opened: its full path goes first in the list and the menu.
void NoteOpenedMovie(const char* path);

// A listed movie could not be opened: it leaves the list and the menu.
void ForgetRecentMovie(const std::string& path);
