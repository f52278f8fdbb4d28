// Path helpers.
#pragma once

// Length of the directory part of `path` including its separator: one past
// the last backslash, else one past the last colon, else 0.
int DirectoryPrefixLength(const char* path);
