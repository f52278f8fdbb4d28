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
#include <string>
#include <utility>
#include <vector>

#include "MovieSource.h"
#include "analysis/LineProfile.h"
#include "analysis/RegionStats.h"
#include "imaging/Demosaic.h"
#include "imaging/PixelMap.h"
#include "base/Version.h"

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

// One open movie. It keeps no file open: every read opens the file for
// itself, so a movie may be read from several threads at once.
class Movie {
public:
    explicit Movie(const py::bytes& path) {
        const std::string p = path;
        std::string message;
        bool unopened = false;
        {
            py::gil_scoped_release unlocked;
            source_ = OpenMovieSource(p, message, unopened);
        }
        if (!source_) throw QmvFailure{message, unopened, p};
    }

    const MovieSource& Source() const { return *source_; }

    py::array Times() const {
        py::array_t<double> out(static_cast<py::ssize_t>(source_->movie.FrameIndex.Times.size()));
        std::memcpy(out.mutable_data(), source_->movie.FrameIndex.Times.data(), source_->movie.FrameIndex.Times.size() * sizeof(double));
        return out;
    }

    py::list Notes() const {
        py::list out;
        for (const std::string& n : source_->notes) out.append(PathText(n));
        return out;
    }

    // Frames by number, in the order given, as one (n, height, width) array.
    py::array Read(const FrameNumbers& numbers) const {
        const MovieSource& m = *source_;
        const std::vector<uint32_t> indices = Indices(numbers);
        const size_t n = indices.size();
        const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n), m.Header().Height, m.Header().Width};
        py::array out = m.Header().Depth <= 8 ? py::array(py::dtype::of<uint8_t>(), shape)
                                            : py::array(py::dtype::of<uint16_t>(), shape);
        auto* dest = static_cast<uint8_t*>(out.mutable_data());
        std::string reason;
        bool ok;
        {
            py::gil_scoped_release unlocked;
            ok = ReadSourceFrames(m, indices.data(), n, dest, reason);
        }
        if (!ok) throw QmvFailure{reason};
        return out;
    }

    // The statistics of the part of `region` inside the frame, for each frame
    // given: a dict of arrays (frame, time, pixels, mean, std, min, max, ok)
    // and a list of the frames' failures (None where the frame was read).
    py::tuple Trace(const FrameNumbers& numbers, int32_t x, int32_t y, int32_t width, int32_t height) const {
        const MovieSource& m = *source_;
        const std::vector<uint32_t> indices = Indices(numbers);
        const auto n = static_cast<py::ssize_t>(indices.size());
        py::array_t<int64_t> frame(n), pixels(n), min(n), max(n);
        py::array_t<double> time(n), mean(n), std(n);
        py::array_t<bool> ok(n);
        std::vector<std::string> reasons(indices.size());
        {
            py::gil_scoped_release unlocked;
            const QmvHeader& h = m.Header();
            const FrameRect inside = ClipRegion(PixelRect{x, y, width, height}, h.Width, h.Height);
            // Only the region is read (raw rows) or decoded (JPEG-2000).
            SourceAreaReader reader(m);
            std::vector<uint8_t> samples(inside.Pixels() * (h.Depth <= 8 ? 1 : 2));
            for (py::ssize_t i = 0; i < n; ++i) {
                const uint32_t k = indices[static_cast<size_t>(i)];
                frame.mutable_at(i) = k;
                time.mutable_at(i) = m.movie.FrameIndex.Times[k];
                RegionStats stats;
                // A region outside the frame has no statistics; its frames
                // are not read.
                const bool read =
                    inside.Empty() || reader.Read(k, inside, samples.data(), reasons[static_cast<size_t>(i)]);
                if (read && !inside.Empty())
                    stats = ComputeRegionStats(FrameView(samples.data(), inside.width, inside.height, h.Depth));
                ok.mutable_at(i) = read;
                pixels.mutable_at(i) = static_cast<int64_t>(stats.pixels);
                mean.mutable_at(i) = read ? stats.mean : std::nan("");
                std.mutable_at(i) = read ? stats.std : std::nan("");
                min.mutable_at(i) = stats.min;
                max.mutable_at(i) = stats.max;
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

    // The raw samples along the line (x0, y0) - (x1, y1) of frame k: a dict of
    // arrays (position, x, y, value) for the points inside the frame.
    py::dict Profile(int64_t k, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        const MovieSource& m = *source_;
        FrameNumbers number(1);
        number.mutable_at(0) = k;
        const std::vector<uint32_t> index = Indices(number);
        std::vector<ProfileSample> points;
        std::string reason;
        bool read;
        {
            py::gil_scoped_release unlocked;
            const QmvHeader& h = m.Header();
            std::vector<uint8_t> raw(m.movie.FrameBytes);
            read = ReadSourceFrames(m, index.data(), 1, raw.data(), reason);
            if (read) points = SampleLine(FrameView(raw.data(), h.Width, h.Height, h.Depth), PixelLine{x0, y0, x1, y1});
        }
        if (!read) throw QmvFailure{reason};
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
        const uint32_t frames = source_->Frames();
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

    std::unique_ptr<MovieSource> source_;
};

// The colour image of a raw mosaic frame as the viewer shows it: the
// samples mapped through the intensity window (lo, hi) to 8 bits, then
// demosaiced. Returned top row first, channels red, green, blue.
py::array ColourImage(py::array raw, unsigned colour, int32_t lo, int32_t hi) {
    if (colour != 1 && colour != 2) throw py::value_error("not a colour mosaic: Colour is " + std::to_string(colour));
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
        // The display images are stored bottom row first, as the viewer's.
        std::vector<uint8_t> mapped(uint64_t{width} * height);
        std::vector<uint8_t> bgr(uint64_t{width} * height * 3);
        IntensityTable table;
        ok = MapIntensity(samples, width, height, wide ? 16 : 8, lo, hi, mapped.data(), width, table);
        if (ok) {
            if (colour == 1)
                DemosaicFourColumn(mapped.data(), width, bgr.data(), 3 * width, width, height);
            else
                DemosaicBayer(mapped.data(), width, bgr.data(), 3 * width, width, height);
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* from = bgr.data() + uint64_t{height - 1 - y} * width * 3;
                uint8_t* to = rgb + uint64_t{y} * width * 3;
                for (uint32_t x = 0; x < width; ++x) {
                    to[3 * x] = from[3 * x + 2];
                    to[3 * x + 1] = from[3 * x + 1];
                    to[3 * x + 2] = from[3 * x];
                }
            }
        }
    }
    if (!ok) throw std::bad_alloc();
    return out;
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
                               [](const Movie& movie) { return py::bytes(movie.Source().movie.Path); })
        .def_property_readonly("header", [](const Movie& movie) { return HeaderDict(movie.Source().Header()); })
        .def_property_readonly("times", &Movie::Times)
        .def_property_readonly("notes", &Movie::Notes)
        .def_property_readonly("frames", [](const Movie& movie) { return movie.Source().Frames(); })
        .def_property_readonly("width", [](const Movie& movie) { return movie.Source().Header().Width; })
        .def_property_readonly("height", [](const Movie& movie) { return movie.Source().Header().Height; })
        .def_property_readonly("depth", [](const Movie& movie) { return movie.Source().Header().Depth; })
        .def_property_readonly("colour", [](const Movie& movie) { return movie.Source().Header().Colour; })
        .def("read", &Movie::Read, py::arg("numbers"))
        .def("trace", &Movie::Trace, py::arg("numbers"), py::arg("x"), py::arg("y"), py::arg("width"),
             py::arg("height"))
        .def("profile", &Movie::Profile, py::arg("frame"), py::arg("x0"), py::arg("y0"), py::arg("x1"),
             py::arg("y1"));

    m.def("colour_image", &ColourImage, py::arg("raw"), py::arg("colour"), py::arg("lo"), py::arg("hi"));
}
