// Shared pieces of qmvtool's commands.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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

// A whole decimal number from `low` to `high`; false for anything else.
inline bool ParseNumber(const char* text, long long low, long long high, long long& value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// The count of frames done on stderr, on one line rewritten in place while
// `shown` (a terminal), and messages on lines of their own below it.
class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown) {}

    // Prints "qmvtool: " and the formatted message on a line of its own.
    void Message(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        if (open_) std::fputc('\n', stderr);
        open_ = false;
        std::fputs("qmvtool: ", stderr);
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
    }

    void Count(unsigned done, unsigned total) {
        if (!shown_) return;
        std::fprintf(stderr, "\r%u of %u frames", done, total);
        open_ = true;
    }

    // Ends the line of the count.
    void End() {
        if (open_) std::fputc('\n', stderr);
        open_ = false;
    }

private:
    bool shown_;
    bool open_ = false;  // the count's line is not ended yet
};

}  // namespace qmvtool

// `qmvtool export ARGS`: returns the exit status.
int ExportCommand(int argc, char** argv);
// `qmvtool trace ARGS` and `qmvtool profile ARGS`.
int TraceCommand(int argc, char** argv);
int ProfileCommand(int argc, char** argv);
