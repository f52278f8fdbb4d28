// Demosaicing one 1024 x 1024 frame, as the playback thread does for every
// frame of a colour movie, beside a plain copy of the same 8-bit frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/BitmapInfo.h"
#include "imaging/Demosaic.h"

namespace {

constexpr uint32_t kSide = 1024;

// The 8-bit frame, random values, owned by the benchmark that asks for it.
std::vector<uint8_t> MakeFrame() {
    std::vector<uint8_t> frame(size_t{MappedStrideFor(kSide)} * kSide);
    std::mt19937 random(1);
    for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
    return frame;
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> in = MakeFrame();
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

template <void (*Demosaic)(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t)>
void BM_Demosaic(benchmark::State& state) {
    const std::vector<uint8_t> in = MakeFrame();
    std::vector<uint8_t> out(size_t{RgbStrideFor(kSide)} * kSide);
    for (auto _ : state) {
        Demosaic(in.data(), MappedStrideFor(kSide), out.data(), RgbStrideFor(kSide), kSide, kSide);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Demosaic<DemosaicFourColumn>)->Name("BM_DemosaicFourColumn")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Demosaic<DemosaicBayer>)->Name("BM_DemosaicBayer")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
