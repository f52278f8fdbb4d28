/*
 * Finds where the file name begins: `C:\a\b.bmp` gives 5, `C:b.bmp` 2, `b.bmp` 0.
 */
#include "base/Paths.h"

#include <cstring>

int DirectoryPrefixLength(const char* path) {
    if (const char* slash = std::strrchr(path, '\\')) return static_cast<int>(slash - path) + 1;
    if (const char* colon = std::strrchr(path, ':')) return static_cast<int>(colon - path) + 1;
    return 0;
}
