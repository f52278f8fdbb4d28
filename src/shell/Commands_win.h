// Running the viewer's commands: each command's handler, run once its guard
// allows it, and the open step that the open command and a dropped file
// share.
#pragma once

#include <vector>

// Opens the movie at `path` as the open command does once its file chooser
// has given the path: playback stops, the movie is loaded (the loader
// reports its failures) and shown, or no movie is shown after a failure; an
// opened movie goes first in the recent movies. True when it was opened.
bool OpenMoviePath(const char* path);

// Handles a command number from the menu, an accelerator or a button: does
// nothing without a viewer, for a number that is no command, or when the
// command's guard does not allow it now.
void DispatchCommand(int command);

// Every command of the handler table, in its order (the recent movies,
// handled as one range, are not listed).
std::vector<int> HandledCommands();
