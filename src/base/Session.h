// What the whole program knows of its run: whether a movie is loaded, and
// the movie named on the command line.
#pragma once

#include "base/Settings.h"

// 1 while a movie is loaded.
extern int FileLoaded;

// Movie path from the command line; empty when none.
extern char CommandLineFile[kTextBytes];
