// The time offset of each movie, kept per movie path between runs: a number
// of microseconds added to the movie's recorded frame times when movies are
// stepped by time, to line up cameras whose triggers differ. A movie without
// one has 0: its times as recorded from the trigger.
//
// The list lives in the settings key beside the settings, as the one text
// value "TimeOffsets" (builds without offsets never read it): one line per
// movie, the most recently set first, each "OFFSET<tab>PATH" ended by a line
// feed, OFFSET written as OffsetText writes it. At most kMostTimeOffsets
// movies are kept; setting another forgets the one set longest ago.
//
// Paths are Windows paths: ASCII letters compare without case, and a slash
// equals a backslash. The list belongs to the window thread; nothing here
// is locked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/Settings.h"

inline constexpr int kMostTimeOffsets = 64;                 // movies kept
inline constexpr double kMostKeptOffsetMicroseconds = 1e9;  // either way

class TimeOffsetList {
public:
    // The offset of the movie at `path` in microseconds; 0 when it has none.
    double Get(std::string_view path) const;

    // Gives the movie at `path` the offset `microseconds` and makes it the
    // most recently set; 0 forgets the path. False, and nothing changes,
    // for an empty path or one of more than 255 bytes or with a control
    // character, and for an offset that is no finite number from
    // -kMostKeptOffsetMicroseconds to kMostKeptOffsetMicroseconds.
    bool Set(std::string_view path, double microseconds);

    // Movies with an offset.
    size_t Count() const { return entries_.size(); }

    // Replaces the list with the one stored and forgets the changes made
    // since the last load. A missing value, or one too long to be ours,
    // gives an empty list; a line that is damaged (no tab, a bad number, a
    // NaN or an offset out of range or 0, an empty path, a path of more than
    // 255 bytes) is skipped, and so is a later line of a path already read.
    void Load(SettingsStore& store);
    // Stores the list as another viewer may have left it meanwhile, with the
    // changes made here since the last load applied in their order; the list
    // in memory becomes what was stored.
    void Save(SettingsStore& store);

private:
    struct Entry {
        std::string path;
        double microseconds;  // 0 in a change: the path was forgotten
    };
    void Apply(const Entry& change);

    std::vector<Entry> entries_;  // the most recently set first
    std::vector<Entry> changes_;  // since the last load, in their order
};

// The list of this run.
extern TimeOffsetList TimeOffsets;

// `microseconds` as the shortest text that reads back as exactly the same
// number: plain decimals ("-1500.5", "1000000000") from 0.00001 up, an
// exponent below that ("1e-07"); "0" for 0 and -0.
std::string OffsetText(double microseconds);
