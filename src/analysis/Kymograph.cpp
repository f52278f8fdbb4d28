/*
 * Turns one line across a range of frames into a grid of values, with one row per readable frame
 * and one column per point of the line. RunKymograph checks the request, works out once which
 * pixels feed each column, then has pool workers read the same rectangle from each frame and
 * average it into a slot. A second callback appends the finished slots to the result. The workers
 * share the pixel lists, which they only read, and the open file, while each reader has its own
 * buffers. The CSV and the description are built separately, from the result and from the request.
 */
#include "analysis/Kymograph.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisText.h"
#include "analysis/AreaReader.h"
#include "base/WorkerPool.h"
#include "movie/MovieFile.h"

namespace {

// Frames a worker may run ahead of the oldest row not yet handed back.
constexpr uint32_t kAheadPerWorker = 4;

// The pixels whose samples make the columns: column c is the mean of
// pixels[starts[c]] .. pixels[starts[c + 1] - 1], each relative to `box`.
struct Footprint {
    std::vector<double> positions;
    // Holds one entry more than positions, so that the last column has an end too; empty only when
    // the line misses the frame.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> xs, ys;
    FrameRect box;
};

// Needs a width of at least 1, since width - 1 is unsigned and would wrap at 0;
// KymographRequestProblem has seen to that. A line wholly outside the frame gives an empty
// footprint.
Footprint FootprintOf(const PixelLine& line, uint32_t width, uint32_t frameWidth, uint32_t frameHeight) {
    Footprint f;
    std::vector<ProfileSample> points;
    LinePoints(line, frameWidth, frameHeight, points);
    if (points.empty()) return f;
    const int64_t dx = int64_t{line.x1} - line.x0;
    const int64_t dy = int64_t{line.y1} - line.y0;
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // The unit vector square to the line (none for a line of one point:
    // its offset points are the point itself).
    const double nx = steps == 0 ? 0.0 : -static_cast<double>(dy) / length;
    const double ny = steps == 0 ? 0.0 : static_cast<double>(dx) / length;
    // The index along the whole line of the first point inside the frame.
    const int64_t firstIndex =
        steps == 0 ? 0 : std::llround(points[0].position * static_cast<double>(steps) / length);
    // A width of 5 gives offsets -2 to 2.
    const int64_t half = static_cast<int64_t>(width - 1) / 2;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const ProfileSample& p = points[k];
        f.positions.push_back(p.position);
        f.starts.push_back(static_cast<uint32_t>(f.xs.size()));
        // LinePoints drops points outside the frame, so k alone is not the index on the whole
        // line: from (-2,-2) to (4,4) the first kept position is 2.83, times 6 / 8.49 gives
        // firstIndex 2, and k = 0 is point 2.
        const int64_t i = firstIndex + static_cast<int64_t>(k);
        // The exact point i of the line, from its start.
        const double fx = steps == 0 ? 0.0 : static_cast<double>(static_cast<__int128>(i) * dx) / steps;
        const double fy = steps == 0 ? 0.0 : static_cast<double>(static_cast<__int128>(i) * dy) / steps;
        for (int64_t o = -half; o <= half; ++o) {
            // The middle pixel is the one LinePoints chose, already inside the frame, so a width
            // of 1 matches the profile and no column is left without a sample.
            int64_t x = p.x, y = p.y;
            if (o != 0) {
                // Offsets that round to the same pixel each count in the mean: on a 45 degree
                // line, offsets 1 and 2 shift by (-0.71, 0.71) and (-1.41, 1.41), and both land
                // one pixel left and one down.
                x = line.x0 + static_cast<int64_t>(std::floor(fx + static_cast<double>(o) * nx + 0.5));
                y = line.y0 + static_cast<int64_t>(std::floor(fy + static_cast<double>(o) * ny + 0.5));
                // For a line from (0,0) to (10,0) with width 3, the offset at y = -1 is dropped
                // and each column is the mean of two samples.
                if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight) continue;
            }
            f.xs.push_back(static_cast<uint32_t>(x));
            f.ys.push_back(static_cast<uint32_t>(y));
            left = std::min(left, static_cast<uint32_t>(x));
            top = std::min(top, static_cast<uint32_t>(y));
            right = std::max(right, static_cast<uint32_t>(x));
            bottom = std::max(bottom, static_cast<uint32_t>(y));
        }
    }
    f.starts.push_back(static_cast<uint32_t>(f.xs.size()));
    f.box = FrameRect{left, top, right - left + 1, bottom - top + 1};
    // Shifted only now, as the box's corner is not known until all columns are gathered; from here
    // on the coordinates index the rectangle read, not the frame.
    for (uint32_t& x : f.xs) x -= left;
    for (uint32_t& y : f.ys) y -= top;
    return f;
}

// One frame's row, or why it could not be read.
struct Slot {
    // Decides whether the row counts: with a fault set the row is empty.
    FrameFault fault;
    std::vector<double> row;
};

// Carries over just the frame range, so that the projection's own range checks can be applied to
// it.
ProjectionRequest FramesOf(const KymographRequest& r) {
    ProjectionRequest frames;
    frames.first = r.first;
    frames.last = r.last;
    frames.step = r.step;
    return frames;
}

}  // namespace

std::string KymographWidthText(int64_t width) {
    // The limit is spelled out in the words, so a change to kKymographMostWidth has to be made
    // here too.
    return "the width must be an odd number of pixels from 1 to 51, not " + std::to_string(width);
}

// Reports only the first problem found: width, then line, then frames. The line is tested with the
// same LinePoints call that FootprintOf makes, so a request that passes has at least one column.
std::string KymographRequestProblem(const QmvMovie& movie, const KymographRequest& r, const std::string& name) {
    if (r.width < 1 || r.width > kKymographMostWidth || r.width % 2 == 0) return KymographWidthText(r.width);
    const uint32_t w = movie.MovieHeader.Width, h = movie.MovieHeader.Height;
    std::vector<ProfileSample> points;
    LinePoints(r.line, w, h, points);
    if (points.empty()) return LineOutsideText(r.line, w, h);
    return ProjectionRequestProblem(movie, FramesOf(r), name);
}

KymographResult RunKymograph(const QmvMovie& movie, const KymographRequest& r, const CancelToken& cancel,
                             const std::function<void(uint64_t done, uint64_t total)>& progress) {
    KymographResult out;
    out.problem = KymographRequestProblem(movie, r, movie.Path);
    if (!out.problem.empty()) return out;
    const Footprint foot = FootprintOf(r.line, r.width, movie.MovieHeader.Width, movie.MovieHeader.Height);
    out.positions = foot.positions;
    const size_t columns = foot.positions.size();
    out.total = ProjectionFrameCount(r.first, r.last, r.step);

    MovieFile file;
    if (!file.Open(movie.Path.c_str())) {
        out.problem = "can't open '" + movie.Path + "'";
        return out;
    }
    const unsigned jobs = static_cast<unsigned>(std::min<uint64_t>(r.jobs ? r.jobs : DefaultWorkerCount(), out.total));
    PoolPlan plan;
    plan.items = out.total;
    plan.threads = jobs > 1 ? jobs : 0;
    // Grows with the jobs: 8 jobs allow 32 frames in flight.
    plan.inFlight = size_t{std::max(jobs, 1u)} * kAheadPerWorker;
    plan.cancel = &cancel;
    plan.progress = [&](uint64_t n, uint64_t total) {
        // Calling an empty std::function would throw, hence the test.
        if (progress) progress(n, total);
    };
    std::vector<AreaReader> readers(std::max(jobs, 1u));
    RunWorkerPool<Slot>(
        readers, plan,
        [&](AreaReader& reader, uint64_t i, Slot& slot) {
            // With first 10 and step 5, item 3 is frame 25.
            const uint32_t frame = r.first + static_cast<uint32_t>(i) * r.step;
            slot.fault = reader.Read(file, movie, frame, foot.box);
            slot.row.clear();
            if (slot.fault) return;
            const RawView& view = reader.View();
            slot.row.resize(columns);
            for (size_t c = 0; c < columns; ++c) {
                double sum = 0;
                for (uint32_t k = foot.starts[c]; k < foot.starts[c + 1]; ++k)
                    sum += SampleAt(view, foot.xs[k], foot.ys[k]);
                // The divisor is at least 1, because the middle pixel is in every column.
                slot.row[c] = sum / (foot.starts[c + 1] - foot.starts[c]);
            }
        },
        [&](uint64_t i, Slot& slot) {
            const uint32_t frame = r.first + static_cast<uint32_t>(i) * r.step;
            if (slot.fault) {
                out.unreadable.push_back({frame, slot.fault.Kind, slot.fault.Reason()});
            } else {
                // Frames, times and values grow together, which keeps values at frames x columns.
                // An unreadable frame adds no row, so a row's frame must be looked up in frames,
                // not computed from first and step.
                out.frames.push_back(frame);
                out.times.push_back(movie.Time(frame));
                out.values.insert(out.values.end(), slot.row.begin(), slot.row.end());
            }
            return true;
        });
    // A cancel that comes after the last frame was handed back changes nothing: the rows are
    // complete and the result stands.
    if (cancel.Cancelled() && out.frames.size() + out.unreadable.size() < out.total) {
        out.cancelled = true;
        out.problem = "cancelled";
        out.values.clear();
        return out;
    }
    // The reason for each frame stays in unreadable, even though the run counts as failed.
    if (out.frames.empty()) {
        out.problem = "none of the " + std::to_string(out.total) + " frames could be read";
        return out;
    }
    out.ran = true;
    return out;
}

// Needs a result that ran: a cancelled one may still list its frames while its values are gone,
// and the lookup below would go past the end.
std::string KymographCsv(const KymographResult& result) {
    std::string text = "frame,time_s,position,value\n";
    const size_t columns = result.positions.size();
    for (size_t row = 0; row < result.frames.size(); ++row) {
        const std::string lead = std::to_string(result.frames[row]) + "," + NumberText(result.times[row]) + ",";
        for (size_t c = 0; c < columns; ++c) {
            text += lead;
            text += NumberText(result.positions[c]);
            text += ',';
            // Values lie row by row: with 3 columns, row 2 and column 1 is entry 7.
            text += NumberText(result.values[row * columns + c]);
            text += '\n';
        }
    }
    return text;
}

std::string KymographDescription(const KymographRequest& r) {
    return "qmvtool kymograph: line " + std::to_string(r.line.x0) + "," + std::to_string(r.line.y0) + "," +
           std::to_string(r.line.x1) + "," + std::to_string(r.line.y1) + " width " + std::to_string(r.width) +
           " of frames " + std::to_string(r.first) + "-" + std::to_string(r.last) + " every " + OrdinalText(r.step);
}
