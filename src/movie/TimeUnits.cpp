#include "movie/TimeUnits.h"

#include <iterator>

namespace {

// From the largest down; a time takes the largest unit it reaches.
constexpr TimeUnit kUnits[] = {{1, "s"}, {1e-3, "ms"}, {1e-6, "\xC2\xB5s"}, {1e-9, "ns"}};

}  // namespace

const TimeUnit& TimeUnitFor(double size) {
    if (size == 0) return kUnits[0];
    for (const TimeUnit& u : kUnits)
        if (size >= u.seconds) return u;
    return kUnits[std::size(kUnits) - 1];
}
