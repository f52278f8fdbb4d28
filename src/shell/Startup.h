// The start-up load and the main window's title.
#pragma once

#include <string>

#include "base/Session.h"
#include "base/Settings.h"
#include "movie/QmvMovie.h"

inline constexpr const char* kTitleNoMovie = "QMV file viewer";

// The main window's title: "DAZuzer - " and at most 255 bytes of the movie's
// path (whole characters), or the plain title when `path` is null.
std::string MainWindowTitle(const char* path);

// Opens the command-line movie or, without one, the movie remembered in
// ImageFile, into `movie` as OpenChosenMovie does. On success FileLoaded is
// 1 and ImageFile names the movie; on failure ImageFile is cleared so that
// a broken movie is not tried again. Returns FileLoaded.
int OpenStartupMovie(const char* commandLineFile, ViewerSettingsRecord& settings, SharedMovie& movie);

// Opens the movie the user chose into `movie` (what LoadMovie returns: the
// movie, one refused after its header was read, or null). On success
// FileLoaded is 1 and ImageFile names it; on failure FileLoaded is 0 and
// ImageFile keeps the movie opened before. A path of more than 255
// characters is refused as a file that cannot be opened. Returns
// FileLoaded.
int OpenChosenMovie(const char* path, ViewerSettingsRecord& settings, SharedMovie& movie);
