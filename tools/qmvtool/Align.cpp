// qmvtool align: the frames of several movies in step by time, as the
// viewer shows them side by side.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisText.h"
#include "playback/TimeStep.h"
#include "qmvtool/Cli.h"

namespace {

// Prints, for each frame of the first movie, the matching frame of every other movie. AlignCommand
// gathers paths and offsets, opens all the movies before it writes anything, and asks each other
// movie's TimeSteps for the frame nearest to the lead's shifted time. The rows collect in one
// string that goes to standard output in pieces, and a failed write is remembered until the end,
// where it decides the exit status.
constexpr size_t kMostMovies = 16;

constexpr const char* kAlignUsage =
    "usage: qmvtool align MOVIE MOVIE [MOVIE...] [--offsets US,US,...]\n"
    "\n"
    "Writes, as CSV on standard output, the frame every other movie shows\n"
    "while the first movie shows each of its frames, the movies side by side\n"
    "in step by time: the frame whose time is nearest, the earlier on a tie.\n"
    "One line per frame of the first movie after the header line\n"
    "  frame,time_s,m2_frame,m2_time_s,m3_frame,m3_time_s,...\n"
    "where frame and time_s are the first movie's frame and its time, and\n"
    "mK_frame and mK_time_s the frame of the K-th movie given and its time,\n"
    "in seconds relative to the trigger, each plus its movie's offset. Both\n"
    "fields are empty where the first movie's time lies before the other's\n"
    "first frame or after its last frame by more than the other's mean frame\n"
    "interval: the viewer then shows that movie's first or last frame.\n"
    "From 2 to 16 movies; numbers are written as trace writes them.\n"
    "\n"
    "Options:\n"
    "  --offsets US,US,...  one offset per movie, in the order given, in\n"
    "                       microseconds from -1000000000 to 1000000000, added\n"
    "                       to the movie's times (the first movie's too)\n"
    "                       (default: all 0)\n";

// The bounds are spelled out here and in the usage, while ParseOffsets tests against
// kMostOffsetMicroseconds; the three have to change together.
constexpr const char* kOffsetsProblem =
    "--offsets takes one number of microseconds per movie, each from -1000000000 to 1000000000";

// The offsets of `text` in microseconds; nullopt for anything else.
std::optional<std::vector<double>> ParseOffsets(const char* text) {
    if (!text) return std::nullopt;
    std::vector<double> offsets;
    const std::string s = text;
    size_t start = 0;
    while (true) {
        // Without a further comma the piece runs to the end of the text. "0,-250" gives the pieces
        // 0 to 1 and 2 to 6, and the second ends at s.size(), which finishes the list.
        const size_t comma = std::min(s.find(',', start), s.size());
        const char* first = s.data() + start;
        const char* last = s.data() + comma;
        double value = 0;
        const auto r = std::from_chars(first, last, value, std::chars_format::general);
        // An empty piece, as after the comma in "5,", is refused, and so is anything left behind
        // the number. The isfinite test is needed because from_chars reads "nan", which no
        // comparison with the limit would catch.
        if (first == last || r.ec != std::errc() || r.ptr != last || !std::isfinite(value) ||
            std::fabs(value) > kMostOffsetMicroseconds)
            return std::nullopt;
        offsets.push_back(value);
        if (comma == s.size()) return offsets;
        start = comma + 1;
    }
}

}  // namespace

int AlignCommand(int argc, char** argv) {
    std::vector<double> offsets;
    bool offsetsGiven = false;
    std::vector<const char*> paths;
    const int rc = qmvtool::WalkArguments(
        argc, argv, kAlignUsage, paths, kMostMovies + 1,
        [&](const std::string& name, const std::function<const char*()>& value) -> std::optional<std::string> {
            // nullopt says the option is not known here, an empty string that it was taken, and
            // other text is the problem to report.
            if (name != "--offsets") return std::nullopt;
            std::optional<std::vector<double>> parsed = ParseOffsets(value());
            if (!parsed) return std::string(kOffsetsProblem);
            offsets = std::move(*parsed);
            offsetsGiven = true;
            return std::string();
        });
    // A negative result means go on; any other is the exit status.
    if (rc >= 0) return rc;
    if (paths.size() < 2) return qmvtool::Usage(kAlignUsage, "align takes at least two movies");
    if (paths.size() > kMostMovies) return qmvtool::Usage(kAlignUsage, "align takes at most 16 movies");
    // The zeros can be filled in only now, as the number of movies is not known before the walk
    // ends.
    if (!offsetsGiven) offsets.assign(paths.size(), 0.0);
    // The first movie needs an offset too, so three movies take three numbers.
    if (offsets.size() != paths.size()) {
        const std::string problem = "--offsets takes one offset per movie: " + std::to_string(paths.size()) +
                                    " movies, " + std::to_string(offsets.size()) + " offsets";
        return qmvtool::Usage(kAlignUsage, problem.c_str());
    }

    std::vector<SharedMovie> movies;
    for (const char* path : paths) {
        movies.push_back(qmvtool::OpenMovie(path));
        if (!movies.back()) return 1;
    }
    std::vector<double> seconds;
    for (double us : offsets) seconds.push_back(OffsetSeconds(us));
    std::vector<TimeSteps> steps;
    for (const SharedMovie& movie : movies) steps.emplace_back(*movie);

    std::string text = "frame,time_s";
    for (size_t k = 2; k <= movies.size(); ++k)
        text += ",m" + std::to_string(k) + "_frame,m" + std::to_string(k) + "_time_s";
    text += '\n';
    bool ok = true;
    const QmvMovie& lead = *movies[0];
    for (uint32_t i = 0; i < lead.FrameCount(); ++i) {
        // Both sides are compared in shifted time: the lead's offset is added here, the other
        // movie's is passed to Nearest with t.
        const double t = lead.Time(i) + seconds[0];
        text += std::to_string(i);
        text += ',';
        text += NumberText(t);
        for (size_t k = 1; k < movies.size(); ++k) {
            const TimeMatch match = steps[k].Nearest(t, seconds[k]);
            text += ',';
            if (match.where != TimeMatch::Inside) {
                // With the comma above this leaves both fields empty and the columns aligned; if
                // only the second of three movies has no match, the row has the form
                // "3,0.1,,,7,0.1".
                text += ',';
                continue;
            }
            text += std::to_string(match.frame);
            text += ',';
            text += NumberText(movies[k]->Time(match.frame) + seconds[k]);
        }
        text += '\n';
        if (text.size() >= 64 * 1024) {
            // After one failed write `ok` stays false and skips the later ones, while the text is
            // still cleared so that it cannot grow.
            ok = ok && std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
            text.clear();
        }
    }
    ok = ok && std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // fwrite may only have filled the stdio buffer, so the flush is what brings a late error to
    // light. It stands first in the condition so that it runs even when `ok` is already false.
    if (std::fflush(stdout) != 0 || !ok) {
        std::fprintf(stderr, "qmvtool: can't write to standard output\n");
        return 1;
    }
    return 0;
}
