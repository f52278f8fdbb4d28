// Opening a long movie: only the record headers are read.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/UserMessage.h"
#include "movie/MovieLoader.h"
#include "qmvwriter/QmvWriter.h"

namespace {

// Writes a movie of tiny frames to the temporary folder, then times only LoadMovie on it,
// comparing the frame count after each load; writing and removing the file stay outside the timed
// loop.
std::string MakeLongMovie(uint32_t frames) {
    const auto path = std::filesystem::temp_directory_path() / ("qmvbench_" + std::to_string(frames) + ".qmv");
    std::vector<qmvwriter::Frame> records(frames);
    // 64 bytes are 8 x 8 samples of one byte; the fill value wraps, so record 256 holds zeros like
    // record 0.
    for (uint32_t i = 0; i < frames; ++i) records[i] = {i * 0.0001, qmvwriter::Bytes(64, uint8_t(i))};
    qmvwriter::WriteFile(path.string(), qmvwriter::BuildMovie(qmvwriter::MakeHeader(8, 8, 8), records));
    return path.string();
}

void BM_LoadMovie(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    const std::string path = MakeLongMovie(frames);
    for (auto _ : state) {
        const uint32_t n = FramesOf(LoadMovie(path.c_str()));
        if (n != frames) state.SkipWithError("movie did not load");
        benchmark::DoNotOptimize(n);
    }
    // Counts frames, not loads, so the rates of both movie lengths compare directly.
    state.SetItemsProcessed(state.iterations() * frames);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadMovie)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
