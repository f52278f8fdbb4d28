/*
 * Defines the two run-wide globals, zero and empty until set.
 */
#include "base/Session.h"

int FileLoaded = 0;
char CommandLineFile[kTextBytes] = {};
