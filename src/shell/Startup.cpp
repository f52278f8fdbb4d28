#include "shell/Startup.h"

#include <cstring>

#include "base/UserMessage.h"
#include "base/Utf8Text.h"
#include "movie/MovieLoader.h"

std::string MainWindowTitle(const char* path) {
    if (!path) return kTitleNoMovie;
    return std::string("DAZuzer - ") + std::string(path, Utf8PrefixLength(path, kTextBytes - 1));
}

int OpenStartupMovie(const char* commandLineFile, ViewerSettingsRecord& settings, SharedMovie& movie) {
    // A copy: opening writes the path into ImageFile.
    char path[kTextBytes];
    CopyText(path, commandLineFile[0] != '\0' ? commandLineFile : settings.ImageFile);
    FileLoaded = 0;
    movie = nullptr;
    if (path[0] != '\0') OpenChosenMovie(path, settings, movie);
    if (!FileLoaded) std::memset(settings.ImageFile, 0, sizeof settings.ImageFile);
    return FileLoaded;
}

int OpenChosenMovie(const char* path, ViewerSettingsRecord& settings, SharedMovie& movie) {
    FileLoaded = 0;
    movie = nullptr;
    // The path is remembered in ImageFile, which holds at most 255
    // characters: a longer one could be opened now but not next time.
    if (strnlen(path, kTextBytes) >= static_cast<size_t>(kTextBytes)) {
        ReportMessage("Can't open file (%s)", path);
        return FileLoaded;
    }
    movie = LoadMovie(path);
    if (FramesOf(movie) > 0) {
        FileLoaded = 1;
        CopyText(settings.ImageFile, path);
    }
    return FileLoaded;
}
