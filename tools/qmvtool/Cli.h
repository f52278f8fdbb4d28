// Shared pieces of qmvtool's commands.
#pragma once

#include <cstdio>
#include <cstring>

namespace qmvtool {

inline bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

inline int Usage(const char* text, const char* problem) {
    if (problem) std::fprintf(stderr, "qmvtool: %s\n\n", problem);
    std::fputs(text, stderr);
    return 2;
}

}  // namespace qmvtool

// `qmvtool export ARGS`: returns the exit status.
int ExportCommand(int argc, char** argv);
