// Mapping a 1024 x 1024 frame through the intensity window, against a plain
// copy of the same raw frame in the same run, and rebuilding the look-up
// table after a limit change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/BitmapInfo.h"
#include "imaging/PixelMap.h"

namespace {

constexpr uint32_t kSide = 1024;

// A camera-like frame: a smooth gradient over the whole range of `depth`
// bits with noise, so that samples fall on both sides of the window and
// inside it. Samples are stored as the raw frame stores them.
std::vector<uint8_t> MakeFrame(uint16_t depth) {
    const uint32_t bytes = depth <= 8 ? 1 : 2;
    const uint32_t top = (1u << depth) - 1;
    std::vector<uint8_t> raw(size_t{kSide} * kSide * bytes);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, top / 50.0);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const double v = double(top) * (x + y) / (2.0 * kSide) + noise(random);
            const auto s = static_cast<uint32_t>(std::clamp(v, 0.0, double(top)));
            const size_t i = (size_t{y} * kSide + x) * bytes;
            raw[i] = static_cast<uint8_t>(s);
            if (bytes == 2) raw[i + 1] = static_cast<uint8_t>(s >> 8);
        }
    return raw;
}

void BM_CopyRaw(benchmark::State& state) {
    const auto depth = static_cast<uint16_t>(state.range(0));
    const std::vector<uint8_t> raw = MakeFrame(depth);
    std::vector<uint8_t> copy(raw.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}
BENCHMARK(BM_CopyRaw)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_MapIntensity(benchmark::State& state) {
    const auto depth = static_cast<uint16_t>(state.range(0));
    const std::vector<uint8_t> raw = MakeFrame(depth);
    const int32_t top = (1 << depth) - 1;
    const int32_t lo = top / 10, hi = top - top / 10;
    std::vector<uint8_t> mapped(size_t{MappedStrideFor(kSide)} * kSide);
    IntensityTable table;
    for (auto _ : state) {
        if (!MapIntensity(raw.data(), kSide, kSide, depth, lo, hi, mapped.data(), MappedStrideFor(kSide), table))
            state.SkipWithError("no table");
        benchmark::DoNotOptimize(mapped.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}
BENCHMARK(BM_MapIntensity)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);

// A new window on every iteration, as while the user drags a limit line.
void BM_TableRebuild(benchmark::State& state) {
    const auto depth = static_cast<uint16_t>(state.range(0));
    IntensityTable table;
    int32_t lo = 0;
    for (auto _ : state) {
        lo = (lo + 1) & 0xFF;
        if (!table.Prepare(lo, lo + 4000, depth)) state.SkipWithError("no table");
        benchmark::DoNotOptimize(table.Values());
    }
}
BENCHMARK(BM_TableRebuild)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
