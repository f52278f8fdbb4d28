// qmvtool trace, qmvtool profile and qmvtool kymograph: a region's
// statistics through the frames of a movie, the raw values along a line of
// one frame, and that line through a range of frames, with the numbers the
// viewer's windows show.
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisText.h"
#include "analysis/Kymograph.h"
#include "analysis/MovieProfile.h"
#include "analysis/Trace.h"
#include "movie/MovieLoader.h"
#include "output/FloatTiff.h"
#include "output/OutputFile.h"
#include "qmvtool/Cli.h"
#include "base/Settings.h"
#include "base/WorkerPool.h"
#include "shell/Startup.h"

namespace {

// Runs three analyses of one movie from the command line and writes their numbers as CSV or, for a
// kymograph, as a float TIFF. Each command parses its options into a struct, loads the movie,
// checks the request against the frame size and frame count, and only then creates the output, so
// a refused request leaves no file behind. CsvOut carries the text for all three and remembers the
// first failed write until Finish. The parsers return -1 to go on and an exit status otherwise;
// the commands return 2 for a request they refuse as unusable and 1 when reading or writing fails.
constexpr const char* kTraceUsage =
    "usage: qmvtool trace MOVIE --region X,Y,W,H [--frames A:B] [--jobs N] [--out FILE]\n"
    "\n"
    "Writes the time trace of a rectangle of MOVIE as CSV: for every frame,\n"
    "the number of pixels of the rectangle and the mean, standard deviation,\n"
    "minimum and maximum of their raw values (colour movies: of the samples\n"
    "of the mosaic), one line per frame after the header line\n"
    "  frame,time_s,pixels,mean,std,min,max,error\n"
    "with '.' as the decimal point and every number exact or as many digits\n"
    "as read back to the same double. Only the rectangle is read: the rows\n"
    "of raw frames, the area of JPEG-2000 frames.\n"
    "\n"
    "Options:\n"
    "  --region X,Y,W,H  the rectangle in image pixels: its top-left pixel X,Y\n"
    "                    (from 0, as the viewer's read-out) and its width and\n"
    "                    height; cut to the frame\n"
    "  --frames A:B      the frames A to B, both included, counted from 0; A: is\n"
    "                    from A to the end, :B from 0 to B (default: all)\n"
    "  --jobs N          frames read side by side, 1 to 256 (default: the\n"
    "                    number of cores)\n"
    "  --out FILE        write the CSV to FILE instead of standard output; a\n"
    "                    file that cannot be written completely is removed\n"
    "\n"
    "The error field is empty for a frame read. A frame that cannot be read\n"
    "has its number and time, empty statistics and the reason in the error\n"
    "field (the viewer's words for that frame); each is reported on stderr\n"
    "too and the exit status is 1 after the others were written. The frames\n"
    "done are counted on stderr when it is a terminal.\n";

constexpr const char* kProfileUsage =
    "usage: qmvtool profile MOVIE --line X0,Y0,X1,Y1 [--frame K] [--out FILE]\n"
    "\n"
    "Writes the raw values along a straight line of one frame of MOVIE as\n"
    "CSV: one sample per pixel step from X0,Y0 to X1,Y1, each the value of\n"
    "the nearest pixel, one line per sample after the header line\n"
    "  position,x,y,value\n"
    "where position is the distance from X0,Y0 in pixels. Points outside\n"
    "the frame are left out.\n"
    "\n"
    "Options:\n"
    "  --line X0,Y0,X1,Y1  the line's ends in image pixels (from 0, as the\n"
    "                      viewer's read-out)\n"
    "  --frame K           the frame, counted from 0 (default 0)\n"
    "  --out FILE          write the CSV to FILE instead of standard output; a\n"
    "                      file that cannot be written completely is removed\n"
    "\n"
    "A frame that cannot be read is reported on stderr with exit status 1.\n";

// Four whole numbers separated by commas.
bool ParseFour(const char* text, long long low, long long high, long long (&out)[4]) {
    // value() may hand on a null pointer, which has to be caught before the string is built from
    // it.
    if (!text) return false;
    const std::string s = text;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last piece takes all the rest, so a fifth number ends up in the text given to
        // ParseNumber instead of being dropped unseen. "10,20,64,48" is cut at 2, 5 and 8, and its
        // last piece runs from 9 to 11.
        const size_t comma = i < 3 ? s.find(',', start) : s.size();
        if (comma == std::string::npos) return false;
        // The numbers go straight into `out`, so after a failure it may hold some new values;
        // callers must not use it then.
        if (!qmvtool::ParseNumber(s.substr(start, comma - start).c_str(), low, high, out[i])) return false;
        start = comma + 1;
    }
    return true;
}

// Standard output as an Output.
class StandardOutput : public Output {
public:
    // The item size is 1, so the result counts bytes and a short write gives false.
    bool Write(const void* data, size_t count) override { return std::fwrite(data, 1, count, stdout) == count; }
};

// Where the CSV goes: standard output, or a file that is removed again when
// it could not be written completely. Text is collected and handed over in
// pieces.
class CsvOut {
public:
    // False (with a message) when the file cannot be created.
    bool Open(const std::string& path) {
        // An empty path stands for standard output throughout the class. TakeFileName refuses an
        // empty name, so the path is empty only when --out was not given.
        if (path.empty()) return true;
        path_ = path;
        // The longest path taken has kTextBytes - 1 characters, which the message states as a
        // plain number.
        if (path.size() >= kTextBytes) {
            std::fprintf(stderr, "qmvtool: the path '%s' is longer than 255 characters\n", path.c_str());
            return false;
        }
        if (!file_.Create(path.c_str())) {
            std::fprintf(stderr, "qmvtool: can't create '%s'\n", path.c_str());
            return false;
        }
        return true;
    }

    // Callers append to this string or assign to it. Assigning replaces what has not been flushed
    // yet, so it belongs before the first line is added.
    std::string& Text() { return text_; }

    // Hands over what was collected once there is enough of it.
    void Flush(bool all = false) {
        // Below 65536 bytes the text just stays, unless `all` is set. After a failed write it is
        // thrown away instead, so a long trace that goes on running does not pile it up.
        if (!ok_ || (!all && text_.size() < 64 * 1024)) {
            if (!ok_) text_.clear();
            return;
        }
        // The text is cleared whether or not the write succeeded; a failed piece is not tried
        // again.
        ok_ = Sink().Write(text_.data(), text_.size());
        text_.clear();
    }

    // Writes the rest and closes; false (with a message) when anything
    // could not be written, and the file is gone.
    bool Finish() {
        Flush(true);
        if (path_.empty()) {
            // The flush comes before `ok_` in the condition so that it runs even after a failed
            // write.
            ok_ = std::fflush(stdout) == 0 && ok_;
            if (!ok_) std::fprintf(stderr, "qmvtool: can't write to standard output\n");
            return ok_;
        }
        // Close counts as part of the writing: the file is kept only if every piece and the
        // closing succeeded. Otherwise Discard drops it and the caller gets false.
        if (ok_ && file_.Close()) return true;
        file_.Discard();
        std::fprintf(stderr, "qmvtool: can't write '%s'\n", path_.c_str());
        return false;
    }

private:
    // The cast gives both branches the common type Output&, which the conditional needs since the
    // two objects are of different classes.
    Output& Sink() { return path_.empty() ? static_cast<Output&>(stdout_) : file_; }

    std::string path_;
    OutputFile file_;
    StandardOutput stdout_;
    std::string text_;
    // Once false it stays false; Flush and Finish both go by it.
    bool ok_ = true;
};

// Loads the movie as the viewer opens it; null (after the loader's
// message) when it cannot.
SharedMovie LoadForAnalysis(const char* movie) {
    // Checked here, before the movie is opened, with the same limit as CsvOut::Open applies to the
    // output path.
    if (std::strlen(movie) >= kTextBytes) {
        std::fprintf(stderr, "qmvtool: the path '%s' is longer than 255 characters\n", movie);
        return nullptr;
    }
    return qmvtool::OpenMovie(movie);
}

// The value of --out; "" when taken, else the problem.
std::string TakeFileName(const char* value, std::string& out) {
    // Refusing the empty name lets the rest of the code read an empty `out` as "--out not given".
    if (!value || !*value) return "--out takes a file name";
    out = value;
    return "";
}

constexpr const char* kKymographUsage =
    "usage: qmvtool kymograph MOVIE --line X0,Y0,X1,Y1 [--width W] [--frames A:B[:S]]\n"
    "                        [--jobs N] --out FILE.tif|FILE.csv\n"
    "\n"
    "Writes the kymograph of a line of MOVIE: the line's profile (as 'qmvtool\n"
    "profile' samples it) in each frame chosen, one row per frame, the first\n"
    "frame's row on top. With a width W each value is the mean of W samples\n"
    "across the line, (W - 1) / 2 pixels on either side; points outside the\n"
    "frame are left out of the mean. Only the rows the line crosses are read.\n"
    "\n"
    "Options:\n"
    "  --line X0,Y0,X1,Y1  the line's ends in image pixels (from 0); the part\n"
    "                      inside the frame is sampled\n"
    "  --width W           an odd number of pixels from 1 to 51 (default: 1)\n"
    "  --frames A:B[:S]    frames A to B, both included, every S-th (default:\n"
    "                      all, every one)\n"
    "  --jobs N            frames read side by side, 1 to 256 (default: the\n"
    "                      number of cores)\n"
    "  --out FILE          FILE.tif: a single-page TIFF of 32-bit floats whose\n"
    "                      description names the line, the width and the\n"
    "                      frames; FILE.csv: the lines\n"
    "                        frame,time_s,position,value\n"
    "                      one per value, row by row\n"
    "\n"
    "A line wholly outside the frame or a width that is even or out of range\n"
    "is refused with exit status 2 and nothing written. A frame that cannot be\n"
    "read is left out and reported on stderr, then \"N frames could not be\n"
    "read\"; the file is written and the exit status is 1. The frames done are\n"
    "counted on stderr when it is a terminal.\n";

// What ParseTrace collects. The region stays in long long, the type ParseNumber fills, and is
// narrowed in TraceCommand; that loses nothing because ParseFour has held each number to the
// int32_t range.
struct TraceOptions {
    const char* movie = nullptr;
    long long region[4] = {};
    bool regionGiven = false;
    qmvtool::FrameRange frames;  // all of them unless given
    unsigned jobs = DefaultWorkerCount();
    std::string out;
};

// Fills `o` and returns -1 when the command may go on, else the exit status to leave with. The
// callback answers for one option at a time: "" when it was taken, a text for a bad value, nullopt
// for a name it does not know.
int ParseTrace(int argc, char** argv, TraceOptions& o) {
    const int rc = qmvtool::WalkArguments(
        argc, argv, kTraceUsage, o.movie,
        [&](const std::string& name, const std::function<const char*()>& value) -> std::optional<std::string> {
            if (name == "--region") {
                // ParseFour has to run first, as the two size tests read what it stored. X and Y
                // may be negative, since the rectangle is cut to the frame later; a width or
                // height below 1 can never cover a pixel.
                if (!ParseFour(value(), INT32_MIN, INT32_MAX, o.region) || o.region[2] < 1 || o.region[3] < 1)
                    return "--region takes X,Y,W,H: four whole numbers, W and H at least 1";
                o.regionGiven = true;
            } else if (name == "--frames") {
                // kOpen is the form with open ends, while the kymograph passes kStepped for a
                // range with a step.
                const std::optional<qmvtool::FrameRange> range = qmvtool::ParseFrameRange(value(), qmvtool::kOpen);
                if (!range) return "--frames takes A:B, A:, or :B with frame numbers A <= B";
                o.frames = *range;
            } else if (name == "--jobs") {
                if (!qmvtool::ParseJobs(value(), o.jobs)) return qmvtool::kJobsProblem;
            } else if (name == "--out") {
                return TakeFileName(value(), o.out);
            } else {
                return std::nullopt;
            }
            return "";
        });
    if (rc >= 0) return rc;
    // Can only be asked after the walk, when all the options have been seen.
    if (!o.regionGiven) return qmvtool::Usage(kTraceUsage, "--region is required");
    return -1;
}

// What ParseProfile collects. The frame number stays in long long until it has been compared with
// the movie's frame count.
struct ProfileOptions {
    const char* movie = nullptr;
    long long line[4] = {};
    bool lineGiven = false;
    long long frame = 0;
    std::string out;
};

// Works as ParseTrace does, with --line as the required option. Whether the line and the frame fit
// the movie is left to ProfileCommand, because no movie is open yet.
int ParseProfile(int argc, char** argv, ProfileOptions& o) {
    const int rc = qmvtool::WalkArguments(
        argc, argv, kProfileUsage, o.movie,
        [&](const std::string& name, const std::function<const char*()>& value) -> std::optional<std::string> {
            if (name == "--line") {
                if (!ParseFour(value(), INT32_MIN, INT32_MAX, o.line))
                    return "--line takes X0,Y0,X1,Y1: four whole numbers";
                o.lineGiven = true;
            } else if (name == "--frame") {
                // The upper bound makes the later cast to uint32_t exact.
                if (!qmvtool::ParseNumber(value(), 0, UINT32_MAX, o.frame)) return "--frame takes a frame number";
            } else if (name == "--out") {
                return TakeFileName(value(), o.out);
            } else {
                return std::nullopt;
            }
            return "";
        });
    if (rc >= 0) return rc;
    if (!o.lineGiven) return qmvtool::Usage(kProfileUsage, "--line is required");
    return -1;
}

// What ParseKymograph collects. An empty `out` is an error here, unlike in the other two structs,
// where it selects standard output.
struct KymographOptions {
    const char* movie = nullptr;
    long long line[4] = {};
    bool lineGiven = false;
    long long width = 1;
    qmvtool::FrameRange frames;  // all of them unless given
    unsigned jobs = DefaultWorkerCount();
    std::string out;
};

// The length is tested first, because the subtraction would wrap for a text shorter than `end`.
// For "a.tif" and ".tif" the comparison starts at 1. Case matters, so "a.TIF" does not match.
bool EndsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Works as ParseTrace does but also requires --out, and ties the output format to the ending of
// its name.
int ParseKymograph(int argc, char** argv, KymographOptions& o) {
    const int rc = qmvtool::WalkArguments(
        argc, argv, kKymographUsage, o.movie,
        [&](const std::string& name, const std::function<const char*()>& value) -> std::optional<std::string> {
            if (name == "--line") {
                if (!ParseFour(value(), INT32_MIN, INT32_MAX, o.line))
                    return "--line takes X0,Y0,X1,Y1: four whole numbers";
                o.lineGiven = true;
            } else if (name == "--width") {
                // Takes any number that fits int32_t. KymographCommand tests for odd and in range,
                // so that its message can be made from the width that was asked for.
                if (!qmvtool::ParseNumber(value(), INT32_MIN, INT32_MAX, o.width))
                    return "--width takes an odd number of pixels from 1 to 51";
            } else if (name == "--frames") {
                const std::optional<qmvtool::FrameRange> range = qmvtool::ParseFrameRange(value(), qmvtool::kStepped);
                if (!range) return "--frames takes A:B or A:B:S, frame numbers A <= B and a step S of 1 or more";
                o.frames = *range;
            } else if (name == "--jobs") {
                if (!qmvtool::ParseJobs(value(), o.jobs)) return qmvtool::kJobsProblem;
            } else if (name == "--out") {
                return TakeFileName(value(), o.out);
            } else {
                return std::nullopt;
            }
            return "";
        });
    if (rc >= 0) return rc;
    if (!o.lineGiven) return qmvtool::Usage(kKymographUsage, "--line is required");
    if (o.out.empty()) return qmvtool::Usage(kKymographUsage, "--out is required");
    // KymographCommand relies on this: whatever does not end in .csv it writes as TIFF.
    if (!EndsWith(o.out, ".tif") && !EndsWith(o.out, ".csv"))
        return qmvtool::Usage(kKymographUsage, "--out takes a file name ending in .tif or .csv");
    return -1;
}

// The message for a frame number past the end of the movie.
int NoSuchFrame(const char* movie, uint32_t frames, long long frame) {
    std::fprintf(stderr, "qmvtool: '%s' has frames 0 to %u; there is no frame %lld\n", movie, frames - 1, frame);
    return 1;
}

}  // namespace

int TraceCommand(int argc, char** argv) {
    TraceOptions o;
    if (int rc = ParseTrace(argc, argv, o); rc >= 0) return rc;
    const SharedMovie movie = LoadForAnalysis(o.movie);
    if (!movie) return 1;
    const uint32_t frames = movie->FrameCount();
    // Comes before CsvOut::Open, so a range past the end creates no file.
    if (const std::optional<uint32_t> missing = qmvtool::MissingFrame(o.frames, frames))
        return NoSuchFrame(o.movie, frames, *missing);

    TraceRequest request;
    request.region = {static_cast<int32_t>(o.region[0]), static_cast<int32_t>(o.region[1]),
                      static_cast<int32_t>(o.region[2]), static_cast<int32_t>(o.region[3])};
    request.first = o.frames.first;
    request.last = qmvtool::LastFrame(o.frames, frames);
    request.jobs = o.jobs;
    const QmvHeader& header = movie->MovieHeader;
    // The clipped rectangle serves only this test; the request keeps the region as it was asked
    // for, and so does the message.
    if (ClipRegion(request.region, header.Width, header.Height).Empty()) {
        std::fprintf(stderr, "qmvtool: %s\n", RegionOutsideText(request.region, header.Width, header.Height).c_str());
        return 2;
    }
    CsvOut out;
    if (!out.Open(o.out)) return 1;
    // The header is only collected here and goes out with the first piece, or in Finish for a
    // short trace.
    out.Text() = TraceCsvHeader();

    qmvtool::ProgressLine line(isatty(STDERR_FILENO) != 0);
    TraceSink sink;
    // Both sinks add to the same text, so the lines stand in the order RunTrace calls them. CsvOut
    // has no lock, so these calls must not overlap, however many jobs read frames.
    sink.point = [&](const TracePoint& p) {
        AppendTraceCsvLine(out.Text(), p);
        out.Flush();
    };
    // An unreadable frame still gets its line in the CSV, besides the message on stderr, so the
    // rows keep in step with the frames.
    sink.failure = [&](const TraceFailure& f) {
        AppendTraceCsvLine(out.Text(), f);
        out.Flush();
        line.Message("can't read frame %u of '%s': %s", f.frame, o.movie, f.reason.c_str());
    };
    sink.progress = [&](uint32_t done, uint32_t total) { line.Count(done, total); };
    // Nothing here cancels this token, so the run is not cut short through it.
    const CancelToken never;
    const TraceOutcome outcome = RunTrace(*movie, request, never, sink);
    line.End();
    if (!outcome.ran) {
        std::fprintf(stderr, "qmvtool: %s\n", TraceProblemText(outcome).c_str());
        out.Finish();
        return 1;
    }
    // A failed write gives status 1 whatever the trace itself found.
    if (!out.Finish()) return 1;
    // Unreadable frames change only the exit status; the CSV is complete and kept by now.
    return outcome.unreadable > 0 ? 1 : 0;
}

int ProfileCommand(int argc, char** argv) {
    ProfileOptions o;
    if (int rc = ParseProfile(argc, argv, o); rc >= 0) return rc;
    const SharedMovie movie = LoadForAnalysis(o.movie);
    if (!movie) return 1;
    const QmvHeader& header = movie->MovieHeader;
    // Tested while the number is still long long; the cast below then cannot change it.
    if (o.frame >= movie->FrameCount()) return NoSuchFrame(o.movie, movie->FrameCount(), o.frame);
    const uint32_t frame = static_cast<uint32_t>(o.frame);
    const PixelLine lineAsked{static_cast<int32_t>(o.line[0]), static_cast<int32_t>(o.line[1]),
                              static_cast<int32_t>(o.line[2]), static_cast<int32_t>(o.line[3])};
    std::vector<ProfileSample> samples;
    // Lists the samples of the line that lie inside the frame. An empty list therefore means the
    // line misses the frame altogether, while a line partly outside is simply shorter.
    LinePoints(lineAsked, header.Width, header.Height, samples);
    if (samples.empty()) {
        std::fprintf(stderr, "qmvtool: %s\n", LineOutsideText(lineAsked, header.Width, header.Height).c_str());
        return 2;
    }
    // Reads the frame for the points listed above, and ProfileCsv later prints the same vector.
    // The output is opened only after this has succeeded, so an unreadable frame does not touch an
    // existing file.
    const FrameFault fault = ProfileMovieFrame(*movie, frame, lineAsked, samples);
    if (fault) {
        std::fprintf(stderr, "qmvtool: can't read frame %u of '%s': %s\n", frame, o.movie, fault.Reason().c_str());
        return 1;
    }
    CsvOut out;
    if (!out.Open(o.out)) return 1;
    out.Text() = ProfileCsv(samples);
    return out.Finish() ? 0 : 1;
}

int KymographCommand(int argc, char** argv) {
    KymographOptions o;
    if (int rc = ParseKymograph(argc, argv, o); rc >= 0) return rc;
    const SharedMovie movie = LoadForAnalysis(o.movie);
    if (!movie) return 1;
    const QmvHeader& header = movie->MovieHeader;
    KymographRequest request;
    request.line = {static_cast<int32_t>(o.line[0]), static_cast<int32_t>(o.line[1]), static_cast<int32_t>(o.line[2]),
                    static_cast<int32_t>(o.line[3])};
    // The width must be odd so that the samples lie evenly about the line: 5 means the line itself
    // and 2 pixels on either side, while 4 has no middle. Testing for less than 1 also keeps
    // negative numbers from the cast to uint32_t.
    if (o.width < 1 || o.width > kKymographMostWidth || o.width % 2 == 0) {
        std::fprintf(stderr, "qmvtool: %s\n", KymographWidthText(o.width).c_str());
        return 2;
    }
    request.width = static_cast<uint32_t>(o.width);
    std::vector<ProfileSample> points;
    // The points are needed only to see whether the line meets the frame at all; RunKymograph is
    // given the line itself.
    LinePoints(request.line, header.Width, header.Height, points);
    if (points.empty()) {
        std::fprintf(stderr, "qmvtool: %s\n", LineOutsideText(request.line, header.Width, header.Height).c_str());
        return 2;
    }
    request.first = o.frames.first;
    // Without a given end the range runs to the last frame, which is number 99 in a movie of 100.
    request.last = o.frames.last ? *o.frames.last : movie->FrameCount() - 1;
    request.step = o.frames.step;
    request.jobs = o.jobs;
    // Frames past the end are refused before anything is written.
    const std::string problem = KymographRequestProblem(*movie, request, o.movie);
    if (!problem.empty()) {
        std::fprintf(stderr, "qmvtool: %s\n", problem.c_str());
        return 1;
    }

    qmvtool::ProgressLine line(isatty(STDERR_FILENO) != 0);
    const CancelToken never;
    const KymographResult result = RunKymograph(*movie, request, never, [&](uint64_t done, uint64_t total) {
        line.Count(static_cast<unsigned>(done), static_cast<unsigned>(total));
    });
    line.End();
    // Reported before `ran` is looked at, so the reasons for single frames come out even when the
    // run as a whole failed. The counting line is ended first.
    for (const ProjectionFailure& f : result.unreadable)
        line.Message("can't read frame %u of '%s': %s", f.frame, o.movie, f.reason.c_str());
    if (!result.ran) {
        std::fprintf(stderr, "qmvtool: %s\n", result.problem.c_str());
        return 1;
    }
    // Only two endings get past ParseKymograph, so the other branch is .tif.
    if (EndsWith(o.out, ".csv")) {
        CsvOut out;
        if (!out.Open(o.out)) return 1;
        out.Text() = KymographCsv(result);
        if (!out.Finish()) return 1;
    } else {
        // The TIFF holds 32-bit floats, so the values are converted for it; the CSV is made from
        // the result itself.
        const std::vector<float> values(result.values.begin(), result.values.end());
        std::string error;
        // Positions run across and frames run down: 200 positions in 50 frames make an image 200
        // wide and 50 high with 10000 values, which must be in row order.
        if (!WriteFloatTiff(o.out, static_cast<uint32_t>(result.positions.size()),
                            static_cast<uint32_t>(result.frames.size()), values, KymographDescription(request),
                            error)) {
            std::fprintf(stderr, "qmvtool: %s\n", error.c_str());
            return 1;
        }
    }
    // Comes after the output is written, so the frames that could be read are kept although the
    // status is 1.
    if (!result.unreadable.empty()) {
        line.Message("%s", UnreadableFramesText(result.unreadable.size()).c_str());
        return 1;
    }
    return 0;
}
