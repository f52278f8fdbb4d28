// qmvtool export --all on a movie of 16 frames of 1024 x 1024 pixels, 12-bit
// JPEG-2000: with one worker, with two, as two one-worker exports side by
// side (what two workers could reach at best: the machine's own scaling),
// and beside OpenJPEG's own decoder (opj_decompress -threads 2 -ImgDir)
// turning the same code streams into raw files. The runs take turns, round
// after round, so that a machine busy with other work slows them alike; the
// medians and their ratios are printed.
//
//   bench_export [ROUNDS [FORMAT]]     (default: 3 rounds, format bin)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CameraFrames.h"
#include "ProcessTiming.h"
#include "qmvwriter/QmvWriter.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Time;
using bench::Timing;

constexpr uint16_t kSide = 1024;
constexpr uint16_t kDepth = 12;
constexpr int kFrames = 16;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string format = argc > 2 ? argv[2] : "bin";

    const fs::path dir = fs::temp_directory_path() / "qmvbench_export";
    fs::remove_all(dir);
    const fs::path streams = dir / "j2k", out1 = dir / "jobs1", out2 = dir / "jobs2", outA = dir / "pairA",
                   outB = dir / "pairB";
    for (const fs::path& d : {streams, out1, out2, outA, outB}) fs::create_directories(d);

    std::printf("making %d frames of %u x %u, %u bits, JPEG-2000 ...\n", kFrames, kSide, kSide, kDepth);
    std::vector<qmvwriter::Frame> frames;
    for (int i = 0; i < kFrames; ++i) {
        qmvwriter::Bytes stream =
            qmvwriter::EncodeJpeg2000(bench::CameraFrame(kSide, i), kSide, kSide, kDepth, {.jp2File = false});
        char name[32];
        std::snprintf(name, sizeof name, "frame%02d.j2k", i);
        if (stream.empty() || !qmvwriter::WriteFile((streams / name).string(), stream)) {
            std::fprintf(stderr, "bench_export: can't make the code streams\n");
            return 1;
        }
        frames.push_back({i / 2000.0, std::move(stream)});
    }
    const std::string movie = (dir / "movie.qmv").string();
    if (!qmvwriter::WriteFile(movie,
                              qmvwriter::BuildMovie(qmvwriter::MakeHeader(kSide, kSide, kDepth, "JPC"), frames))) {
        std::fprintf(stderr, "bench_export: can't write %s\n", movie.c_str());
        return 1;
    }

    const std::string tool = std::string(QMVTOOL_PATH) + " export " + movie + " --all --format " + format;
    const std::string jobs1 = tool + " --jobs 1 --out " + out1.string();
    const std::string jobs2 = tool + " --jobs 2 --out " + out2.string();
    // Both halves of the work at once, each export on one worker.
    const std::string pair = "(" + tool + " --jobs 1 --out " + outA.string() + " >/dev/null 2>&1 & " + tool +
                             " --jobs 1 --out " + outB.string() + " >/dev/null 2>&1 & wait)";
    const std::string opj = "opj_decompress -threads 2 -ImgDir " + streams.string() + " -OutFor RAW";
    const bool haveOpj = std::system("command -v opj_decompress >/dev/null 2>&1") == 0;
    if (!haveOpj) std::printf("opj_decompress is not installed: its run is left out\n");

    std::vector<double> wall1, wall2, wallPair, wallOpj, cpu1, cpu2, cpuOpj;
    for (int r = 0; r < rounds; ++r) {
        const Timing a = Time(jobs1);
        const Timing b = Time(jobs2);
        const Timing p = Time(pair);
        Timing c;
        if (haveOpj) {
            for (const auto& entry : fs::directory_iterator(streams))
                if (entry.path().extension() == ".raw") fs::remove(entry.path());
            c = Time(opj);
        }
        if (!a.ok || !b.ok || !p.ok || (haveOpj && !c.ok)) {
            std::fprintf(stderr, "bench_export: a run failed\n");
            return 1;
        }
        std::printf("round %d: jobs 1 %.3f s, jobs 2 %.3f s, two jobs 1 side by side %.3f s", r + 1, a.wall, b.wall,
                    p.wall);
        if (haveOpj) std::printf(", opj_decompress %.3f s", c.wall);
        std::printf("   (cpu %.2f / %.2f", a.cpu, b.cpu);
        if (haveOpj) std::printf(" / %.2f", c.cpu);
        std::printf(" s)\n");
        wall1.push_back(a.wall), wall2.push_back(b.wall), wallPair.push_back(p.wall), wallOpj.push_back(c.wall);
        cpu1.push_back(a.cpu), cpu2.push_back(b.cpu), cpuOpj.push_back(c.cpu);
    }

    const double m1 = Median(wall1), m2 = Median(wall2);
    std::printf("median wall: jobs 1 %.3f s, jobs 2 %.3f s", m1, m2);
    if (haveOpj) std::printf(", opj_decompress %.3f s", Median(wallOpj));
    std::printf("\njobs 2 / jobs 1 wall time: %.2f\n", m2 / m1);
    // Two exports side by side do twice the work: per export's worth of
    // work, the time they take against one export alone.
    std::printf("two jobs 1 side by side / (2 x jobs 1) wall time: %.2f (what two workers could reach)\n",
                Median(wallPair) / (2 * m1));
    if (haveOpj)
        std::printf("opj_decompress / jobs 2 wall time: %.2f (jobs 2 that much faster)\n", Median(wallOpj) / m2);
    std::printf("median cpu: jobs 1 %.2f s, jobs 2 %.2f s", Median(cpu1), Median(cpu2));
    if (haveOpj) std::printf(", opj_decompress %.2f s", Median(cpuOpj));
    std::printf("\n");
    fs::remove_all(dir);
    return 0;
}
