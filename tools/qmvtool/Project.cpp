// qmvtool project: the maximum, minimum, mean, standard deviation or median
// of each pixel over a range of frames, as a 32-bit float TIFF.
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Projection.h"
#include "base/Settings.h"
#include "base/WorkerPool.h"
#include "output/FloatTiff.h"
#include "qmvtool/Cli.h"

namespace {

// Reduces a run of frames to one value per pixel and writes the result as a float TIFF.
// ParseProject fills a ProjectOptions; ProjectCommand opens the movie, turns the options into a
// ProjectionRequest, has it checked against the movie and only then runs it. Frames that cannot be
// read are listed after the run, and the TIFF is still written if the projection ran, but the exit
// status becomes 1.
constexpr const char* kProjectUsage =
    "usage: qmvtool project MOVIE --stat max|min|mean|std|median [--frames A:B[:S]]\n"
    "                      [--minus-background A:B] [--jobs N] --out FILE.tif\n"
    "\n"
    "Writes the projection of frames of MOVIE: for every pixel the maximum,\n"
    "minimum, mean, standard deviation (sample, n - 1) or median of its raw\n"
    "values over the frames (colour movies: of the samples of the mosaic),\n"
    "as a single-page TIFF of 32-bit floats whose description names the\n"
    "statistic and the frames. The median of an even count of frames is the\n"
    "mean of the two middle values; it holds the frames' samples and refuses\n"
    "more than 2 GB of them.\n"
    "\n"
    "Options:\n"
    "  --stat S              max, min, mean, std or median\n"
    "  --frames A:B[:S]      frames A to B, both included, every S-th (default:\n"
    "                        all, every one)\n"
    "  --minus-background A:B  subtract the mean of frames A to B from each\n"
    "                        frame first\n"
    "  --jobs N              frames read side by side, 1 to 256 (default: the\n"
    "                        number of cores)\n"
    "  --out FILE.tif        the TIFF to write; a file that cannot be written\n"
    "                        completely is removed\n"
    "\n"
    "A frame that cannot be read is left out and reported on stderr, then\n"
    "\"N frames could not be read\"; the TIFF is written and the exit status\n"
    "is 1. The frames done are counted on stderr when it is a terminal.\n";

// `stat` and `background` are optional so that "not given" needs no special value. ParseProject
// insists on a statistic, which lets ProjectCommand dereference `stat` without a test.
struct ProjectOptions {
    const char* movie = nullptr;
    std::optional<ProjectionStat> stat;
    qmvtool::FrameRange frames;  // all of them unless given
    std::optional<qmvtool::FrameRange> background;
    unsigned jobs = DefaultWorkerCount();
    std::string out;
};

// Returns -1 to go on, else the exit status. The required options are tested after the walk, so
// their order is free and `--help` works without them.
int ParseProject(int argc, char** argv, ProjectOptions& o) {
    const int rc = qmvtool::WalkArguments(
        argc, argv, kProjectUsage, o.movie,
        [&](const std::string& name, const std::function<const char*()>& value) -> std::optional<std::string> {
            if (name == "--stat") {
                const char* v = value();
                // A missing value is turned into an empty name, as a std::string must not be built
                // from null.
                const std::string s = v ? v : "";
                o.stat = ParseProjectionStat(s);
                if (!o.stat) return UnknownStatText(s);
            } else if (name == "--frames") {
                const std::optional<qmvtool::FrameRange> range = qmvtool::ParseFrameRange(value(), qmvtool::kStepped);
                if (!range) return "--frames takes A:B or A:B:S, frame numbers A <= B and a step S of 1 or more";
                o.frames = *range;
            } else if (name == "--minus-background") {
                // kClosedOnly refuses stepped and open forms, so `0:9` passes but `0:9:2` and `0:`
                // do not. An accepted range thus has its `last`, which ProjectCommand dereferences
                // without a test.
                const std::optional<qmvtool::FrameRange> range =
                    qmvtool::ParseFrameRange(value(), qmvtool::kClosedOnly);
                if (!range) return "--minus-background takes A:B, frame numbers A <= B";
                o.background = *range;
            } else if (name == "--jobs") {
                if (!qmvtool::ParseJobs(value(), o.jobs)) return qmvtool::kJobsProblem;
            } else if (name == "--out") {
                const char* v = value();
                // An empty name is refused here, so an empty `out` after the walk can only mean
                // that --out was not given.
                if (!v || !*v) return "--out takes a file name";
                o.out = v;
            } else {
                return std::nullopt;
            }
            return "";
        });
    if (rc >= 0) return rc;
    if (!o.stat) return qmvtool::Usage(kProjectUsage, "--stat is required");
    if (o.out.empty()) return qmvtool::Usage(kProjectUsage, "--out is required");
    return -1;
}

}  // namespace

int ProjectCommand(int argc, char** argv) {
    ProjectOptions o;
    if (int rc = ParseProject(argc, argv, o); rc >= 0) return rc;
    if (std::strlen(o.movie) >= kTextBytes) {
        std::fprintf(stderr, "qmvtool: the path '%s' is longer than 255 characters\n", o.movie);
        return 1;
    }
    const SharedMovie movie = qmvtool::OpenMovie(o.movie);
    if (!movie) return 1;
    const uint32_t frames = movie->FrameCount();

    ProjectionRequest request;
    request.stat = *o.stat;
    request.first = o.frames.first;
    // Without --frames the run ends at the movie's last frame: 100 frames give 0 to 99. OpenMovie
    // returns null for a movie without frames, so the subtraction cannot wrap around.
    request.last = o.frames.last ? *o.frames.last : frames - 1;
    request.step = o.frames.step;
    if (o.background) {
        request.background = true;
        request.backgroundFirst = o.background->first;
        request.backgroundLast = *o.background->last;
    }
    request.jobs = o.jobs;
    // Frames past the end are refused before anything is written.
    const std::string problem = ProjectionRequestProblem(*movie, request, o.movie);
    if (!problem.empty()) {
        std::fprintf(stderr, "qmvtool: %s\n", problem.c_str());
        return 1;
    }

    qmvtool::ProgressLine line(isatty(STDERR_FILENO) != 0);
    // Nothing cancels this token; it is here because RunProjection takes one.
    const CancelToken never;
    const ProjectionResult result = RunProjection(*movie, request, never, [&](uint64_t done, uint64_t total) {
        line.Count(static_cast<unsigned>(done), static_cast<unsigned>(total));
    });
    // Message() would end the count's line by itself, but the plain fprintf calls below would not.
    line.End();
    // Both lists are printed before `ran` is tested, so a projection that failed still names the
    // frames it could not read.
    for (const ProjectionFailure& f : result.backgroundUnreadable)
        line.Message("can't read frame %u of '%s': %s", f.frame, o.movie, f.reason.c_str());
    for (const ProjectionFailure& f : result.unreadable)
        line.Message("can't read frame %u of '%s': %s", f.frame, o.movie, f.reason.c_str());
    if (!result.ran) {
        std::fprintf(stderr, "qmvtool: %s\n", result.problem.c_str());
        return 1;
    }
    // Converts the values to the 32-bit floats that the file stores.
    const std::vector<float> values(result.values.begin(), result.values.end());
    std::string error;
    if (!WriteFloatTiff(o.out, result.width, result.height, values, ProjectionDescription(request), error)) {
        std::fprintf(stderr, "qmvtool: %s\n", error.c_str());
        return 1;
    }
    // Comes after the write, so the file stays in place despite the status 1. Background frames
    // count as well: two unreadable frames in the run and one in the background are reported as 3.
    const size_t unreadable = result.unreadable.size() + result.backgroundUnreadable.size();
    if (unreadable > 0) {
        line.Message("%s", UnreadableFramesText(unreadable).c_str());
        return 1;
    }
    return 0;
}
