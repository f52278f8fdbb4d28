/*
 * Reduces a range of movie frames to one image, pixel by pixel, as a maximum, minimum, mean,
 * standard deviation or median, optionally less a background mean. RunProjection refuses a bad
 * request first, then makes up to two passes through ReadFrames: one for the background, one for
 * the statistic. Workers copy frames into slots in parallel, while folding goes in frame order, so
 * the rounding of the running sums does not depend on the number of workers. A frame that can't be
 * read is listed with its reason and left out, and a pass fails only when none could be read.
 */
#include "analysis/Projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/AreaReader.h"
#include "base/WorkerPool.h"
#include "movie/MovieFile.h"

namespace {

// Frames a worker may run ahead of the oldest frame not yet folded in, per
// worker: a handful of frames each, whatever the range's length.
constexpr uint32_t kAheadPerWorker = 4;

// One frame's samples, waiting to be folded in.
struct Slot {
    // When this is set, samples holds nothing of this frame and must not be folded in.
    FrameFault fault;
    std::vector<uint16_t> samples;
};

// Copies the samples out of the reader's view, so that the reader can go on to another frame while
// the slot waits its turn. The copy has no gaps between rows and is 16 bits wide at every depth,
// so the folding code can address pixel (x, y) as y * width + x.
void ReadSamples(AreaReader& reader, MovieFile& file, const QmvMovie& movie, uint32_t frame, Slot& slot) {
    const FrameRect area{0, 0, movie.MovieHeader.Width, movie.MovieHeader.Height};
    slot.fault = reader.Read(file, movie, frame, area);
    if (slot.fault) return;
    const RawView& view = reader.View();
    slot.samples.resize(size_t{view.width} * view.height);
    uint16_t* out = slot.samples.data();
    for (uint32_t y = 0; y < view.height; ++y) {
        const uint8_t* row = view.data + y * view.strideBytes;
        if (view.depth <= 8) {
            for (uint32_t x = 0; x < view.width; ++x) *out++ = row[x];
        } else {
            // Deeper samples are stored low byte first: the bytes 0x34 0x12 give 0x1234.
            for (uint32_t x = 0; x < view.width; ++x) *out++ = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
        }
    }
}

// Reads frames first, first + step, ... (count of them) on the pool and
// hands each frame's samples, or its fault, to `fold` in frame order.
// False when the movie's file cannot be opened.
bool ReadFrames(const QmvMovie& movie, uint32_t first, uint32_t step, uint32_t count, unsigned jobsAsked,
                const CancelToken& cancel, const std::function<void(uint64_t)>& done,
                const std::function<void(uint32_t frame, const Slot&)>& fold) {
    // One open file serves all the readers; the jobs below hold it by reference, so it has to stay
    // open until the pool has finished.
    MovieFile file;
    if (!file.Open(movie.Path.c_str())) return false;
    // A request for 0 jobs means the default number, and there are never more jobs than frames.
    const unsigned jobs =
        static_cast<unsigned>(std::min<uint64_t>(jobsAsked ? jobsAsked : DefaultWorkerCount(), count));
    PoolPlan plan;
    plan.items = count;
    // A single job asks for 0 threads, not 1; the sizes below still count it as one, so there is a
    // reader for it.
    plan.threads = jobs > 1 ? jobs : 0;
    // Bounds the memory held in waiting slots: 8 jobs keep at most 32 frames in flight, even for a
    // range of thousands.
    plan.inFlight = size_t{std::max(jobs, 1u)} * kAheadPerWorker;
    plan.cancel = &cancel;
    plan.progress = [&](uint64_t n, uint64_t) { done(n); };
    std::vector<AreaReader> readers(std::max(jobs, 1u));
    RunWorkerPool<Slot>(
        readers, plan,
        [&](AreaReader& reader, uint64_t i, Slot& slot) {
            // The product stays within 32 bits as long as count comes from ProjectionFrameCount,
            // whose last frame does not pass the end of the range.
            ReadSamples(reader, file, movie, first + static_cast<uint32_t>(i) * step, slot);
        },
        [&](uint64_t i, Slot& slot) {
            fold(first + static_cast<uint32_t>(i) * step, slot);
            return true;
        });
    return true;
}

// The median of `v` (not empty); of an even count the mean of the two
// middle values. Reorders `v`.
double Median(std::vector<uint16_t>& v) {
    const size_t half = v.size() / 2;
    // Afterwards nothing before position half is greater than the value there, so the lower middle
    // value is the largest of that front part. For 7, 1, 5, 3 the upper is 5 and the lower 3,
    // which gives 4.
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(half), v.end());
    const double upper = v[half];
    if (v.size() % 2) return upper;
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(half));
    return (lower + upper) / 2;
}

}  // namespace

// ParseProjectionStat compares against these same names, so changing one also changes what is
// accepted as input.
const char* ProjectionStatName(ProjectionStat stat) {
    switch (stat) {
        case ProjectionStat::Max:
            return "max";
        case ProjectionStat::Min:
            return "min";
        case ProjectionStat::Mean:
            return "mean";
        case ProjectionStat::Std:
            return "std";
        case ProjectionStat::Median:
            return "median";
    }
    return "";
}

// The match is exact, capitals included: "max" is found and "Max" is not.
std::optional<ProjectionStat> ParseProjectionStat(const std::string& name) {
    for (ProjectionStat stat : {ProjectionStat::Max, ProjectionStat::Min, ProjectionStat::Mean, ProjectionStat::Std,
                                ProjectionStat::Median})
        if (name == ProjectionStatName(stat)) return stat;
    return std::nullopt;
}

std::string UnknownStatText(const std::string& name) {
    return "unknown statistic '" + name + "': use max, min, mean, std or median";
}

uint32_t ProjectionFrameCount(uint32_t first, uint32_t last, uint32_t step) {
    if (first > last || step == 0) return 0;
    // Both ends count, and the last frame is reached only when the step lands on it: 10 to 20 by 4
    // is 3 frames, 10, 14 and 18.
    return (last - first) / step + 1;
}

// Returns the first problem found, or an empty text for a request that can run. The order matters:
// the counting below relies on a step above 0 and on ranges that are not reversed.
std::string ProjectionRequestProblem(const QmvMovie& movie, const ProjectionRequest& r, const std::string& name) {
    if (r.step == 0) return "the step of the frames must be 1 or more";
    if (r.first > r.last)
        return "the frames " + std::to_string(r.first) + ":" + std::to_string(r.last) +
               " are reversed: the first must not come after the last";
    if (r.background && r.backgroundFirst > r.backgroundLast)
        return "the background frames " + std::to_string(r.backgroundFirst) + ":" + std::to_string(r.backgroundLast) +
               " are reversed: the first must not come after the last";
    const uint32_t frames = movie.FrameCount();
    const auto missing = [&](uint32_t frame) {
        return "'" + name + "' has frames 0 to " + std::to_string(frames == 0 ? 0 : frames - 1) +
               "; there is no frame " + std::to_string(frame);
    };
    // Testing the two ends is enough, since the ranges are known to run forwards and the other
    // frames lie between them.
    for (uint32_t frame : {r.first, r.last})
        if (frame >= frames) return missing(frame);
    if (r.background)
        for (uint32_t frame : {r.backgroundFirst, r.backgroundLast})
            if (frame >= frames) return missing(frame);
    if (r.stat == ProjectionStat::Median) {
        const uint64_t count = ProjectionFrameCount(r.first, r.last, r.step);
        // The count is 64 bits wide and comes first, so the whole product is worked out in 64
        // bits. The message rounds megabytes up: 2000 frames of 1280 x 800 take 4,096,000,000
        // bytes, or 3906.25 MB, and read as 3907.
        const uint64_t bytes = count * movie.MovieHeader.Width * movie.MovieHeader.Height * sizeof(uint16_t);
        if (bytes > kMedianMostBytes)
            return "the median of " + std::to_string(count) + " frames would hold " +
                   std::to_string((bytes + (1 << 20) - 1) >> 20) +
                   " MB of samples, more than the 2 GB it may hold: choose fewer frames (a shorter range or a step)";
    }
    return "";
}

std::string UnreadableFramesText(size_t count) {
    return std::to_string(count) + (count == 1 ? " frame could not be read" : " frames could not be read");
}

// Gives, for example, "qmvtool project: max of frames 0-99 every 3rd", with the background range
// after it when there is one.
std::string ProjectionDescription(const ProjectionRequest& r) {
    std::string text = std::string("qmvtool project: ") + ProjectionStatName(r.stat) + " of frames " +
                       std::to_string(r.first) + "-" + std::to_string(r.last) + " every " + OrdinalText(r.step);
    if (r.background)
        text += ", minus the mean of frames " + std::to_string(r.backgroundFirst) + "-" +
                std::to_string(r.backgroundLast);
    return text;
}

ProjectionResult RunProjection(const QmvMovie& movie, const ProjectionRequest& r, const CancelToken& cancel,
                               const std::function<void(uint64_t done, uint64_t total)>& progress) {
    ProjectionResult out;
    // Everything below relies on this check: frames that exist, ranges that run forwards and a
    // median that fits its limit.
    out.problem = ProjectionRequestProblem(movie, r, movie.Path);
    if (!out.problem.empty()) return out;
    out.width = movie.MovieHeader.Width;
    out.height = movie.MovieHeader.Height;
    const size_t pixels = size_t{out.width} * out.height;
    out.total = ProjectionFrameCount(r.first, r.last, r.step);
    const uint32_t backgroundCount = r.background ? r.backgroundLast - r.backgroundFirst + 1 : 0;
    // Progress is counted over both passes together, so that it does not start again after the
    // background.
    const uint64_t all = uint64_t{backgroundCount} + out.total;
    const std::string unopenable = "can't open '" + movie.Path + "'";

    // The background: the mean of its frames, each sum exact in double.
    std::vector<double> background;
    if (r.background) {
        background.assign(pixels, 0.0);
        const bool opened = ReadFrames(
            movie, r.backgroundFirst, 1, backgroundCount, r.jobs, cancel,
            [&](uint64_t n) {
                if (progress) progress(n, all);
            },
            [&](uint32_t frame, const Slot& slot) {
                // An unreadable frame is recorded but not added to backgroundUsed, so the mean is
                // taken over the frames that were really summed.
                if (slot.fault) {
                    out.backgroundUnreadable.push_back({frame, slot.fault.Kind, slot.fault.Reason()});
                    return;
                }
                ++out.backgroundUsed;
                for (size_t p = 0; p < pixels; ++p) background[p] += slot.samples[p];
            });
        if (!opened) {
            out.problem = unopenable;
            return out;
        }
        // Any cancel ends the run here, because the main pass is still to come.
        if (cancel.Cancelled()) {
            out.cancelled = true;
            out.problem = "cancelled";
            return out;
        }
        // Returning here also keeps the division below from dividing by 0.
        if (out.backgroundUsed == 0) {
            out.problem = "the background can't be computed: none of its " + std::to_string(backgroundCount) +
                          " frames could be read";
            return out;
        }
        for (double& b : background) b /= out.backgroundUsed;
    }

    // One frame's worth of state per statistic; the median keeps the frames.
    std::vector<double> first, second;  // max/min, or Welford's mean and sum of squared deviations
    // Whole frames one after another, in the order they were folded: pixel p of the k-th frame
    // read is at k * pixels + p. Reserving the full size first avoids growing, which would hold
    // the old and the new block at once.
    std::vector<uint16_t> kept;
    if (r.stat == ProjectionStat::Median)
        kept.reserve(size_t{out.total} * pixels);
    else
        first.assign(pixels, 0.0);
    if (r.stat == ProjectionStat::Std) second.assign(pixels, 0.0);
    const bool opened = ReadFrames(
        movie, r.first, r.step, out.total, r.jobs, cancel,
        [&](uint64_t n) {
            // Goes on from the background's count: after 10 background frames, the first of 50 is
            // reported as 11 of 60.
            if (progress) progress(backgroundCount + n, all);
        },
        [&](uint32_t frame, const Slot& slot) {
            if (slot.fault) {
                out.unreadable.push_back({frame, slot.fault.Kind, slot.fault.Reason()});
                return;
            }
            const uint16_t* s = slot.samples.data();
            // Asks whether any frame has been folded yet, not whether this is the first of the
            // range. If the first frame can't be read, the next one still sets the starting
            // values; otherwise a minimum would be stuck at the initial 0. It must be taken before
            // used is raised.
            const bool firstFrame = out.used == 0;
            const double n = ++out.used;
            switch (r.stat) {
                case ProjectionStat::Max:
                    for (size_t p = 0; p < pixels; ++p)
                        first[p] = firstFrame ? s[p] : std::max<double>(first[p], s[p]);
                    break;
                case ProjectionStat::Min:
                    for (size_t p = 0; p < pixels; ++p)
                        first[p] = firstFrame ? s[p] : std::min<double>(first[p], s[p]);
                    break;
                case ProjectionStat::Mean:
                    // A running mean over the n frames read so far: 10, 20 and 60 give 10, 15 and
                    // then 30.
                    for (size_t p = 0; p < pixels; ++p) first[p] += (s[p] - first[p]) / n;
                    break;
                case ProjectionStat::Std:
                    for (size_t p = 0; p < pixels; ++p) {
                        // The difference is taken from the old mean and multiplied below by the
                        // difference from the new one, so first must be updated between the two.
                        // For 2, 4 and 9 the mean goes 2, 3, 5 and the sum 0, 2, 26, which ends as
                        // the square root of 26 / 2, about 3.61.
                        const double delta = s[p] - first[p];
                        first[p] += delta / n;
                        second[p] += delta * (s[p] - first[p]);
                    }
                    break;
                case ProjectionStat::Median:
                    kept.insert(kept.end(), s, s + pixels);
                    break;
            }
        });
    if (!opened) {
        out.problem = unopenable;
        return out;
    }
    // A cancel that arrives once every frame has been folded or listed as unreadable is ignored,
    // as the result is already complete.
    if (cancel.Cancelled() && out.used + out.unreadable.size() < out.total) {
        out.cancelled = true;
        out.problem = "cancelled";
        return out;
    }
    if (out.used == 0) {
        out.problem = "none of the " + std::to_string(out.total) + " frames could be read";
        return out;
    }

    switch (r.stat) {
        case ProjectionStat::Max:
        case ProjectionStat::Min:
        case ProjectionStat::Mean:
            out.values = std::move(first);
            break;
        case ProjectionStat::Std:
            out.values.resize(pixels);
            // This is the sample deviation, divided by one less than the frames used. A single
            // frame says nothing about spread, so its pixels become NaN and not 0, which would
            // read as no variation.
            for (size_t p = 0; p < pixels; ++p)
                out.values[p] = out.used < 2 ? std::numeric_limits<double>::quiet_NaN()
                                             : std::sqrt(second[p] / (out.used - 1));
            break;
        case ProjectionStat::Median: {
            out.values.resize(pixels);
            // Sized by the frames read, not by the total, as unreadable ones left nothing in kept.
            std::vector<uint16_t> column(out.used);
            for (size_t p = 0; p < pixels; ++p) {
                // The column is filled afresh for each pixel, so it does no harm that Median
                // reorders it.
                for (size_t k = 0; k < out.used; ++k) column[k] = kept[k * pixels + p];
                out.values[p] = Median(column);
            }
            break;
        }
    }
    // A value the same for every frame of a pixel moves its max, min, mean
    // and median alike and leaves its spread as it is.
    if (r.background && r.stat != ProjectionStat::Std)
        for (size_t p = 0; p < pixels; ++p) out.values[p] -= background[p];
    // Reached only with values in place; each earlier return has set problem instead.
    out.ran = true;
    return out;
}

std::string OrdinalText(uint32_t n) {
    // The last two digits decide first, because 11, 12 and 13 take "th" in every hundred: 112
    // gives "112th", while 122 gives "122nd".
    const uint32_t tens = n % 100;
    const char* suffix = "th";
    if (tens < 11 || tens > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}
