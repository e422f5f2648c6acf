// What the per-frame face work costs the capture thread: FrameWork::prepare and the skin
// preview on the portrait at the working size, with the real face networks running on
// their own workers at their own pace (detection every 150 ms, face mesh every 80 ms), as
// the live path runs them. The networks' time is not in these figures; it is spent on the
// workers' threads.
//
//   build/release/bin/lumetra_frame_work_bench

#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "app/capture_api/preview_grade.h"
#include "app/capture/frame_work.h"
#include "app/files/builtin_styles.h"
#include "app/photo/photo_decode.h"
#include "engine/grade/build_uniforms.h"
#include "engine/image/image_scale.h"

namespace {

using namespace std::chrono_literals;
using lumetra::FrameWork;
using lumetra::FrameWorkResult;
using lumetra::PreviewGrade;
using lumetra::SkinPreview;

const plab::pipeline::Image8& portrait() {
    static const plab::pipeline::Image8 image = plab::pipeline::fitNearest(
        lumetra::decodePhoto(std::string(LUMETRA_TEST_DATA) + "/astronaut.png").image, 640, 480);
    return image;
}

// A built-in style, with its makeup switched on or off (its lipstick strength is 40).
PreviewGrade grade(int resource, bool makeup) {
    const lumetra::LoadedStyle loaded = lumetra::loadBuiltinStyle(resource);
    PreviewGrade g;
    g.uniforms = plab::pipeline::buildUniforms(loaded.document.style, plab::style::SceneCorrection{});
    g.lut = loaded.lut;
    if (loaded.document.style.makeup) g.makeup = *loaded.document.style.makeup;
    g.makeup.enabled = makeup;
    return g;
}

// Runs frames at 30 a second until the face is tracked, so the timed frames do full work.
void warmUp(FrameWork& work, const PreviewGrade& g, SkinPreview preview, FrameWorkResult& result) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        work.prepare(portrait(), g, preview, 0, std::chrono::steady_clock::now(), result);
        const bool tracked = result.trackedFace && result.trackedFace->visibility >= 1.0f;
        if (result.faceBox && (tracked || !lumetra::makeupActive(g.makeup))) return;
        std::this_thread::sleep_for(33ms);
    }
}

// Arguments: the style, and makeup off (0) or on (1). The built-in styles have skin
// protection on, so with makeup every frame runs detection, tracking, the makeup shape, the
// skin model and the mask.
void prepareFrame(benchmark::State& state, SkinPreview preview) {
    FrameWork work;
    const PreviewGrade g = grade(static_cast<int>(state.range(0)), state.range(1) != 0);
    FrameWorkResult result;
    warmUp(work, g, preview, result);
    if (!result.faceBox) state.SkipWithError("no face found on the portrait");
    for (auto _ : state) {
        work.prepare(portrait(), g, preview, 0, std::chrono::steady_clock::now(), result);
        if (preview != SkinPreview::none) benchmark::DoNotOptimize(work.diagnostics(portrait()));
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        std::this_thread::sleep_for(33ms - 2ms);  // the camera's pace, so the workers keep theirs
        state.ResumeTiming();
    }
    state.counters["makeup"] = result.makeupShape && result.makeupShape->lipOpacity > 0 ? 1 : 0;
    state.counters["skin_mask"] = result.faceMask.empty() ? 0 : 1;
}

void BM_FrameWork(benchmark::State& state) { prepareFrame(state, SkinPreview::none); }
void BM_FrameWorkSkinCheckPreview(benchmark::State& state) { prepareFrame(state, SkinPreview::check); }

BENCHMARK(BM_FrameWork)
    ->Args({204, 1})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Iterations(150)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkSkinCheckPreview)->Args({204, 1})->Iterations(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
