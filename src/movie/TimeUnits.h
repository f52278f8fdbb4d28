// The units frame times are shown in: a time takes the largest of s, ms, µs
// and ns that its size reaches, so that its figures before the point stay
// few. The timeline's texts and the analysis plots' axes choose alike.
#pragma once

struct TimeUnit {
    double seconds;    // one unit in seconds
    const char* name;  // UTF-8
};

// The unit for a time of magnitude `size` seconds; seconds for zero, and
// nanoseconds for anything smaller than a nanosecond.
const TimeUnit& TimeUnitFor(double size);
