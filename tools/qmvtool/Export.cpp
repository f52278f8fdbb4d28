// qmvtool export: frames of a movie as BMP, PNG or raw files, read, mapped
// and written exactly as the viewer does it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "base/Settings.h"
#include "base/WorkerPool.h"
#include "movie/MovieLoader.h"
#include "output/BatchExport.h"
#include "output/FrameExport.h"
#include "output/StackExport.h"
#include "playback/MovieViewer.h"
#include "qmvtool/Cli.h"
#include "qmvtool/HeadlessHost.h"
#include "shell/Startup.h"

namespace {

// Turns a command line into separate image files or one TIFF stack. ExportCommand has Parse fill
// an Options, opens the movie, settles the intensity window and the frame range against it, and
// sets up a viewer without windows. Then it takes one of three routes: ExportTiff, the parallel
// ExportFrames, or ExportFramesInTurn. Each route tells a Report of its frames, and the routes for
// separate files take their closing line and exit status from its tallies. The colour map, window
// and output folder travel through the global ViewerSettings, so they are stored there before the
// viewer is set up.
constexpr const char* kExportUsage =
    "usage: qmvtool export MOVIE --format bmp|png|bin|tiff [--frame N | --all | --frames A:B[:S]]\n"
    "                      [--out DIR | --out FILE.tif] [--min V] [--max V]\n"
    "                      [--colmap grey|energy|duv] [--jobs N]\n"
    "                      [--compression none|deflate|lzw] [--display | --demosaic]\n"
    "                      [--bigtiff]\n"
    "\n"
    "Writes frames of MOVIE as the viewer's export commands do, named\n"
    "SHOT_FRAME.ext (zSHOT_FRAME.ext for a negative shot):\n"
    "  bmp  the display image: the intensity window and colour map applied\n"
    "       (24-bit colour for colour-mosaic movies)\n"
    "  png  the raw samples as a grey PNG of 8 or 16 bits, unscaled\n"
    "  bin  the raw frame bytes without a header\n"
    "or all of them as one multi-page TIFF file (a stack), --out FILE.tif:\n"
    "  tiff one page per frame: the raw samples as 8- or 16-bit grey, unscaled\n"
    "       (the mosaic as recorded for colour movies; with --demosaic its\n"
    "       colours, demosaicked from the raw samples, as 8- or 16-bit RGB), or\n"
    "       with --display the display image as 8-bit RGB. The first page\n"
    "       carries ImageJ's keys (frames, finterval: the mean frame interval)\n"
    "       and the movie header; every page its frame number and recorded\n"
    "       time (Frame=, Time=). Files that could pass 4 GB are written as\n"
    "       BigTIFF (which ImageJ does not read).\n"
    "\n"
    "Options:\n"
    "  --frame N    the frame to write, counted from 0 (default 0; tiff: all)\n"
    "  --all        every frame of the movie\n"
    "  --frames A:B[:S]  frames A to B, every S-th (default 1)\n"
    "  --out DIR    the folder to write into (default: the current folder)\n"
    "  --out FILE   tiff: the file to write (required)\n"
    "  --min V      raw value shown as black (default: the viewer's first start)\n"
    "  --max V      raw value shown as white (default: the viewer's first start)\n"
    "  --colmap M   colour map of monochrome movies: grey (default), energy, duv\n"
    "  --jobs N     frames read and decoded side by side, 1 to 256 (default: the\n"
    "               number of cores); the files are written in frame order\n"
    "  --compression C  tiff: none (default), deflate (without a predictor) or\n"
    "               lzw (with the horizontal predictor), both lossless\n"
    "  --display    tiff: pages of the display image (8-bit RGB) instead of\n"
    "               the raw samples\n"
    "  --demosaic   tiff, colour movies: the raw samples demosaicked into RGB\n"
    "               (unscaled, 8 or 16 bits) instead of the mosaic\n"
    "  --bigtiff    tiff: write BigTIFF whatever the size\n"
    "\n"
    "Frames that cannot be read are reported on stderr and the exit status is 1\n"
    "after the others were written. A file that cannot be written stops the\n"
    "export with status 1. A TIFF stack is written whole or not at all: a\n"
    "frame that cannot be read or a page that cannot be written stops it with\n"
    "status 1, and no file is left (it is written under FILE.part and renamed\n"
    "at the end). With --all or --frames, the frames done are counted on stderr\n"
    "when it is a terminal.\n";

// What the command line asked for, not yet checked against the movie. The Given flags tell a typed
// option from its default where the value cannot: `--frame 0` and no --frame both leave `frame` at
// 0, yet with --format tiff the first means one page and the second the whole movie.
struct Options {
    const char* movie = nullptr;
    ExportKind kind = ExportKind::Bmp;
    // Set by --format tiff, which leaves `kind` as it was; `kind` counts only while this is false.
    bool tiff = false;
    bool kindGiven = false;
    long long frame = 0;
    bool frameGiven = false;
    bool all = false;
    qmvtool::FrameRange frames;
    bool framesGiven = false;
    TiffCompression compression = TiffCompression::None;
    bool compressionGiven = false;
    bool display = false;
    bool demosaic = false;
    bool bigTiff = false;
    std::string out;
    // -1 stands for "not given". The parser takes only 0 and above, so no typed value can be
    // mistaken for it.
    long long min = -1, max = -1;
    int colMap = 0;
    unsigned jobs = DefaultWorkerCount();
};

// Takes one option; nullopt for one it does not know, "" when it took it,
// else the problem.
std::optional<std::string> TakeOption(const std::string& name, const std::function<const char*()>& value, Options& o) {
    if (name == "--format") {
        const char* v = value();
        // A missing value becomes an empty string, which matches no format, so a trailing
        // `--format` gets the same problem text as a wrong name.
        const std::string f = v ? v : "";
        if (f == "bmp")
            o.kind = ExportKind::Bmp;
        else if (f == "png")
            o.kind = ExportKind::Png;
        else if (f == "bin")
            o.kind = ExportKind::Bin;
        else if (f == "tiff")
            o.tiff = true;
        else
            return "--format takes bmp, png, bin or tiff";
        o.kindGiven = true;
    } else if (name == "--frame") {
        // Calling value() moves the walk on by one argument, so a branch may call it only once.
        // ParseNumber refuses the null that comes at the end of the line.
        if (!qmvtool::ParseNumber(value(), 0, UINT32_MAX, o.frame)) return "--frame takes a frame number";
        o.frameGiven = true;
    } else if (name == "--all") {
        o.all = true;
    } else if (name == "--frames") {
        // Without kOpen, forms such as `5:` are refused, so a range taken here has its `last` set.
        const std::optional<qmvtool::FrameRange> range = qmvtool::ParseFrameRange(value(), qmvtool::kStepped);
        if (!range) return "--frames takes A:B or A:B:S, frame numbers A <= B and a step S of 1 or more";
        o.frames = *range;
        o.framesGiven = true;
    } else if (name == "--compression") {
        const char* v = value();
        const std::string c = v ? v : "";
        if (c == "none")
            o.compression = TiffCompression::None;
        else if (c == "deflate")
            o.compression = TiffCompression::Deflate;
        else if (c == "lzw")
            o.compression = TiffCompression::Lzw;
        else
            return "--compression takes none, deflate or lzw";
        o.compressionGiven = true;
    } else if (name == "--display") {
        o.display = true;
    } else if (name == "--demosaic") {
        o.demosaic = true;
    } else if (name == "--bigtiff") {
        o.bigTiff = true;
    } else if (name == "--out") {
        // Only a missing value is refused. An empty one leaves `out` as if --out had not been
        // given: the current folder for separate files, a problem in Parse for a stack.
        const char* v = value();
        if (!v) return "--out takes a folder";
        o.out = v;
    } else if (name == "--min") {
        if (!qmvtool::ParseNumber(value(), 0, INT32_MAX, o.min)) return "--min takes a raw value of 0 or more";
    } else if (name == "--max") {
        if (!qmvtool::ParseNumber(value(), 0, INT32_MAX, o.max)) return "--max takes a raw value of 0 or more";
    } else if (name == "--colmap") {
        const char* v = value();
        const std::string m = v ? v : "";
        if (m == "grey")
            o.colMap = 0;
        else if (m == "energy")
            o.colMap = 1;
        else if (m == "duv")
            o.colMap = 2;
        else
            return "--colmap takes grey, energy or duv";
    } else if (name == "--jobs") {
        if (!qmvtool::ParseJobs(value(), o.jobs)) return qmvtool::kJobsProblem;
    } else {
        return std::nullopt;
    }
    return "";
}

// Parses the arguments; returns -1 to go on, else the exit status.
int Parse(int argc, char** argv, Options& o) {
    // -1 from the walk means that one operand was found, so o.movie is not null after the return
    // below. 0 is a final status too (--help), hence the test for >= 0.
    const int rc = qmvtool::WalkArguments(
        argc, argv, kExportUsage, o.movie,
        [&](const std::string& name, const std::function<const char*()>& value) { return TakeOption(name, value, o); });
    if (rc >= 0) return rc;
    auto problem = [](const char* text) { return qmvtool::Usage(kExportUsage, text); };
    // These checks wait until the whole line has been read, so the order of the options does not
    // matter: `--display --format tiff` passes just as `--format tiff --display` does.
    if (!o.kindGiven) return problem("--format is required");
    // Each flag counts as 0 or 1: `--all --frame 3` adds up to 2 and is refused, while the same
    // option given twice still counts once.
    if (int{o.all} + int{o.frameGiven} + int{o.framesGiven} > 1)
        return problem("--frame, --frames and --all exclude each other");
    if (!o.tiff && (o.compressionGiven || o.display || o.demosaic))
        return problem("--compression, --display and --demosaic go with --format tiff");
    if (!o.tiff && o.bigTiff) return problem("--bigtiff goes with --format tiff");
    if (o.display && o.demosaic) return problem("--display and --demosaic exclude each other");
    if (o.tiff && o.out.empty()) return problem("--format tiff needs --out FILE.tif");
    return -1;
}

// Tells of each frame done, in frame order: failures on stderr, and the
// count of frames done on a terminal.
class Report {
public:
    Report(const char* movie, const char* outDir, uint32_t total, bool progress)
        : movie_(movie), outDir_(outDir), total_(total), line_(progress) {}

    // Counts every frame it is told of, so unreadable ones move the count on too: with 10 frames
    // and one unreadable, the line ends at "10 of 10" while Written() gives 9. The tallies are
    // plain integers without a lock, so calls must not overlap.
    void Frame(uint32_t index, FrameOutcome outcome, const std::string& reason = {}) {
        ++done_;
        switch (outcome) {
            case FrameOutcome::Written:
                ++written_;
                break;
            case FrameOutcome::Unreadable:
                ++unreadable_;
                if (reason.empty())
                    line_.Message("can't read frame %u of '%s'", index, movie_);
                else
                    line_.Message("can't read frame %u of '%s': %s", index, movie_, reason.c_str());
                break;
            case FrameOutcome::NotWritten:
                line_.Message("can't write frame %u into '%s'", index, outDir_);
                return;  // the export ends here
        }
        line_.Count(done_, total_);
    }

    // Ends the line of the count.
    void End() { line_.End(); }

    uint32_t Written() const { return written_; }
    uint32_t Unreadable() const { return unreadable_; }

private:
    // Both texts are borrowed, not copied. ExportCommand passes pointers into argv and
    // Options::out, or a literal, which outlive the report; `out` must not change while a report
    // is in use.
    const char* movie_;
    const char* outDir_;
    uint32_t total_;
    qmvtool::ProgressLine line_;
    uint32_t done_ = 0, written_ = 0, unreadable_ = 0;
};

// The frames as one TIFF stack at o.out.
int ExportTiff(const SharedMovie& movie, const Options& o, uint32_t first, uint32_t last, uint32_t step,
               Report report) {
    StackExport request;
    request.Movie = movie;
    request.Path = o.out.c_str();
    request.First = first;
    request.Last = last;
    request.Step = step;
    request.Jobs = o.jobs;
    // Parse refuses --display together with --demosaic, so the order of these two tests decides
    // nothing.
    request.Pages = o.display ? TiffPages::Display : o.demosaic ? TiffPages::RawColour : TiffPages::Raw;
    request.Compression = o.compression;
    request.ImageMin = ViewerSettings.ImageMin;
    request.ImageMax = ViewerSettings.ImageMax;
    // Every size lies above a limit of 0, so --bigtiff takes effect even for a stack of one page.
    // Without the option the request keeps its own limit.
    if (o.bigTiff) request.BigTiffAbove = 0;
    // Refers to this function's own `report` parameter, which outlives `request`, so the tallies
    // and the open count line are the ones End() works on below.
    request.Done = [&report](uint32_t frame, FrameOutcome outcome, const std::string& reason) {
        report.Frame(frame, outcome, reason);
    };
    const StackResult result = ExportStack(request);
    // The prints below go past the ProgressLine, so the count's line has to be ended first or they
    // would run on behind it.
    report.End();
    switch (result.Outcome) {
        case StackOutcome::Written:
            std::printf("%u pages written to '%s'%s\n", result.Pages, o.out.c_str(),
                        result.BigTiff ? " (BigTIFF)" : "");
            return 0;
        case StackOutcome::NotCreated:
            std::fprintf(stderr, "qmvtool: can't create '%s'\n", o.out.c_str());
            break;
        case StackOutcome::Unreadable:
            // The frame itself was reported as it came.
            break;
        case StackOutcome::NotWritten:
            break;
        case StackOutcome::BadRange:
        case StackOutcome::Cancelled:
        case StackOutcome::NoWorkers:
            std::fprintf(stderr, "qmvtool: can't set up the export\n");
            break;
    }
    if (!result.Problem.empty()) std::fprintf(stderr, "qmvtool: %s\n", result.Problem.c_str());
    // Every outcome but Written ends up here, after its own message if it has one, and shares the
    // status 1.
    std::fprintf(stderr, "qmvtool: no file written: a stack is written whole or not at all\n");
    return 1;
}

}  // namespace

int ExportCommand(int argc, char** argv) {
    Options o;
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;
    // A path of 255 characters passes and one of 256 is refused, since the limit includes the
    // terminating zero.
    if (std::strlen(o.movie) >= kTextBytes) {
        std::fprintf(stderr, "qmvtool: the path '%s' is longer than 255 characters\n", o.movie);
        return 1;
    }

    // The settings of a first start: defaults, rescaled by the load.
    ViewerSettings.ColMap = o.colMap;
    const SharedMovie movie = qmvtool::OpenMovie(o.movie);
    if (!movie) return 1;
    // Read only after OpenMovie, because the load rescales the defaults. The two ends may come
    // from different places: with `--min 300` and a loaded maximum of 255, lo is 300 and hi is
    // 255, which the next test refuses.
    const long long lo = o.min >= 0 ? o.min : ViewerSettings.ImageMin.load();
    const long long hi = o.max >= 0 ? o.max : ViewerSettings.ImageMax.load();
    // Equal ends are refused as well, since they leave a window without width. The status is 2, as
    // for a bad option.
    if (hi <= lo) {
        std::fprintf(stderr, "qmvtool: --max (%lld) must be above --min (%lld)\n", hi, lo);
        return 2;
    }
    // Stored back because the batch and stack requests copy the window from here. Typed values
    // survive the cast, as TakeOption holds them to INT32_MAX.
    ViewerSettings.ImageMin = static_cast<int32_t>(lo);
    ViewerSettings.ImageMax = static_cast<int32_t>(hi);
    // At least 1, since OpenMovie returns null for a movie without frames; so `frames - 1` below
    // cannot wrap around.
    const uint32_t frames = movie->FrameCount();
    // The range: one frame, the whole movie (also a stack without a range)
    // or A:B:S.
    const bool whole = o.all || (o.tiff && !o.frameGiven && !o.framesGiven);
    // `--frames` is used as parsed. The whole movie is the default range, from 0 with no last
    // frame. Otherwise it is a single frame N to N, so `--format bmp` alone gives 0 to 0.
    qmvtool::FrameRange range = o.frames;
    if (whole)
        range = qmvtool::FrameRange{};
    else if (!o.framesGiven)
        range = qmvtool::FrameRange{static_cast<uint32_t>(o.frame), static_cast<uint32_t>(o.frame), 1};
    // The ends are checked as typed, without regard to the step: in a movie of 100 frames
    // `0:100:30` is refused for frame 100, though the steps would stop at 90.
    if (const std::optional<uint32_t> missing = qmvtool::MissingFrame(range, frames)) {
        std::fprintf(stderr, "qmvtool: '%s' has frames 0 to %u; there is no frame %u\n", o.movie, frames - 1, *missing);
        return 1;
    }
    const uint32_t first = range.first;
    const uint32_t last = qmvtool::LastFrame(range, frames);
    const uint32_t step = range.step;
    // One limit serves both the folder and the stack's file, and it is tested before the folder is
    // copied into the settings and before anything is written.
    if (o.out.size() >= kTextBytes) {
        std::fprintf(stderr, "qmvtool: the %s '%s' is longer than 255 characters\n", o.tiff ? "file" : "folder",
                     o.out.c_str());
        return 1;
    }
    // Needs the loaded header, so it cannot stand with the other option checks in Parse.
    if (o.demosaic && !ShowsColourImage(movie->MovieHeader.Colour)) {
        std::fprintf(stderr, "qmvtool: --demosaic needs a movie of colour-mosaic frames; '%s' is monochrome\n",
                     o.movie);
        return 1;
    }
    // The total for the count allows for the step: 10:20:5 visits 10, 15 and 20, not eleven
    // frames.
    const uint32_t total = FramesInRun(first, last, step);
    // A run rather than the one frame of --frame: counted on a terminal.
    const bool run = whole || o.framesGiven;
    // The count rewrites its line with carriage returns, which would only clutter a file or pipe.
    const bool progress = run && isatty(STDERR_FILENO);
    // The batch takes its folder from this setting; a stack carries its path in its own request.
    if (!o.tiff) CopyText(ViewerSettings.OutputDir, o.out.c_str());

    // Declared before the viewer that refers to it, so that it is destroyed after it.
    HeadlessHost host;
    MovieViewer viewer(host);
    // A frame read here takes as many decoding threads as there are jobs,
    // also the frame the set-up reads.
    viewer.FixedDecoderThreads = static_cast<int>(o.jobs);
    // Sets up the palette and the display images' descriptions too. A movie
    // of several frames would start playing: nothing plays here.
    viewer.SetupMovie(movie);
    // A stack ends here: ExportTiff prints its own closing line and picks the status, and the rest
    // deals with separate files only.
    if (o.tiff) return ExportTiff(movie, o, first, last, step, Report(o.movie, o.out.c_str(), total, progress));
    Report report(o.movie, o.out.empty() ? "." : o.out.c_str(), total, progress);

    // `done` says that the batch ran, `stopped` that the export was cut short. They are kept apart
    // because a batch that ran and stopped must not be started again frame by frame, while one
    // that never ran must be.
    bool stopped = false;
    bool done = false;
    // One job or one frame leaves nothing to share out, so those go straight to the loop in turn.
    if (o.jobs > 1 && first < last) {
        BatchExport batch;
        batch.Movie = movie;
        batch.Kind = o.kind;
        batch.First = first;
        batch.Last = last;
        batch.Step = step;
        batch.Jobs = o.jobs;
        batch.OutputDir = ViewerSettings.OutputDir;
        batch.ImageMin = ViewerSettings.ImageMin;
        batch.ImageMax = ViewerSettings.ImageMax;
        batch.Done = [&report](uint32_t frame, FrameOutcome outcome, const std::string& reason) {
            report.Frame(frame, outcome, reason);
        };
        const BatchResult result = ExportFrames(batch);
        done = result.Ran;
        stopped = result.Stopped;
    }
    // One frame after the other, as the viewer shows and writes them; also
    // when no worker could be set up.
    if (!done)
        stopped = !ExportFramesInTurn(viewer, o.kind, first, last, step,
                                      [&report](uint32_t frame, FrameOutcome outcome, const std::string& reason) {
                                          report.Frame(frame, outcome, reason);
                                      });
    report.End();
    // An export cut short gives no closing count, and its status does not depend on the unreadable
    // frames.
    if (stopped) return 1;
    if (run) std::printf("%u files written\n", report.Written());
    // Unreadable frames do not end the run but still show in the status: 9 of 10 frames written
    // prints "9 files written" and returns 1.
    return report.Unreadable() > 0 ? 1 : 0;
}
