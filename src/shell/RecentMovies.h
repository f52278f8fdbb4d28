// The movies opened last, newest first, as the File menu lists them. They
// are kept in the settings key beside the settings, as the text values
// "Recent1" (the newest) to "Recent8"; an empty value is no entry.
// Paths are Windows paths in the program's code page; UTF-8 sequences are
// treated as one character each, any other byte as a character of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Settings.h"

inline constexpr int kRecentMax = 8;          // entries kept
inline constexpr int kRecentLabelChars = 60;  // characters of a path shown in the menu

class RecentMovies {
public:
    const std::vector<std::string>& Paths() const { return paths_; }

    // Puts `path` first; an entry naming the same file leaves its place, and
    // the oldest falls off beyond eight. Empty paths and paths longer than 255
    // characters are not listed.
    void Add(std::string_view path);
    // Takes the entry naming `path` off the list; false when there was none.
    bool Remove(std::string_view path);

    // Replaces the list with the one stored and forgets the changes made
    // since the last load.
    void Load(SettingsStore& store);
    // Stores the list as another viewer may have left it meanwhile, with the
    // changes made here since the last load applied in their order; the list
    // in memory becomes what was stored.
    void Save(SettingsStore& store);

private:
    struct Change {
        bool added;
        std::string path;
    };
    void Apply(const Change& change);

    std::vector<std::string> paths_;
    std::vector<Change> changes_;
};

// The list of this run.
extern RecentMovies RecentList;

// True when two Windows paths name the same file as far as their text tells:
// letters compare without case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic), and a slash equals a backslash.
bool SameWindowsPath(std::string_view a, std::string_view b);

// `path` in at most `maxChars` characters, as file menus show long paths: the
// root (drive or server and share), "...", and as many of the last folders
// as fit before the file name; a file name that alone is too long keeps its
// beginning and end around "...". Never cuts a UTF-8 sequence.
std::string ShortenPath(std::string_view path, int maxChars);

// Menu text of entry `index` (0 for the newest): "&1 " and the shortened path,
// whose ampersands are doubled so that they show as such.
std::string RecentMenuLabel(int index, std::string_view path);
