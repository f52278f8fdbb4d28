// qmv._qmv: the compiled part of the Python module qmv. It opens movies
// with the viewer's loader, reads their raw frames into NumPy arrays with
// the viewer's reader and decoder, and turns colour mosaics into colour
// images with the viewer's mapping and demosaic. The package qmv wraps it
// in the Python-facing classes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisText.h"
#include "analysis/LineProfile.h"
#include "analysis/MovieProfile.h"
#include "analysis/Kymograph.h"
#include "analysis/Projection.h"
#include "analysis/RegionStats.h"
#include "analysis/Trace.h"
#include "imaging/ColourImage.h"
#include "imaging/PixelMap.h"
#include "base/Version.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/QmvMovie.h"
#include "playback/TimeStep.h"

namespace py = pybind11;

namespace {

// qmv.QmvError and the function that makes the error of a movie file that
// could not be opened (qmv._errors), held from import on, never released.
PyObject* g_qmvError = nullptr;
PyObject* g_unopenedError = nullptr;

// A failure whose text is the loader's or the reader's message; `unopened`
// for a movie file that could not be opened at all, which `path` names.
struct QmvFailure {
    explicit QmvFailure(std::string text, bool notOpened = false, std::string file = {})
        : message(std::move(text)), unopened(notOpened), path(std::move(file)) {}
    std::string message;
    bool unopened;
    std::string path;
};

// Texts carry paths, which need not be UTF-8: they are decoded as the file
// system's own names are.
py::str PathText(const std::string& text) {
    return py::reinterpret_steal<py::str>(PyUnicode_DecodeFSDefaultAndSize(text.data(), Py_ssize_t(text.size())));
}

template <size_t N>
py::str FieldText(const char (&field)[N]) {
    // Header texts are 8-bit characters; Latin-1 takes every byte as it is.
    const size_t n = static_cast<size_t>(FieldLength(field));
    return py::reinterpret_steal<py::str>(PyUnicode_DecodeLatin1(field, Py_ssize_t(n), nullptr));
}

py::dict HeaderDict(const QmvHeader& h) {
    py::dict d;
    d["FileId"] = FieldText(h.FileId);
    d["HeaderSize"] = h.HeaderSize;
    d["Codec"] = FieldText(h.Codec);
    d["Date"] = FieldText(h.Date);
    d["Shot"] = h.Shot;
    d["Trigger"] = static_cast<double>(h.Trigger);
    d["Lens"] = FieldText(h.Lens);
    d["Filter"] = FieldText(h.Filter);
    d["View"] = FieldText(h.View);
    d["NumFrames"] = h.NumFrames;
    d["Camera"] = FieldText(h.Camera);
    d["Width"] = h.Width;
    d["Height"] = h.Height;
    d["Depth"] = h.Depth;
    d["NumTaps"] = h.NumTaps;
    d["Colour"] = h.Colour;
    d["HBin"] = h.HBin;
    d["Left"] = h.Left;
    d["Right"] = h.Right;
    d["VBin"] = h.VBin;
    d["Top"] = h.Top;
    d["Bottom"] = h.Bottom;
    d["TapOffset"] = py::make_tuple(h.TapOffset[0], h.TapOffset[1]);
    d["TapGain"] = py::make_tuple(static_cast<double>(h.TapGain[0]), static_cast<double>(h.TapGain[1]));
    d["PreExposure"] = h.PreExposure;
    d["Exposure"] = h.Exposure;
    d["StrobePos"] = h.StrobePos;
    d["BoardTemp"] = static_cast<double>(h.BoardTemp);
    d["CcdTemp"] = static_cast<double>(h.CcdTemp);
    return d;
}

using FrameNumbers = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

// The text of a frame that cannot be read: "Can't read frame 3 of (PATH):
// REASON", REASON in the frame reader's words.
std::string FrameFailureText(uint32_t frame, const std::string& path, const std::string& reason) {
    return "Can't read frame " + std::to_string(frame) + " of (" + path + "): " + reason;
}

// One open movie: the core's open movie, shared with the traces that run
// on it. It keeps no file open between reads: every read opens the file
// for itself, so a movie may be read from several threads at once.
class Movie {
public:
    explicit Movie(const py::bytes& path) {
        const std::string p = path;
        auto movie = std::make_shared<QmvMovie>();
        std::string message;
        QmvOpenStage stage = QmvOpenStage::NotOpened;
        bool opened;
        {
            py::gil_scoped_release unlocked;
            opened = OpenQmvMovie(p.c_str(), *movie, message, stage);
        }
        if (!opened) {
            // The loader refuses a movie of no frames without a text.
            if (message.empty()) message = "Can't read '" + p + "': it holds no frames";
            throw QmvFailure{message, stage == QmvOpenStage::NotOpened, p};
        }
        // What the loader said about a movie it still opened (a record it
        // could not read, the frames before it kept).
        if (!message.empty()) notes_.push_back(message);
        movie_ = std::move(movie);
    }

    const QmvMovie& Core() const { return *movie_; }
    const QmvHeader& Header() const { return movie_->MovieHeader; }

    py::array Times() const {
        const std::vector<double>& times = movie_->FrameIndex.Times;
        py::array_t<double> out(static_cast<py::ssize_t>(times.size()));
        std::memcpy(out.mutable_data(), times.data(), times.size() * sizeof(double));
        return out;
    }

    py::list Notes() const {
        py::list out;
        for (const std::string& n : notes_) out.append(PathText(n));
        return out;
    }

    // Frames by number, in the order given, as one (n, height, width) array:
    // exactly the raw frames the viewer shows, payloads as they lie,
    // JPEG-2000 decoded.
    py::array Read(const FrameNumbers& numbers) const {
        const QmvMovie& m = *movie_;
        const std::vector<uint32_t> indices = Indices(numbers);
        const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(indices.size()), Header().Height,
                                             Header().Width};
        py::array out = Header().Depth <= 8 ? py::array(py::dtype::of<uint8_t>(), shape)
                                            : py::array(py::dtype::of<uint16_t>(), shape);
        auto* dest = static_cast<uint8_t*>(out.mutable_data());
        std::string reason;
        {
            py::gil_scoped_release unlocked;
            const int threads = ViewerDecoderThreads(Header().Width, Header().Height);
            // One payload buffer per thread, grown and kept as the viewer's
            // readers keep theirs.
            thread_local std::unique_ptr<uint8_t[]> payload;
            thread_local uint32_t payloadSize = 0;
            for (size_t i = 0; i < indices.size() && reason.empty(); ++i) {
                FrameFault fault;
                if (!ReadQmvFrame(m, indices[i], dest + uint64_t{m.FrameBytes} * i, payload, payloadSize, &fault,
                                  threads))
                    reason = FrameFailureText(indices[i], m.Path, fault.Reason());
            }
        }
        if (!reason.empty()) throw QmvFailure{reason};
        return out;
    }

    // The statistics of the part of `region` inside the frame, for each frame
    // given, measured by the core's trace on `jobs` workers (0: one per
    // core): a dict of arrays (frame, time, pixels, mean, std, min, max, ok)
    // and a list of the frames' failures (None where the frame was read).
    // ValueError for a region wholly outside the frame.
    py::tuple Trace(const FrameNumbers& numbers, int32_t x, int32_t y, int32_t width, int32_t height,
                    int64_t jobs) const {
        const QmvMovie& m = *movie_;
        TraceRequest request;
        request.region = PixelRect{x, y, width, height};
        if (ClipRegion(request.region, Header().Width, Header().Height).Empty())
            throw py::value_error(RegionOutsideText(request.region, Header().Width, Header().Height));
        if (jobs < 0 || jobs > int64_t{UINT32_MAX}) throw py::value_error("jobs must be a positive int or None");
        request.jobs = static_cast<unsigned>(jobs);
        request.frames = Indices(numbers);
        const size_t n = request.frames.size();
        const auto size = static_cast<py::ssize_t>(n);
        py::array_t<int64_t> frame(size), pixels(size), min(size), max(size);
        py::array_t<double> time(size), mean(size), std(size);
        py::array_t<bool> ok(size);
        std::vector<std::string> reasons(n);
        {
            py::gil_scoped_release unlocked;
            // The results come in the order asked for, one for each frame:
            // item `next` is the next to come.
            struct Columns {
                int64_t *frame, *pixels, *min, *max;
                double *time, *mean, *std;
                bool* ok;
            } c{frame.mutable_data(), pixels.mutable_data(), min.mutable_data(), max.mutable_data(),
                time.mutable_data(), mean.mutable_data(), std.mutable_data(), ok.mutable_data()};
            size_t next = 0;
            const auto put = [&](uint32_t k, double when, const RegionStats& stats, bool read) {
                c.frame[next] = k;
                c.time[next] = when;
                c.ok[next] = read;
                c.pixels[next] = static_cast<int64_t>(stats.pixels);
                c.mean[next] = read ? stats.mean : std::nan("");
                c.std[next] = read ? stats.std : std::nan("");
                c.min[next] = stats.min;
                c.max[next] = stats.max;
                ++next;
            };
            TraceSink sink;
            sink.point = [&](const TracePoint& p) { put(p.frame, p.time, p.stats, true); };
            sink.failure = [&](const TraceFailure& f) {
                reasons[next] = FrameFailureText(f.frame, m.Path, f.reason);
                put(f.frame, f.time, RegionStats{}, false);
            };
            const CancelToken never;
            if (n > 0) RunTrace(m, request, never, sink);
            // Frames the trace did not come to: its file could not be opened.
            while (next < n) {
                const uint32_t k = request.frames[next];
                reasons[next] = FrameFailureText(k, m.Path, FrameFault(FrameFaultKind::FileUnopenable).Reason());
                put(k, m.Time(k), RegionStats{}, false);
            }
        }
        py::dict values;
        values["frame"] = frame;
        values["time"] = time;
        values["pixels"] = pixels;
        values["mean"] = mean;
        values["std"] = std;
        values["min"] = min;
        values["max"] = max;
        values["ok"] = ok;
        py::list failures;
        for (const std::string& r : reasons) failures.append(r.empty() ? py::object(py::none()) : PathText(r));
        return py::make_tuple(values, failures);
    }

    // The projection `stat` of frames first to last, every step-th, less the
    // mean of frames backgroundFirst to backgroundLast when `background`, by
    // the core's projection on `jobs` workers (0: one per core): a float64
    // (height, width) array and the failures of the frames left out, as
    // texts. ValueError for a request the core refuses, in qmvtool's words;
    // QmvError when no frame (or no frame of the background) could be read.
    py::tuple Project(const std::string& stat, uint32_t first, uint32_t last, uint32_t step, bool background,
                      uint32_t backgroundFirst, uint32_t backgroundLast, int64_t jobs) const {
        const QmvMovie& m = *movie_;
        ProjectionRequest request;
        const std::optional<ProjectionStat> parsed = ParseProjectionStat(stat);
        if (!parsed) throw py::value_error(UnknownStatText(stat));
        if (jobs < 0 || jobs > int64_t{UINT32_MAX}) throw py::value_error("jobs must be a positive int or None");
        request.stat = *parsed;
        request.first = first;
        request.last = last;
        request.step = step;
        request.background = background;
        request.backgroundFirst = backgroundFirst;
        request.backgroundLast = backgroundLast;
        request.jobs = static_cast<unsigned>(jobs);
        const std::string problem = ProjectionRequestProblem(m, request, m.Path);
        if (!problem.empty()) throw py::value_error(problem);
        ProjectionResult result;
        {
            py::gil_scoped_release unlocked;
            result = RunProjection(m, request, CancelToken{});
        }
        py::list failures;
        for (const std::vector<ProjectionFailure>* list : {&result.backgroundUnreadable, &result.unreadable})
            for (const ProjectionFailure& f : *list) failures.append(PathText(FrameFailureText(f.frame, m.Path, f.reason)));
        if (!result.ran) throw QmvFailure{result.problem};
        py::array_t<double> values({static_cast<py::ssize_t>(result.height), static_cast<py::ssize_t>(result.width)});
        std::memcpy(values.mutable_data(), result.values.data(), result.values.size() * sizeof(double));
        return py::make_tuple(values, failures);
    }

    // The kymograph of the line (x0, y0) - (x1, y1), `width` pixels wide, of
    // frames first to last, every step-th, by the core's kymograph on `jobs`
    // workers (0: one per core): a float64 (rows, positions) array and the
    // failures of the frames left out, as texts. ValueError for a request
    // the core refuses, in qmvtool's words; QmvError when no frame could be
    // read.
    py::tuple Kymograph(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t width, uint32_t first, uint32_t last,
                        uint32_t step, int64_t jobs) const {
        const QmvMovie& m = *movie_;
        if (width < 1 || width > kKymographMostWidth || width % 2 == 0)
            throw py::value_error(KymographWidthText(width));
        if (jobs < 0 || jobs > int64_t{UINT32_MAX}) throw py::value_error("jobs must be a positive int or None");
        KymographRequest request;
        request.line = {x0, y0, x1, y1};
        request.width = static_cast<uint32_t>(width);
        request.first = first;
        request.last = last;
        request.step = step;
        request.jobs = static_cast<unsigned>(jobs);
        const std::string problem = KymographRequestProblem(m, request, m.Path);
        if (!problem.empty()) throw py::value_error(problem);
        KymographResult result;
        {
            py::gil_scoped_release unlocked;
            result = RunKymograph(m, request, CancelToken{});
        }
        py::list failures;
        for (const ProjectionFailure& f : result.unreadable)
            failures.append(PathText(FrameFailureText(f.frame, m.Path, f.reason)));
        if (!result.ran) throw QmvFailure{result.problem};
        py::array_t<double> values(
            {static_cast<py::ssize_t>(result.frames.size()), static_cast<py::ssize_t>(result.positions.size())});
        std::memcpy(values.mutable_data(), result.values.data(), result.values.size() * sizeof(double));
        return py::make_tuple(values, failures);
    }

    // The raw samples along the line (x0, y0) - (x1, y1) of frame k: a dict of
    // arrays (position, x, y, value) for the points inside the frame, read
    // by the core's profile. ValueError for a line wholly outside the frame.
    py::dict Profile(int64_t k, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        const QmvMovie& m = *movie_;
        FrameNumbers number(1);
        number.mutable_at(0) = k;
        const uint32_t index = Indices(number)[0];
        const PixelLine line{x0, y0, x1, y1};
        std::vector<ProfileSample> points;
        LinePoints(line, Header().Width, Header().Height, points);
        if (points.empty()) throw py::value_error(LineOutsideText(line, Header().Width, Header().Height));
        FrameFault fault;
        {
            py::gil_scoped_release unlocked;
            fault = ProfileMovieFrame(m, index, line, points);
        }
        if (fault) throw QmvFailure{FrameFailureText(index, m.Path, fault.Reason())};
        const auto n = static_cast<py::ssize_t>(points.size());
        py::array_t<double> position(n);
        py::array_t<int64_t> px(n), py_(n), value(n);
        for (py::ssize_t i = 0; i < n; ++i) {
            const ProfileSample& p = points[static_cast<size_t>(i)];
            position.mutable_at(i) = p.position;
            px.mutable_at(i) = p.x;
            py_.mutable_at(i) = p.y;
            value.mutable_at(i) = p.value;
        }
        py::dict out;
        out["position"] = position;
        out["x"] = px;
        out["y"] = py_;
        out["value"] = value;
        return out;
    }

private:
    // Checked frame numbers: IndexError for one outside the movie.
    std::vector<uint32_t> Indices(const FrameNumbers& numbers) const {
        if (numbers.ndim() != 1) throw py::value_error("frame numbers must be a 1-D sequence");
        const uint32_t frames = movie_->FrameCount();
        std::vector<uint32_t> indices(static_cast<size_t>(numbers.shape(0)));
        const int64_t* k = numbers.data();
        for (size_t i = 0; i < indices.size(); ++i) {
            if (k[i] < 0 || k[i] >= int64_t{frames})
                throw py::index_error("frame " + std::to_string(k[i]) + " is out of range (the movie has " +
                                      std::to_string(frames) + " frames)");
            indices[i] = static_cast<uint32_t>(k[i]);
        }
        return indices;
    }

    SharedMovie movie_;
    std::vector<std::string> notes_;
};

// The colour image of a raw mosaic frame as the viewer shows it: the
// samples mapped through the intensity window (lo, hi) to 8 bits, then
// demosaiced. Returned top row first, channels red, green, blue.
py::array ColourImage(py::array raw, unsigned colour, int32_t lo, int32_t hi) {
    if (!ShowsColourImage(colour)) throw py::value_error("not a colour mosaic: Colour is " + std::to_string(colour));
    if (raw.ndim() != 2 || !(raw.flags() & py::array::c_style))
        throw py::value_error("a raw frame is a C-contiguous 2-D array");
    const bool wide = raw.dtype().is(py::dtype::of<uint16_t>());
    if (!wide && !raw.dtype().is(py::dtype::of<uint8_t>())) throw py::value_error("a raw frame is uint8 or uint16");
    const auto height = static_cast<uint32_t>(raw.shape(0));
    const auto width = static_cast<uint32_t>(raw.shape(1));
    py::array_t<uint8_t> out({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{3}});
    const auto* samples = static_cast<const uint8_t*>(raw.data());
    uint8_t* rgb = out.mutable_data();
    bool ok;
    {
        py::gil_scoped_release unlocked;
        // Mapped as the viewer maps, bottom row first.
        std::vector<uint8_t> mapped(uint64_t{width} * height);
        IntensityTable table;
        ColourImageScratch scratch;
        ok = MapIntensity(samples, width, height, wide ? 16 : 8, lo, hi, mapped.data(), width, table) &&
             MappedColourImage(mapped.data(), width, colour, width, height, rgb, scratch);
    }
    if (!ok) throw std::bad_alloc();
    return out;
}

// The movies side by side in step by time, as qmvtool align writes them:
// for every frame of the first movie its time and, for each other movie,
// the frame it shows then and that frame's time (each movie's times plus
// its offset, given in microseconds); frame -1 and time NaN where the
// first movie's time lies before its first or after its last frame.
// Returns (times of the first movie, [(frames, times) of each other]).
py::tuple Align(const py::sequence& movies, const py::sequence& offsets) {
    std::vector<const QmvMovie*> cores;
    for (const py::handle item : movies) cores.push_back(&item.cast<const Movie&>().Core());
    std::vector<double> offsetsUs;
    for (const py::handle item : offsets) offsetsUs.push_back(item.cast<double>());
    if (cores.size() < 2) throw py::value_error("align takes at least two movies");
    if (offsetsUs.size() != cores.size())
        throw py::value_error("offsets takes one offset per movie: " + std::to_string(cores.size()) + " movies, " +
                              std::to_string(offsetsUs.size()) + " offsets");
    std::vector<double> seconds;
    for (double us : offsetsUs) {
        if (!std::isfinite(us) || std::fabs(us) > kMostOffsetMicroseconds)
            throw py::value_error("offsets are microseconds from -1000000000 to 1000000000");
        seconds.push_back(OffsetSeconds(us));
    }
    const QmvMovie& lead = *cores[0];
    const auto n = static_cast<py::ssize_t>(lead.FrameCount());
    py::array_t<double> leadTimes(n);
    std::vector<py::array_t<int64_t>> frames;
    std::vector<py::array_t<double>> times;
    for (size_t k = 1; k < cores.size(); ++k) {
        frames.emplace_back(n);
        times.emplace_back(n);
    }
    {
        std::vector<int64_t*> f;
        std::vector<double*> t;
        for (size_t k = 0; k + 1 < cores.size(); ++k) {
            f.push_back(frames[k].mutable_data());
            t.push_back(times[k].mutable_data());
        }
        double* at = leadTimes.mutable_data();
        py::gil_scoped_release unlocked;
        std::vector<TimeSteps> steps;
        for (const QmvMovie* movie : cores) steps.emplace_back(*movie);
        for (py::ssize_t i = 0; i < n; ++i) {
            at[i] = lead.Time(static_cast<uint32_t>(i)) + seconds[0];
            for (size_t k = 1; k < cores.size(); ++k) {
                const TimeMatch match = steps[k].Nearest(at[i], seconds[k]);
                const bool inside = match.where == TimeMatch::Inside;
                f[k - 1][i] = inside ? int64_t{match.frame} : -1;
                t[k - 1][i] = inside ? cores[k]->Time(match.frame) + seconds[k] : std::nan("");
            }
        }
    }
    py::list others;
    for (size_t k = 0; k + 1 < cores.size(); ++k) others.append(py::make_tuple(frames[k], times[k]));
    return py::make_tuple(leadTimes, others);
}

}  // namespace

PYBIND11_MODULE(_qmv, m) {
    m.doc() = "The compiled part of qmv: movies opened and frames read by the viewer's own code.";
    m.attr("__version__") = QMV_VERSION;

    // The errors are Python classes (qmv._errors): an unopened file's error
    // also derives from the OSError of its cause, FileNotFoundError and the
    // like, and carries errno and filename.
    py::module_ errors = py::module_::import("qmv._errors");
    g_qmvError = py::object(errors.attr("QmvError")).release().ptr();
    g_unopenedError = py::object(errors.attr("unopened_error")).release().ptr();
    m.attr("QmvError") = py::handle(g_qmvError);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const QmvFailure& e) {
            py::str text = PathText(e.message);
            if (!e.unopened) {
                PyErr_SetObject(g_qmvError, text.ptr());
                return;
            }
            try {
                py::object error = py::handle(g_unopenedError)(text, PathText(e.path));
                PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
            } catch (py::error_already_set& failed) {
                failed.restore();
            }
        }
    });

    py::class_<Movie>(m, "Movie")
        .def(py::init<const py::bytes&>(), py::arg("path"))
        .def_property_readonly("path",
                               [](const Movie& movie) { return py::bytes(movie.Core().Path); })
        .def_property_readonly("header", [](const Movie& movie) { return HeaderDict(movie.Header()); })
        .def_property_readonly("times", &Movie::Times)
        .def_property_readonly("notes", &Movie::Notes)
        .def_property_readonly("frames", [](const Movie& movie) { return movie.Core().FrameCount(); })
        .def_property_readonly("width", [](const Movie& movie) { return movie.Header().Width; })
        .def_property_readonly("height", [](const Movie& movie) { return movie.Header().Height; })
        .def_property_readonly("depth", [](const Movie& movie) { return movie.Header().Depth; })
        .def_property_readonly("colour", [](const Movie& movie) { return movie.Header().Colour; })
        .def("read", &Movie::Read, py::arg("numbers"))
        .def("trace", &Movie::Trace, py::arg("numbers"), py::arg("x"), py::arg("y"), py::arg("width"),
             py::arg("height"), py::arg("jobs") = 0)
        .def("project", &Movie::Project, py::arg("stat"), py::arg("first"), py::arg("last"), py::arg("step"),
             py::arg("background"), py::arg("background_first"), py::arg("background_last"), py::arg("jobs") = 0)
        .def("kymograph", &Movie::Kymograph, py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"),
             py::arg("width"), py::arg("first"), py::arg("last"), py::arg("step"), py::arg("jobs") = 0)
        .def("profile", &Movie::Profile, py::arg("frame"), py::arg("x0"), py::arg("y0"), py::arg("x1"),
             py::arg("y1"));

    m.def("align", &Align, py::arg("movies"), py::arg("offsets_us"));
    m.def("colour_image", &ColourImage, py::arg("raw"), py::arg("colour"), py::arg("lo"), py::arg("hi"));
}
