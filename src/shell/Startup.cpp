#include "shell/Startup.h"

#include <cstring>

#include "base/UserMessage.h"
#include "base/Utf8Text.h"
#include "movie/MovieLoader.h"

std::string MainWindowTitle(const char* path) {
    if (!path) return kTitleNoMovie;
    return std::string("DAZuzer - ") + std::string(path, Utf8PrefixLength(path, kTextBytes - 1));
}

int OpenStartupMovie(const char* commandLineFile, ViewerSettingsRecord& settings) {
    // A copy: opening writes the path into ImageFile.
    char path[kTextBytes];
    CopyText(path, commandLineFile[0] != '\0' ? commandLineFile : settings.ImageFile);
    FileLoaded = 0;
    ShotNumber = 0;
    if (path[0] != '\0') OpenChosenMovie(path, settings);
    if (!FileLoaded) std::memset(settings.ImageFile, 0, sizeof settings.ImageFile);
    return FileLoaded;
}

int OpenChosenMovie(const char* path, ViewerSettingsRecord& settings) {
    FileLoaded = 0;
    ShotNumber = 0;
    // Frame reading reopens the path from ImageFile, which holds at most 255
    // characters: a longer path could be loaded but not read.
    if (strnlen(path, kTextBytes) >= static_cast<size_t>(kTextBytes)) {
        ReportMessage("Can't open file (%s)", path);
        return FileLoaded;
    }
    if (LoadMovie(path) > 0) {
        FileLoaded = 1;
        CopyText(settings.ImageFile, path);
    }
    return FileLoaded;
}
