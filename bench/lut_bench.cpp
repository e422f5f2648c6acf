// LUT lookup speed: the double-precision sample against the float sampleFast, one
// 640x480 frame's worth of colours through a baked 33^3 look.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/files/builtin_styles.h"
#include "bench/synthetic_frame.h"
#include "engine/lut/bake.h"
#include "engine/lut/cube.h"

namespace {

using plsh::float3;

const plab::lut::CubeLut& bakedLook() {
    static const plab::lut::CubeLut look = [] {
        const lumetra::LoadedStyle loaded = lumetra::loadBuiltinStyle(208);
        return plab::lut::bakeStyle(loaded.document.style, loaded.lut.get(), plab::lut::kDefaultBakeSize);
    }();
    return look;
}

// The colours of the synthetic camera frame, sRGB-encoded in 0..1 as the renderer hands
// them to the LUT.
const std::vector<float3>& frameColours() {
    static const std::vector<float3> colours = [] {
        const plab::pipeline::Image8 frame = lumetra::bench::syntheticFrame(640, 480);
        std::vector<float3> out;
        for (std::size_t i = 0; i < frame.pixels().size(); i += 3) {
            out.push_back({frame.pixels()[i] / 255.0f, frame.pixels()[i + 1] / 255.0f, frame.pixels()[i + 2] / 255.0f});
        }
        return out;
    }();
    return colours;
}

template <float3 (*Lookup)(const plab::lut::CubeLut&, float3)>
void lookUpFrame(benchmark::State& state) {
    const plab::lut::CubeLut& look = bakedLook();
    const std::vector<float3>& colours = frameColours();
    for (auto _ : state) {
        float3 sum{};
        for (const float3& c : colours) {
            const float3 v = Lookup(look, c);
            sum = {sum.x + v.x, sum.y + v.y, sum.z + v.z};
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns/pixel"] = benchmark::Counter(static_cast<double>(colours.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(lookUpFrame<plab::lut::sample>)->Name("lut_640x480/sample_double")->Unit(benchmark::kMillisecond);
BENCHMARK(lookUpFrame<plab::lut::sampleFast>)->Name("lut_640x480/sample_fast")->Unit(benchmark::kMillisecond);

}  // namespace
