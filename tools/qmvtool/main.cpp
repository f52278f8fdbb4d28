// qmvtool: the viewer's command-line companion for scripts and batch work.
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "base/Settings.h"
#include "base/UserMessage.h"
#include "base/Version.h"
#include "movie/HeaderListing.h"
#include "movie/MovieLoader.h"
#include "qmvtool/Cli.h"
#include "shell/Startup.h"
#include "qmvwriter/QmvWriter.h"

namespace {

using qmvtool::IsHelp;
using qmvtool::Usage;

// The command list must be kept in step with the chain of comparisons in main. The same text
// serves --help on stdout and the errors passed to Usage.
constexpr const char* kUsage =
    "usage: qmvtool COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  info MOVIE      list the header of a QMV movie\n"
    "  export MOVIE    write frames as BMP, PNG or raw files\n"
    "  trace MOVIE     a region's statistics through the frames, as CSV\n"
    "  profile MOVIE   the raw values along a line of a frame, as CSV\n"
    "  align MOVIES    the frames of several movies in step by time, as CSV\n"
    "  project MOVIE   each pixel's max, min, mean, std or median over frames, as TIFF\n"
    "  kymograph MOVIE a line's profile through the frames, as TIFF or CSV\n"
    "  demo OUT.qmv    write a demonstration movie (12-bit JPEG-2000 frames)\n"
    "\n"
    "  --version       print the version of qmvtool and the viewer\n"
    "\n"
    "Run 'qmvtool COMMAND --help' for a command's details.\n";

constexpr const char* kInfoUsage =
    "usage: qmvtool info MOVIE\n"
    "\n"
    "Loads MOVIE as the viewer does and prints its header listing: date,\n"
    "trigger, frame count, compression, camera set-up, geometry, gains,\n"
    "frame rate, exposure and temperatures. A movie the viewer would refuse\n"
    "prints the viewer's message on stderr and exits with status 1.\n";

// The figures repeat DemoMovie's default arguments and its frame interval, so a change there needs
// one here.
constexpr const char* kDemoUsage =
    "usage: qmvtool demo OUT.qmv\n"
    "\n"
    "Writes a demonstration movie of 120 frames of 256 x 192 pixels, 12-bit\n"
    "JPEG-2000, recorded at 2 kHz, to OUT.qmv.\n";

// Accepts exactly one operand and no option; --help prints `usage`.
// Returns -1 when the caller should go on with *operand.
int OneOperand(int argc, char** argv, const char* usage, const char** operand) {
    // The callback gives back an empty optional for whatever option it is handed, so this wrapper
    // recognises none of its own.
    return qmvtool::WalkArguments(
        argc, argv, usage, *operand,
        [](const std::string&, const std::function<const char*()>&) { return std::optional<std::string>(); });
}

// argc and argv start after the command name. A result of 0 or more from OneOperand is the exit
// status; only -1 means that path has been set.
int Info(int argc, char** argv) {
    const char* path;
    if (int rc = OneOperand(argc, argv, kInfoUsage, &path); rc >= 0) return rc;
    // With loaderOnly true the viewer's settings stay out of it. OpenMovie has already printed the
    // reason when it returns null, so only the status is left to give.
    const SharedMovie movie = qmvtool::OpenMovie(path, true);
    if (!movie) return 1;
    const std::string text =
        FormatHeaderListing(movie->MovieHeader, movie->MinInterval, movie->FrameIndex.Times.data(), "\n");
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Demo(int argc, char** argv) {
    const char* path;
    if (int rc = OneOperand(argc, argv, kDemoUsage, &path); rc >= 0) return rc;
    const qmvwriter::Bytes movie = qmvwriter::DemoMovie();
    // The emptiness test comes first because WriteFile truncates an existing file as soon as it
    // opens it.
    if (movie.empty() || !qmvwriter::WriteFile(path, movie)) {
        std::fprintf(stderr, "qmvtool: can't write '%s'\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

namespace qmvtool {

namespace {
// Kept outside the function because the sink receives only the text and has no other way to report
// back. OpenMovie clears it at each call.
bool g_said = false;  // the loader has reported a message
void SayOnStderr(const char* text) {
    g_said = true;
    std::fprintf(stderr, "%s\n", text);
}
}  // namespace

// Opens a movie by one of two routes, with the loader's messages diverted to stderr meanwhile.
// Returns null unless the movie has frames to show, and a null result has always been explained on
// stderr.
SharedMovie OpenMovie(const char* path, bool loaderOnly) {
    g_said = false;
    const MessageSink before = SetMessageSink(SayOnStderr);
    SharedMovie movie;
    bool loaded;
    if (loaderOnly) {
        movie = LoadMovie(path);
        // A movie object without frames counts as a failure too, so callers need not test for it.
        loaded = FramesOf(movie) > 0;
    } else {
        loaded = OpenChosenMovie(path, ViewerSettings, movie) != 0;
    }
    // The caller's sink goes back before either return value is chosen, so success and failure
    // both leave it as it was.
    SetMessageSink(before);
    // Speaks only if the sink stayed silent, so that a refusal is not reported twice.
    if (!loaded && !g_said) std::fprintf(stderr, "Can't read '%s': it holds no frames\n", path);
    return loaded ? movie : nullptr;
}

}  // namespace qmvtool

int main(int argc, char** argv) {
    // This test must precede the use of argv[1].
    if (argc < 2) return Usage(kUsage, "missing command");
    const char* command = argv[1];
    if (IsHelp(command)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(command, "--version") == 0) {
        // The two strings are joined at compile time, so QMV_VERSION has to be a string literal.
        std::puts("qmvtool " QMV_VERSION);
        return 0;
    }
    // Each command gets its arguments without the program and command names: for "qmvtool info
    // a.qmv" argc is 3, and Info sees argc 1 with argv[0] "a.qmv".
    if (std::strcmp(command, "info") == 0) return Info(argc - 2, argv + 2);
    if (std::strcmp(command, "demo") == 0) return Demo(argc - 2, argv + 2);
    if (std::strcmp(command, "export") == 0) return ExportCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "trace") == 0) return TraceCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "profile") == 0) return ProfileCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "align") == 0) return AlignCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "project") == 0) return ProjectCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "kymograph") == 0) return KymographCommand(argc - 2, argv + 2);
    const std::string problem = std::string("unknown command '") + command + "'";
    return Usage(kUsage, problem.c_str());
}
