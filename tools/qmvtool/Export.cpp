// qmvtool export: frames of a movie as BMP, PNG or raw files, read, mapped
// and written exactly as the viewer does it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/Settings.h"
#include "movie/MovieLoader.h"
#include "output/BatchExport.h"
#include "output/FrameExport.h"
#include "playback/MovieViewer.h"
#include "qmvtool/Cli.h"
#include "qmvtool/HeadlessHost.h"
#include "shell/Startup.h"

namespace {

constexpr const char* kExportUsage =
    "usage: qmvtool export MOVIE --format bmp|png|bin [--frame N | --all] [--out DIR]\n"
    "                      [--min V] [--max V] [--colmap grey|energy|duv] [--jobs N]\n"
    "\n"
    "Writes frames of MOVIE as the viewer's export commands do, named\n"
    "SHOT_FRAME.ext (zSHOT_FRAME.ext for a negative shot):\n"
    "  bmp  the display image: the intensity window and colour map applied\n"
    "       (24-bit colour for colour-mosaic movies)\n"
    "  png  the raw samples as a grey PNG of 8 or 16 bits, unscaled\n"
    "  bin  the raw frame bytes without a header\n"
    "\n"
    "Options:\n"
    "  --frame N    the frame to write, counted from 0 (default 0)\n"
    "  --all        every frame of the movie\n"
    "  --out DIR    the folder to write into (default: the current folder)\n"
    "  --min V      raw value shown as black (default: the viewer's first start)\n"
    "  --max V      raw value shown as white (default: the viewer's first start)\n"
    "  --colmap M   colour map of monochrome movies: grey (default), energy, duv\n"
    "  --jobs N     frames read and decoded side by side, 1 to 256 (default: the\n"
    "               number of cores); the files are written in frame order\n"
    "\n"
    "Frames that cannot be read are reported on stderr and the exit status is 1\n"
    "after the others were written. A file that cannot be written stops the\n"
    "export with status 1. With --all, the frames done are counted on stderr\n"
    "when it is a terminal.\n";

constexpr long long kMostJobs = 256;

struct Options {
    const char* movie = nullptr;
    ExportKind kind = ExportKind::Bmp;
    bool kindGiven = false;
    long long frame = 0;
    bool frameGiven = false;
    bool all = false;
    std::string out;
    long long min = -1, max = -1;
    int colMap = 0;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

// Parses the arguments; returns -1 to go on, else the exit status.
int Parse(int argc, char** argv, Options& o) {
    auto problem = [](const std::string& text) { return qmvtool::Usage(kExportUsage, text.c_str()); };
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (qmvtool::IsHelp(argv[i])) {
            std::fputs(kExportUsage, stdout);
            return 0;
        } else if (arg == "--format") {
            const char* v = value();
            const std::string f = v ? v : "";
            if (f == "bmp")
                o.kind = ExportKind::Bmp;
            else if (f == "png")
                o.kind = ExportKind::Png;
            else if (f == "bin")
                o.kind = ExportKind::Bin;
            else
                return problem("--format takes bmp, png or bin");
            o.kindGiven = true;
        } else if (arg == "--frame") {
            if (!qmvtool::ParseNumber(value(), 0, UINT32_MAX, o.frame)) return problem("--frame takes a frame number");
            o.frameGiven = true;
        } else if (arg == "--all") {
            o.all = true;
        } else if (arg == "--out") {
            const char* v = value();
            if (!v) return problem("--out takes a folder");
            o.out = v;
        } else if (arg == "--min") {
            if (!qmvtool::ParseNumber(value(), 0, INT32_MAX, o.min))
                return problem("--min takes a raw value of 0 or more");
        } else if (arg == "--max") {
            if (!qmvtool::ParseNumber(value(), 0, INT32_MAX, o.max))
                return problem("--max takes a raw value of 0 or more");
        } else if (arg == "--colmap") {
            const char* v = value();
            const std::string m = v ? v : "";
            if (m == "grey")
                o.colMap = 0;
            else if (m == "energy")
                o.colMap = 1;
            else if (m == "duv")
                o.colMap = 2;
            else
                return problem("--colmap takes grey, energy or duv");
        } else if (arg == "--jobs") {
            long long jobs = 0;
            if (!qmvtool::ParseNumber(value(), 1, kMostJobs, jobs))
                return problem("--jobs takes a number from 1 to 256");
            o.jobs = static_cast<unsigned>(jobs);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return problem("unknown option '" + arg + "'");
        } else if (o.movie) {
            return problem("too many arguments");
        } else {
            o.movie = argv[i];
        }
    }
    if (!o.movie) return problem("missing argument");
    if (!o.kindGiven) return problem("--format is required");
    if (o.all && o.frameGiven) return problem("--frame and --all exclude each other");
    return -1;
}

// Tells of each frame done, in frame order: failures on stderr, and the
// count of frames done on a terminal.
class Report {
public:
    Report(const char* movie, const char* outDir, uint32_t total, bool progress)
        : movie_(movie), outDir_(outDir), total_(total), line_(progress) {}

    void Frame(uint32_t index, FrameOutcome outcome) {
        ++done_;
        switch (outcome) {
            case FrameOutcome::Written:
                ++written_;
                break;
            case FrameOutcome::Unreadable:
                ++unreadable_;
                line_.Message("can't read frame %u of '%s'", index, movie_);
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
    const char* movie_;
    const char* outDir_;
    uint32_t total_;
    qmvtool::ProgressLine line_;
    uint32_t done_ = 0, written_ = 0, unreadable_ = 0;
};

}  // namespace

int ExportCommand(int argc, char** argv) {
    Options o;
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;
    if (std::strlen(o.movie) >= kTextBytes) {
        std::fprintf(stderr, "qmvtool: the path '%s' is longer than 255 characters\n", o.movie);
        return 1;
    }

    // The settings of a first start: defaults, rescaled by the load.
    ViewerSettings.ColMap = o.colMap;
    if (!OpenChosenMovie(o.movie, ViewerSettings)) return 1;
    const long long lo = o.min >= 0 ? o.min : ViewerSettings.ImageMin.load();
    const long long hi = o.max >= 0 ? o.max : ViewerSettings.ImageMax.load();
    if (hi <= lo) {
        std::fprintf(stderr, "qmvtool: --max (%lld) must be above --min (%lld)\n", hi, lo);
        return 2;
    }
    ViewerSettings.ImageMin = static_cast<int32_t>(lo);
    ViewerSettings.ImageMax = static_cast<int32_t>(hi);
    const uint32_t frames = MovieHeader.NumFrames;
    if (!o.all && o.frame >= frames) {
        std::fprintf(stderr, "qmvtool: '%s' has frames 0 to %u; there is no frame %lld\n", o.movie, frames - 1,
                     o.frame);
        return 1;
    }
    if (o.out.size() >= kTextBytes) {
        std::fprintf(stderr, "qmvtool: the folder '%s' is longer than 255 characters\n", o.out.c_str());
        return 1;
    }
    CopyText(ViewerSettings.OutputDir, o.out.c_str());

    HeadlessHost host;
    MovieViewer viewer(host);
    // A frame read here takes as many decoding threads as there are jobs.
    viewer.DecoderThreads = static_cast<int>(o.jobs);
    viewer.SetupMovie();  // a movie of several frames would start playing: nothing plays here
    const uint32_t first = o.all ? 0 : static_cast<uint32_t>(o.frame);
    const uint32_t last = o.all ? frames - 1 : first;
    Report report(o.movie, o.out.empty() ? "." : o.out.c_str(), last - first + 1, o.all && isatty(STDERR_FILENO));

    bool stopped = false;
    bool done = false;
    if (o.jobs > 1 && first < last) {
        BatchExport batch;
        batch.Kind = o.kind;
        batch.First = first;
        batch.Last = last;
        batch.Jobs = o.jobs;
        batch.OutputDir = ViewerSettings.OutputDir;
        batch.ImageMin = ViewerSettings.ImageMin;
        batch.ImageMax = ViewerSettings.ImageMax;
        batch.Done = [&report](uint32_t frame, FrameOutcome outcome) { report.Frame(frame, outcome); };
        const BatchResult result = ExportFrames(batch);
        done = result.Ran;
        stopped = result.Stopped;
    }
    // One frame after the other, as the viewer shows and writes them; also
    // when no worker could be set up.
    for (uint32_t i = first; !done && !stopped && i <= last; ++i) {
        FrameOutcome outcome = FrameOutcome::Written;
        if (!viewer.ShowFrame(static_cast<int>(i)))
            outcome = FrameOutcome::Unreadable;
        else if (!ExportFrame(viewer, o.kind))
            outcome = FrameOutcome::NotWritten;
        report.Frame(i, outcome);
        stopped = outcome == FrameOutcome::NotWritten;
    }
    report.End();
    if (stopped) return 1;
    if (o.all) std::printf("%u files written\n", report.Written());
    return report.Unreadable() > 0 ? 1 : 0;
}
