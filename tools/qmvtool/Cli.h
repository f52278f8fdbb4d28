// Shared pieces of qmvtool's commands.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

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

// Walks a command's arguments: --help or -h prints `usage` on stdout; each
// option (an argument starting with '-') goes to `option` with a function
// that takes the next argument as its value (null when there is none);
// `option` returns nullopt for an option it does not know, "" when it took
// it, else the problem. The one argument that is no option is the
// `operand`. Returns the exit status (0 after --help, 2 with the usage on
// stderr for a problem), or -1 when the caller goes on.
using OptionHandler =
    std::function<std::optional<std::string>(const std::string& name, const std::function<const char*()>& value)>;
inline int WalkArguments(int argc, char** argv, const char* usage, const char*& operand, const OptionHandler& option) {
    operand = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (IsHelp(argv[i])) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            const std::optional<std::string> problem =
                option(arg, [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; });
            if (!problem) return Usage(usage, ("unknown option '" + arg + "'").c_str());
            if (!problem->empty()) return Usage(usage, problem->c_str());
        } else if (operand) {
            return Usage(usage, "too many arguments");
        } else {
            operand = argv[i];
        }
    }
    if (!operand) return Usage(usage, "missing argument");
    return -1;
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

// Loads the movie at `path` as File > Open does (OpenChosenMovie: a path
// of up to 255 characters), or with the loader alone (`loaderOnly`, for
// `info`). False after a message on stderr when it cannot: the loader's,
// or for a header that declares no frames, which the loader refuses
// without a word, "Can't read 'PATH': it holds no frames".
bool OpenMovie(const char* path, bool loaderOnly = false);

}  // namespace qmvtool

// `qmvtool export ARGS`: returns the exit status.
int ExportCommand(int argc, char** argv);
// `qmvtool trace ARGS` and `qmvtool profile ARGS`.
int TraceCommand(int argc, char** argv);
int ProfileCommand(int argc, char** argv);
