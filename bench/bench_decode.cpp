// Decoding a 1024 x 1024 12-bit JPEG-2000 frame from memory, beside
// OpenJPEG's own command-line decoder on the same code stream (which also
// pays for starting a process and writing its output file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieLoader.h"
#include "qmvwriter/QmvWriter.h"

namespace {

constexpr uint16_t kSide = 1024;
constexpr uint16_t kDepth = 12;

// A smooth structure with noise, like a camera frame.
const qmvwriter::Bytes& CodeStream() {
    static const qmvwriter::Bytes stream = [] {
        std::vector<uint16_t> samples(size_t{kSide} * kSide);
        uint32_t noise = 12345;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const double v = 1500 + 1200 * std::sin(x * 0.01) * std::cos(y * 0.013) + (noise >> 28);
                samples[size_t{y} * kSide + x] = static_cast<uint16_t>(v);
            }
        return qmvwriter::EncodeJpeg2000(samples, kSide, kSide, kDepth, {.jp2File = false});
    }();
    return stream;
}

void BM_DecodeFrame(benchmark::State& state) {
    const qmvwriter::Bytes& stream = CodeStream();
    std::vector<uint8_t> raw(RawFrameBytes(kSide, kSide, kDepth));
    const int format = DecoderFormatFor(CodecKind::Jpc);
    for (auto _ : state) {
        if (!DecodeJpeg2000Frame(format, stream.data(), static_cast<uint32_t>(stream.size()), {kSide, kSide, kDepth},
                                 raw.data()))
            state.SkipWithError("decoding failed");
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// opj_decompress on the same code stream, with as many threads as we use.
void BM_OpjDecompress(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "qmvbench_decode";
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "frame.j2k").string(), out = (dir / "frame.pgm").string();
    qmvwriter::WriteFile(in, CodeStream());
    const std::string command = "opj_decompress -threads ALL_CPUS -quiet -i " + in + " -o " + out + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("opj_decompress failed or is missing");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpjDecompress)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
