// qmvtool export: frames of a movie as BMP, PNG or raw files, read, mapped
// and written exactly as the viewer does it.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "movie/MovieLoader.h"
#include "output/FrameExport.h"
#include "playback/MovieViewer.h"
#include "qmvtool/Cli.h"
#include "qmvtool/HeadlessHost.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

namespace {

constexpr const char* kExportUsage =
    "usage: qmvtool export MOVIE --format bmp|png|bin [--frame N | --all] [--out DIR]\n"
    "                      [--min V] [--max V] [--colmap grey|energy|duv]\n"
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
    "\n"
    "Frames that cannot be read are reported on stderr and the exit status is 1\n"
    "after the others were written.\n";

bool ParseNumber(const char* text, long long low, long long high, long long& value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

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
            if (!ParseNumber(value(), 0, UINT32_MAX, o.frame)) return problem("--frame takes a frame number");
            o.frameGiven = true;
        } else if (arg == "--all") {
            o.all = true;
        } else if (arg == "--out") {
            const char* v = value();
            if (!v) return problem("--out takes a folder");
            o.out = v;
        } else if (arg == "--min") {
            if (!ParseNumber(value(), 0, INT32_MAX, o.min)) return problem("--min takes a raw value of 0 or more");
        } else if (arg == "--max") {
            if (!ParseNumber(value(), 0, INT32_MAX, o.max)) return problem("--max takes a raw value of 0 or more");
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
    viewer.SetupMovie();  // a movie of several frames would start playing: nothing plays here
    const bool progress = o.all && isatty(STDERR_FILENO);
    const uint32_t first = o.all ? 0 : static_cast<uint32_t>(o.frame);
    const uint32_t last = o.all ? frames - 1 : first;
    int status = 0;
    uint32_t written = 0;
    for (uint32_t i = first; i <= last; ++i) {
        if (progress) std::fprintf(stderr, "\rframe %u of %u", i + 1, frames);
        if (!viewer.ShowFrame(static_cast<int>(i))) {
            std::fprintf(stderr, "%sqmvtool: can't read frame %u of '%s'\n", progress ? "\n" : "", i, o.movie);
            status = 1;
            continue;
        }
        if (!ExportFrame(viewer, o.kind)) {
            std::fprintf(stderr, "%sqmvtool: can't write frame %u into '%s'\n", progress ? "\n" : "", i,
                         o.out.empty() ? "." : o.out.c_str());
            return 1;
        }
        ++written;
    }
    if (progress) std::fputc('\n', stderr);
    if (o.all) std::printf("%u files written\n", written);
    return status;
}
