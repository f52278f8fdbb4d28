// qmvtool trace against qmvtool export --all --format bin of the same
// frames, both on every core:
//   raw       a 16 x 16 region over 1,000 frames of 1024 x 1024 12-bit raw;
//   j2k ...   a 32 x 32 region over 200 frames of 1024 x 1024 12-bit
//             JPEG-2000 code streams with 64 x 64 code blocks, in tiles of
//             256 x 256 and in one tile.
// The trace reads only the region (rows of raw frames, the area of a code
// stream); the export reads and decodes every frame whole and writes it.
// The runs take turns, round after round, so that a machine busy with other
// work slows them alike; the medians and their ratios are printed, one line
// per movie:
//   raw: trace 0.081 s, export 6.120 s, export / trace 75.6
// and how soon a background trace (as a window runs it) of the raw movie
// tells of its first frame.
//
//   bench_trace [ROUNDS [RAW_FRAMES]]     (default: 3 rounds, 1000 raw frames)
#include <openjpeg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraFrames.h"
#include "ProcessTiming.h"
#include "analysis/Trace.h"
#include "base/WorkerPool.h"
#include "qmvwriter/QmvWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kSide = 1024;
constexpr uint16_t kDepth = 12;
constexpr int kJpegFrames = 200;
constexpr int kDistinctStreams = 8;  // encoded once, repeated through the movie

// Writes a movie frame by frame, without holding it in memory.
bool WriteMovie(const std::string& path, const char* codec, int frames,
                const std::function<qmvwriter::Bytes(int)>& payload) {
    std::ofstream out(path, std::ios::binary);
    QmvHeader header = qmvwriter::MakeHeader(kSide, kSide, kDepth, codec);
    header.NumFrames = static_cast<uint32_t>(frames);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    for (int i = 0; i < frames && out; ++i) {
        const qmvwriter::Bytes bytes = payload(i);
        const QmvRecordHeader record{static_cast<uint32_t>(bytes.size() + kQmvRecordHeaderBytes), i / 10000.0};
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return static_cast<bool>(out);
}

// A raw movie written by WriteMovie, opened; null when it cannot be.
SharedMovie OpenRawMovie(const std::string& path) {
    auto movie = std::make_shared<QmvMovie>();
    std::string message;
    if (!OpenQmvMovie(path.c_str(), *movie, message)) return nullptr;
    return movie;
}

// Seconds from the start of a background trace of the whole raw movie
// until it tells of its first frame, as a window opening on it would wait.
double FirstPointSeconds(const SharedMovie& movie) {
    std::mutex mutex;
    std::condition_variable told;
    bool first = false;
    BackgroundTrace trace;
    TraceRequest request;
    request.region = {504, 504, 16, 16};
    const auto start = std::chrono::steady_clock::now();
    trace.Start(movie, request, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        first = true;
        told.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    told.wait(lock, [&] { return first; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lock.unlock();
    trace.Stop();
    return seconds;
}

struct Pair {
    std::string name;
    std::string trace, exportAll;  // the two commands
    std::vector<double> traceWall, exportWall;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int rawFrames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const unsigned cores = DefaultWorkerCount();
    const fs::path dir = fs::temp_directory_path() / "qmvbench_trace";
    fs::remove_all(dir);
    const fs::path exported = dir / "exported";
    fs::create_directories(exported);
    const std::string tool = QMVTOOL_PATH;
    const std::string jobs = " --jobs " + std::to_string(cores);

    std::vector<Pair> pairs;
    std::printf("writing %d raw frames of %u x %u, %u bits ...\n", rawFrames, kSide, kSide, kDepth);
    const std::string raw = (dir / "raw.qmv").string();
    std::vector<uint16_t> samples(size_t{kSide} * kSide);
    const bool rawWritten = WriteMovie(raw, "", rawFrames, [&](int frame) {
        for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint16_t>((k * 7 + frame) & 0xFFF);
        return qmvwriter::RawPayload(samples, kDepth);
    });
    if (!rawWritten) {
        std::fprintf(stderr, "bench_trace: can't write %s\n", raw.c_str());
        return 1;
    }
    pairs.push_back({"raw",
                     tool + " trace " + raw + " --region 504,504,16,16" + jobs,
                     tool + " export " + raw + " --all --format bin" + jobs + " --out " + exported.string(),
                     {},
                     {}});

    for (int tile : {256, 0}) {
        const std::string name = tile ? "j2k tiles 256" : "j2k untiled";
        std::printf("encoding %d code streams for %s ...\n", kDistinctStreams, name.c_str());
        qmvwriter::Jpeg2000Options options;
        options.jp2File = false;
        options.tune = [tile](opj_cparameters_t& p, opj_image_t&) {
            p.cblockw_init = p.cblockh_init = 64;
            if (tile) {
                p.tile_size_on = OPJ_TRUE;
                p.cp_tdx = p.cp_tdy = tile;
            }
        };
        std::vector<qmvwriter::Bytes> streams;
        for (int i = 0; i < kDistinctStreams; ++i) {
            streams.push_back(qmvwriter::EncodeJpeg2000(bench::CameraFrame(kSide, i), kSide, kSide, kDepth, options));
            if (streams.back().empty()) {
                std::fprintf(stderr, "bench_trace: can't encode the code streams\n");
                return 1;
            }
        }
        const std::string movie = (dir / (tile ? "tiled.qmv" : "untiled.qmv")).string();
        if (!WriteMovie(movie, "JPC", kJpegFrames, [&](int i) { return streams[i % kDistinctStreams]; })) {
            std::fprintf(stderr, "bench_trace: can't write %s\n", movie.c_str());
            return 1;
        }
        pairs.push_back({name,
                         tool + " trace " + movie + " --region 496,496,32,32" + jobs,
                         tool + " export " + movie + " --all --format bin" + jobs + " --out " + exported.string(),
                         {},
                         {}});
    }

    const SharedMovie rawFramesRead = OpenRawMovie(raw);
    if (!rawFramesRead || rawFramesRead->FrameCount() != static_cast<uint32_t>(rawFrames)) {
        std::fprintf(stderr, "bench_trace: can't open %s\n", raw.c_str());
        return 1;
    }
    std::vector<double> firstPoint;
    for (int r = 0; r < rounds; ++r) {
        firstPoint.push_back(FirstPointSeconds(rawFramesRead));
        std::printf("round %d: first point of a background trace after %.4f s\n", r + 1, firstPoint.back());
        for (Pair& p : pairs) {
            const bench::Timing t = bench::Time(p.trace);
            const bench::Timing e = bench::Time(p.exportAll);
            fs::remove_all(exported);
            fs::create_directories(exported);
            if (!t.ok || !e.ok) {
                std::fprintf(stderr, "bench_trace: a run failed: %s\n", (t.ok ? p.exportAll : p.trace).c_str());
                fs::remove_all(dir);
                return 1;
            }
            std::printf("round %d, %s: trace %.3f s (cpu %.2f), export %.3f s (cpu %.2f)\n", r + 1, p.name.c_str(),
                        t.wall, t.cpu, e.wall, e.cpu);
            std::fflush(stdout);
            p.traceWall.push_back(t.wall);
            p.exportWall.push_back(e.wall);
        }
    }
    std::printf("median wall times on %u cores, %d raw frames and %d JPEG-2000 frames:\n", cores, rawFrames,
                kJpegFrames);
    for (const Pair& p : pairs) {
        const double t = bench::Median(p.traceWall), e = bench::Median(p.exportWall);
        std::printf("%s: trace %.3f s, export %.3f s, export / trace %.1f\n", p.name.c_str(), t, e, e / t);
    }
    std::printf("first point of a background trace over %d raw frames: %.4f s\n", rawFrames, bench::Median(firstPoint));
    fs::remove_all(dir);
    return 0;
}
