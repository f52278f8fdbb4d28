// Shared pieces of qmvtool's commands.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "movie/QmvMovie.h"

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

// A run of frames as a command takes it from its command line:
//   "A:B"    frames A to B, both included
//   "A:B:S"  every S-th of them, S at least 1 (kStepped)
//   "A:"     from A to the movie's end (kOpen)
//   ":B"     from 0 to B (kOpen)
// with frame numbers from 0 to 4294967295 and A <= B.
struct FrameRange {
    uint32_t first = 0;
    std::optional<uint32_t> last;  // none: to the movie's end
    uint32_t step = 1;
};

// The forms beyond "A:B" a command takes.
enum RangeForms : unsigned { kClosedOnly = 0, kStepped = 1, kOpen = 2 };

// The range `text` says, in one of the forms `forms` allows; nullopt for
// anything else.
inline std::optional<FrameRange> ParseFrameRange(const char* text, unsigned forms) {
    if (!text) return std::nullopt;
    const std::string s = text;
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const size_t second = s.find(':', colon + 1);
    const std::string a = s.substr(0, colon);
    const std::string b = s.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
    long long first = 0, last = 0, step = 1;
    FrameRange range;
    if (second != std::string::npos) {
        if (!(forms & kStepped) || !ParseNumber(s.substr(second + 1).c_str(), 1, UINT32_MAX, step)) return std::nullopt;
    }
    const bool open = a.empty() || b.empty();
    if (open && (!(forms & kOpen) || second != std::string::npos || (a.empty() && b.empty()))) return std::nullopt;
    if (!a.empty() && !ParseNumber(a.c_str(), 0, UINT32_MAX, first)) return std::nullopt;
    if (!b.empty()) {
        if (!ParseNumber(b.c_str(), 0, UINT32_MAX, last) || first > last) return std::nullopt;
        range.last = static_cast<uint32_t>(last);
    }
    range.first = static_cast<uint32_t>(first);
    range.step = static_cast<uint32_t>(step);
    return range;
}

// The frame of `range` a movie of `frames` frames lacks (the first such
// frame asked for), named in "MOVIE has frames 0 to N; there is no frame
// K"; nullopt when it has them all.
inline std::optional<uint32_t> MissingFrame(const FrameRange& range, uint32_t frames) {
    if (range.first >= frames) return range.first;
    if (range.last && *range.last >= frames) return *range.last;
    return std::nullopt;
}

// The last frame of `range` in a movie of `frames` frames, none missing.
inline uint32_t LastFrame(const FrameRange& range, uint32_t frames) {
    return range.last ? *range.last : frames - 1;
}

// The number of workers of --jobs: 1 to 256.
inline constexpr long long kMostJobs = 256;
inline constexpr const char* kJobsProblem = "--jobs takes a number from 1 to 256";
inline bool ParseJobs(const char* text, unsigned& jobs) {
    long long value = 0;
    if (!ParseNumber(text, 1, kMostJobs, value)) return false;
    jobs = static_cast<unsigned>(value);
    return true;
}

// Walks a command's arguments: --help or -h prints `usage` on stdout; each
// option (an argument starting with '-') goes to `option` with a function
// that takes the next argument as its value (null when there is none);
// `option` returns nullopt for an option it does not know, "" when it took
// it, else the problem. The arguments that are no option are the
// `operands`, at least one and at most `most`. Returns the exit status (0
// after --help, 2 with the usage on stderr for a problem), or -1 when the
// caller goes on.
using OptionHandler =
    std::function<std::optional<std::string>(const std::string& name, const std::function<const char*()>& value)>;
inline int WalkArguments(int argc, char** argv, const char* usage, std::vector<const char*>& operands, size_t most,
                         const OptionHandler& option) {
    operands.clear();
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
        } else if (operands.size() == most) {
            return Usage(usage, "too many arguments");
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.empty()) return Usage(usage, "missing argument");
    return -1;
}

// The same for a command of one operand.
inline int WalkArguments(int argc, char** argv, const char* usage, const char*& operand, const OptionHandler& option) {
    std::vector<const char*> operands;
    const int rc = WalkArguments(argc, argv, usage, operands, 1, option);
    operand = operands.empty() ? nullptr : operands[0];
    return rc;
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
// `info`). Null after a message on stderr when it cannot: the loader's,
// or for a header that declares no frames, which the loader refuses
// without a word, "Can't read 'PATH': it holds no frames".
SharedMovie OpenMovie(const char* path, bool loaderOnly = false);

}  // namespace qmvtool

// `qmvtool export ARGS`: returns the exit status.
int ExportCommand(int argc, char** argv);
// `qmvtool trace ARGS` and `qmvtool profile ARGS`.
int TraceCommand(int argc, char** argv);
int ProfileCommand(int argc, char** argv);
// `qmvtool align ARGS`.
int AlignCommand(int argc, char** argv);
// `qmvtool project ARGS`.
int ProjectCommand(int argc, char** argv);

// `qmvtool kymograph ARGS`.
int KymographCommand(int argc, char** argv);
