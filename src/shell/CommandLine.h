// The movie path given on the command line.
#pragma once

#include <string>
#include <vector>

#include "base/Settings.h"

// Takes the movie path from the command-line text: double quotes are
// dropped and protect the white space between them; scanning ends at the
// end of the text, at white space outside quotes or at a control character.
// Characters of code 0x80 and above belong to the path (it is UTF-8). At
// most 256 bytes are examined and at most 255 kept, cut between two
// characters.
void ParseCommandLineFile(const char* text, char (&name)[kTextBytes]);

// The movie paths given after the first, each taken as the first one is
// (quotes, white space, control characters, at most 255 bytes each), at
// most `most`; what follows them is ignored.
std::vector<std::string> ParseCommandLineBeside(const char* text, size_t most);
