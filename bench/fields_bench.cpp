// Effect-field speed: everything the renderer builds before its per-pixel pass (glow,
// highlight recovery, detail, the luma plane), on the camera-sized and the photo-sized
// frame. "image" is computeFrameFields on the shared worker pool; "planes" first decodes
// the frame into full-resolution linear and luma planes on one thread and hands them to
// the plane functions, the way the renderer used to build its fields.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/files/builtin_styles.h"
#include "bench/synthetic_frame.h"
#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/render/fields.h"
#include "engine/render/worker_pool.h"

namespace {

using plab::pipeline::Image8;
using plsh::float3;
using plsh::PipelineUniforms;

PipelineUniforms styleUniforms(int resource, bool everyField) {
    plab::style::Style style = lumetra::loadBuiltinStyle(resource).document.style;
    if (everyField) {
        style.highlightRecovery = 60;
        style.sharpness = 40;
        style.textureDetail = 40;
    }
    return plab::pipeline::buildUniforms(style, plab::style::SceneCorrection{});
}

// Drawn on first use, so that running one size does not pay for drawing the other.
const Image8& frame(std::int32_t width, std::int32_t height) {
    if (width == 640 && height == 480) {
        static const Image8 small = lumetra::bench::syntheticFrame(640, 480);
        return small;
    }
    static const Image8 large = lumetra::bench::syntheticFrame(6000, 4000);
    return large;
}

// The fields through full-resolution planes: a linear float3 plane for glow and recovery,
// a luma plane for detail.
void fieldsFromPlanes(benchmark::State& state, const PipelineUniforms& u, const Image8& image) {
    const std::size_t count = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    float decoded[256];
    for (int b = 0; b < 256; ++b) decoded[b] = plsh::srgbDecode(static_cast<float>(b) / 255.0f);
    for (auto _ : state) {
        std::vector<float> luma(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = image.data() + 3 * i;
            luma[i] = plsh::luminance({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
        }
        std::vector<float3> linear(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = image.data() + 3 * i;
            linear[i] = {decoded[p[0]], decoded[p[1]], decoded[p[2]]};
        }
        plab::pipeline::GlowImages glow;
        plab::pipeline::GlowImage recovery;
        plab::pipeline::GlowImage detail;
        if (u.bloomAmount > 0.0f || u.halationAmount > 0.0f) {
            glow = plab::pipeline::computeGlow(linear, image.width(), image.height(), u);
        }
        if (u.highlightRecovery > 0.0f) {
            recovery = plab::pipeline::computeRecoveryField(linear, image.width(), image.height(), u);
        }
        if (u.textureDetail != 0.0f) detail = plab::pipeline::computeDetailField(luma, image.width(), image.height(), u);
        benchmark::DoNotOptimize(glow.bloom.cells.data());
        benchmark::DoNotOptimize(recovery.cells.data());
        benchmark::DoNotOptimize(detail.cells.data());
    }
}

// The fields straight from the 8-bit frame on the program's worker pool, as the renderer
// builds them.
void fieldsFromImage(benchmark::State& state, const PipelineUniforms& u, const Image8& image) {
    for (auto _ : state) {
        const plab::pipeline::FrameFields fields =
            plab::pipeline::computeFrameFields(image, u, plab::pipeline::WorkerPool::shared());
        benchmark::DoNotOptimize(fields.glow.bloom.cells.data());
    }
}

void registerFields() {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{6000, 4000}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        for (const bool everyField : {false, true}) {
            const PipelineUniforms u = styleUniforms(200, everyField);
            const std::string grade = everyField ? "style_200_every_field" : "style_200";
            benchmark::RegisterBenchmark(("fields_" + size + "/" + grade + "/planes").c_str(),
                                         [u, width, height](benchmark::State& state) {
                                             fieldsFromPlanes(state, u, frame(width, height));
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("fields_" + size + "/" + grade + "/image").c_str(),
                                         [u, width, height](benchmark::State& state) {
                                             fieldsFromImage(state, u, frame(width, height));
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (registerFields(), true);

}  // namespace
