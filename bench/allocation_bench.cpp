// What a frame-sized buffer costs to get from the allocator, zeroed: the price of every
// per-frame allocation of the renderer (its output picture, the luma plane, the effect
// fields). With the programs' allocator tuning glibc keeps such memory between frames; the
// Windows heap gives blocks this large pages of their own each time and returns them on
// free, which under Wine costs milliseconds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

void allocateZeroed(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<std::uint8_t> buffer(bytes);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

// An 8-bit RGB frame, and a float RGB plane of the same size.
BENCHMARK(allocateZeroed)
    ->Name("allocate_zeroed/640x480_rgb8")
    ->Arg(640 * 480 * 3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(allocateZeroed)
    ->Name("allocate_zeroed/640x480_rgb_float")
    ->Arg(640 * 480 * 12)
    ->Unit(benchmark::kMillisecond);
