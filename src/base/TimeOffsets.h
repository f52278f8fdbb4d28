// placeholder until the offsets branch lands
#pragma once
#include <string>
struct TimeOffsetListPlaceholder { double Get(const std::string&) const { return 0; } };
inline TimeOffsetListPlaceholder TimeOffsets;
