// The rules of the time offset dialog: the text its field opens with, the
// reading of what the user typed, and the movie's name it shows.
#pragma once

#include <string>
#include <string_view>

#include "base/ResourceIds.h"

namespace time_offset {
inline constexpr int kDialogId = IDD_TIME_OFFSET;
inline constexpr int kMovie = IDC_TIME_OFFSET_MOVIE;
inline constexpr int kValue = IDC_TIME_OFFSET_VALUE;
inline constexpr int kProblem = IDC_TIME_OFFSET_PROBLEM;
}  // namespace time_offset

// Shown in the dialog for a text that is no number, and for a number
// beyond the largest offset either way.
inline constexpr const char* kOffsetNotANumberText =
    "Type the offset as a number of microseconds, such as 0, -1500.5 or 2e3.";
inline constexpr const char* kOffsetOutOfRangeText =
    "The offset must lie between -1000000000 and 1000000000 microseconds.";

// Reads the field's text as microseconds: a sign, digits with a decimal
// point and an exponent are allowed ("-1500.5", "+.5", "2E3"), spaces and
// tabs around the number are ignored, nothing else is. Empty when the text
// gives an offset from -1e9 to 1e9, which is then in `microseconds` (a
// number too small to hold reads as 0); otherwise the message the user is
// shown, and `microseconds` is left.
std::string CheckOffsetText(std::string_view text, double& microseconds);

// The text the field opens with for an offset: the shortest that reads
// back as the same number, "0" for 0.
std::string OffsetFieldText(double microseconds);

// The movie's file name as the dialog names it: what follows the last
// backslash, slash or drive colon of `path`.
std::string MovieFileName(std::string_view path);
