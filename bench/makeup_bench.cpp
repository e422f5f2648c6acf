// Cost of the makeup pass: a 640x480 camera frame with the synthetic test face and every
// makeup layer on, rendered with the identity grade (only the makeup region is shaded)
// and with the heaviest built-in style, each against the same render without makeup.
// The difference between a pair is what the makeup adds per frame.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/files/builtin_styles.h"
#include "bench/synthetic_frame.h"
#include "engine/grade/build_uniforms.h"
#include "engine/lut/cube.h"
#include "engine/makeup/makeup_shape.h"
#include "engine/render/renderer.h"
#include "engine/skin/skin_model.h"
#include "engine/skin/skin_uniforms.h"
#include "tests/support/synthetic_face.h"

namespace {

using plab::pipeline::Image8;

struct MakeupGrade {
    plsh::PipelineUniforms uniforms;
    std::shared_ptr<const plab::lut::CubeLut> lut;
};

// The uniforms with the skin block filled, as the frame loop renders once it has a face.
MakeupGrade grade(int resource) {
    MakeupGrade g;
    if (resource == 0) {
        g.uniforms = plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{});
    } else {
        const lumetra::LoadedStyle loaded = lumetra::loadBuiltinStyle(resource);
        g.uniforms = plab::pipeline::buildUniforms(loaded.document.style, plab::style::SceneCorrection{});
        g.lut = loaded.lut;
    }
    plab::skin::applySkinModel(g.uniforms, plab::skin::genericSkinModel());
    return g;
}

const plsh::MakeupShape& everyLayer() {
    static const plsh::MakeupShape shape = [] {
        plab::face::MakeupSettings all;
        all.lipstick = all.blush = all.brows = all.eyeliner = all.lashes = all.contouring = 1.0f;
        all.feather = 0.5f;
        all.wingLength = 1.0f;
        all.wingWidth = 0.5f;
        all.lipColor = {0.75f, 0.2f, 0.3f};
        all.blushColor = {0.9f, 0.45f, 0.45f};
        return plab::face::makeMakeupShape(plab::face::fixtures::syntheticFace(), all);
    }();
    return shape;
}

void renderWithMakeup(benchmark::State& state, const MakeupGrade& g, bool makeup) {
    static const Image8 frame = lumetra::bench::syntheticFrame(640, 480);
    // The face mask the frame loop hands over: fully on.
    static const std::vector<std::uint8_t> mask(640 * 480, 255);
    std::uint32_t frameNumber = 0;
    for (auto _ : state) {
        Image8 out = plab::pipeline::renderSrgbImage(frame, g.uniforms, frameNumber++, g.lut.get(), mask,
                                                     makeup ? &everyLayer() : nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

void registerMakeup() {
    for (const int resource : {0, 200}) {
        const std::string name = resource == 0 ? "identity" : "style_" + std::to_string(resource);
        for (const bool makeup : {false, true}) {
            benchmark::RegisterBenchmark(("makeup_640x480/" + name + (makeup ? "/every_layer" : "/none")).c_str(),
                                         [g = grade(resource), makeup](benchmark::State& state) {
                                             renderWithMakeup(state, g, makeup);
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (registerMakeup(), true);

}  // namespace
