// The playback thread of the Windows build.
#pragma once

class MovieViewer;

// Starts the playback thread for `viewer` in the direction of its Play
// field. False when a thread cannot be started. The caller has waited for
// any earlier thread's end; while one still runs no second one is started
// and the result is false. User-interface thread only.
bool StartPlaybackThread(MovieViewer& viewer);

// Returns once no playback thread runs. On the user-interface thread it
// goes on handling the messages the playback thread sends meanwhile.
// Never call it on the playback thread itself.
void WaitForPlaybackThread();
