// qmvtool export of a raw movie of 1,000 frames of 1024 x 1024 pixels,
// 12-bit, as one TIFF stack beside the same frames as raw files:
//   bin      qmvtool export --all --format bin            (the baseline)
//   tiff     qmvtool export --all --format tiff            (uncompressed)
//   deflate  qmvtool export --all --format tiff --compression deflate
//   lzw      qmvtool export --all --format tiff --compression lzw
// all on every core (qmvtool's default jobs). The runs take turns, round
// after round, so that a machine busy with other work slows them alike; the
// medians, their ratios to bin and the sizes of the files are printed.
//
//   bench_tiff [ROUNDS [FRAMES]]     (default: 3 rounds, 1000 frames)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessTiming.h"
#include "qmvwriter/QmvWriter.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Time;
using bench::Timing;

constexpr uint16_t kSide = 1024;
constexpr uint16_t kDepth = 12;

// A camera-like 12-bit frame: a dark offset, a smooth bright structure that
// drifts from frame to frame, and noise of a few counts that grows with the
// signal.
class FrameMaker {
public:
    FrameMaker() : columns_(4 * kSide), rows_(kSide) {
        for (size_t x = 0; x < columns_.size(); ++x) columns_[x] = std::sin(x * 0.006);
        for (size_t y = 0; y < rows_.size(); ++y) rows_[y] = std::cos((y - 512.0) * 0.004);
    }

    qmvwriter::Bytes Frame(int frame) {
        std::vector<uint16_t> samples(size_t{kSide} * kSide);
        uint32_t noise = 2463534242u + static_cast<uint32_t>(frame) * 7919u;
        const size_t shift = static_cast<size_t>(frame * 3) % (3 * kSide);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                const double signal = 1400 * (1 + columns_[x + shift] * rows_[y]);
                // Two uniform draws: a bell-shaped spread of about the
                // signal's square root over 5.
                const double spread = std::sqrt(signal) / 5;
                const double n = ((noise & 0xFF) + (noise >> 24) - 255.0) / 255.0 * spread * 2;
                samples[size_t{y} * kSide + x] = static_cast<uint16_t>(std::clamp(100 + signal + n, 0.0, 4095.0));
            }
        return qmvwriter::RawPayload(samples, kDepth);
    }

private:
    std::vector<double> columns_, rows_;
};

// Writes the movie record by record, not holding it in memory.
bool WriteMovie(const std::string& path, int frames) {
    QmvHeader header = qmvwriter::MakeHeader(kSide, kSide, kDepth, "");
    header.NumFrames = static_cast<uint32_t>(frames);
    const qmvwriter::Bytes head = qmvwriter::BuildMovie(header, {}, false);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    FrameMaker maker;
    for (int i = 0; i < frames && out; ++i) {
        const qmvwriter::Bytes payload = maker.Frame(i);
        QmvRecordHeader record{static_cast<uint32_t>(kQmvRecordHeaderBytes + payload.size()), i / 2000.0};
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
        out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    }
    return static_cast<bool>(out);
}

uintmax_t FolderBytes(const fs::path& dir) {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) total += entry.file_size();
    return total;
}

struct Kind {
    const char* name;
    std::string args;  // after "qmvtool export MOVIE --all"
    fs::path out;      // a folder for bin, else the file
    std::vector<double> wall = {}, cpu = {};
    uintmax_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int frames = argc > 2 ? std::max(2, std::atoi(argv[2])) : 1000;

    const fs::path dir = fs::temp_directory_path() / "qmvbench_tiff";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string movie = (dir / "movie.qmv").string();
    std::printf("making %d raw frames of %u x %u, %u bits ...\n", frames, kSide, kSide, kDepth);
    if (!WriteMovie(movie, frames)) {
        std::fprintf(stderr, "bench_tiff: can't write %s\n", movie.c_str());
        fs::remove_all(dir);
        return 1;
    }

    std::vector<Kind> kinds = {
        {"bin", "--format bin --out " + (dir / "bin").string(), dir / "bin"},
        {"tiff", "--format tiff --out " + (dir / "none.tif").string(), dir / "none.tif"},
        {"deflate", "--format tiff --compression deflate --out " + (dir / "deflate.tif").string(), dir / "deflate.tif"},
        {"lzw", "--format tiff --compression lzw --out " + (dir / "lzw.tif").string(), dir / "lzw.tif"},
    };
    const std::string tool = std::string(QMVTOOL_PATH) + " export " + movie + " --all ";
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d:", r + 1);
        for (Kind& k : kinds) {
            fs::remove_all(k.out);
            if (std::string(k.name) == "bin") fs::create_directories(k.out);
            const Timing t = Time(tool + k.args);
            if (!t.ok) {
                std::fprintf(stderr, "\nbench_tiff: the %s run failed\n", k.name);
                fs::remove_all(dir);
                return 1;
            }
            k.bytes = fs::is_directory(k.out) ? FolderBytes(k.out) : fs::file_size(k.out);
            k.wall.push_back(t.wall);
            k.cpu.push_back(t.cpu);
            fs::remove_all(k.out);
            std::printf(" %s %.2f s", k.name, t.wall);
            std::fflush(stdout);
        }
        std::printf("\n");
    }

    const double bin = Median(kinds[0].wall);
    for (const Kind& k : kinds) {
        std::printf("%-8s median wall %7.3f s  cpu %7.2f s  %6.1f MB  %.3f of raw  wall / bin %.2f\n", k.name,
                    Median(k.wall), Median(k.cpu), k.bytes / 1e6, double(k.bytes) / kinds[0].bytes,
                    Median(k.wall) / bin);
    }
    std::printf("tiff / bin wall time: %.2f\n", Median(kinds[1].wall) / bin);
    fs::remove_all(dir);
    return 0;
}
