// Frame rendering speed: the identity grade and every built-in style on a camera-sized
// frame, and the heaviest style on a 24-megapixel photo. Times are wall-clock, since the
// render runs on several threads; "ms/frame" is that time per render and "Mpx" the
// megapixels rendered per second.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <benchmark/benchmark.h>

#include "app/files/builtin_styles.h"
#include "app/runtime/allocator_tuning.h"
#include "bench/synthetic_frame.h"
#include "engine/grade/build_uniforms.h"
#include "engine/lut/cube.h"
#include "engine/render/renderer.h"

namespace {

using plab::pipeline::Image8;

struct Grade {
    plsh::PipelineUniforms uniforms;
    std::shared_ptr<const plab::lut::CubeLut> lut;
};

Grade identityGrade() {
    return {plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{}), nullptr};
}

// A built-in style as the window would send it with no scene correction.
Grade builtinGrade(int resource) {
    const lumetra::LoadedStyle loaded = lumetra::loadBuiltinStyle(resource);
    return {plab::pipeline::buildUniforms(loaded.document.style, plab::style::SceneCorrection{}), loaded.lut};
}

// Frames are drawn once per size and shared by every benchmark of that size.
const Image8& frameOfSize(std::int32_t width, std::int32_t height) {
    static std::map<std::pair<std::int32_t, std::int32_t>, Image8> frames;
    auto found = frames.find({width, height});
    if (found == frames.end()) {
        found = frames.emplace(std::pair{width, height}, lumetra::bench::syntheticFrame(width, height)).first;
    }
    return found->second;
}

void renderFrames(benchmark::State& state, const Grade& grade, std::int32_t width, std::int32_t height) {
    const Image8& frame = frameOfSize(width, height);
    std::uint32_t frameNumber = 0;  // advances like the camera's, so dither and grain change
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Image8 graded =
            plab::pipeline::renderSrgbImage(frame, grade.uniforms, frameNumber++, grade.lut.get(), {}, nullptr);
        benchmark::DoNotOptimize(graded.data());
        benchmark::ClobberMemory();
    }
    const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double megapixels = static_cast<double>(width) * static_cast<double>(height) / 1e6;
    state.counters["ms/frame"] = benchmark::Counter(elapsedMs, benchmark::Counter::kAvgIterations);
    state.counters["Mpx"] = benchmark::Counter(static_cast<double>(state.iterations()) * megapixels,
                                               benchmark::Counter::kIsRate);
}

// The same render as the live engine does it: into the picture and scratch of the frame
// before, so that no frame allocates anything.
void renderKept(benchmark::State& state, const Grade& grade, std::int32_t width, std::int32_t height) {
    const Image8& frame = frameOfSize(width, height);
    std::uint32_t frameNumber = 0;
    Image8 graded;
    plab::pipeline::RenderScratch scratch;
    for (auto _ : state) {
        plab::pipeline::renderSrgbImageInto(frame, grade.uniforms, frameNumber++, grade.lut.get(), {}, nullptr,
                                            plab::pipeline::WorkerPool::shared(), plab::pipeline::RenderPath::automatic,
                                            graded, scratch);
        benchmark::DoNotOptimize(graded.data());
        benchmark::ClobberMemory();
    }
}

// The same render at a camera's pace: the machine idles between frames as it does live, so
// each render starts with cooler caches and sleeping worker threads. Only the render counts.
void renderPaced(benchmark::State& state, const Grade& grade, std::int32_t width, std::int32_t height) {
    const Image8& frame = frameOfSize(width, height);
    std::uint32_t frameNumber = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        const auto start = std::chrono::steady_clock::now();
        Image8 graded =
            plab::pipeline::renderSrgbImage(frame, grade.uniforms, frameNumber++, grade.lut.get(), {}, nullptr);
        benchmark::DoNotOptimize(graded.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

benchmark::internal::Benchmark* addRender(const std::string& name, Grade grade, std::int32_t width,
                                          std::int32_t height) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [grade = std::move(grade), width, height](benchmark::State& state) {
                                            renderFrames(state, grade, width, height);
                                        })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void registerRenders() {
    addRender("render_640x480/identity", identityGrade(), 640, 480);
    for (int resource = lumetra::kFirstBuiltinStyle; resource <= lumetra::kLastBuiltinStyle; ++resource) {
        addRender("render_640x480/style_" + std::to_string(resource), builtinGrade(resource), 640, 480);
    }
    benchmark::RegisterBenchmark("render_640x480_kept/style_200",
                                 [grade = builtinGrade(200)](benchmark::State& state) {
                                     renderKept(state, grade, 640, 480);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("render_640x480_every_33ms/style_200",
                                 [grade = builtinGrade(200)](benchmark::State& state) {
                                     renderPaced(state, grade, 640, 480);
                                 })
        ->UseManualTime()
        ->Iterations(150)
        ->Unit(benchmark::kMillisecond);
    // A full-size photo export with the heaviest style; a few runs are enough at this size.
    addRender("render_6000x4000/style_200", builtinGrade(200), 6000, 4000)->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
    lumetra::keepFrameBuffersAllocated();  // as the programs do
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerRenders();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
