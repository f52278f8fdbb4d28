// The readable listing of a movie header, as the file information dialog
// and `qmvtool info` show it.
#pragma once

#include <cstdint>
#include <string>

#include "movie/MovieFormat.h"

// Builds the listing of `header`. `times` holds the first frame times (two
// are read when NumFrames > 1); `eol` ends each line ("\r\n" in the dialog,
// "\n" on a terminal).
std::string FormatHeaderListing(const QmvHeader& header, double minInterval, const double* times, const char* eol);
