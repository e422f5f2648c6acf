#include "engine/lut/bake.h"

#include <algorithm>

#include "engine/chain/pixel_stages.h"
#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/lut/lut_step.h"

namespace plab::lut {

CubeLut bakeStyle(const style::Style& style, const CubeLut* lut, std::int32_t size) {
    const std::int32_t n = std::clamp(size, kMinCubeSize, kMaxCubeSize);

    style::Style withoutVignette = style;
    withoutVignette.vignette.amount = 0;
    const plsh::PipelineUniforms u = pipeline::buildUniforms(withoutVignette, style::SceneCorrection{});
    const bool lutActive = lut != nullptr && u.lutAmount > 0;
    const plsh::PixelEffects noEffects{};
    // With the vignette off the position does not matter; any pixel of any frame will do.
    const plsh::float2 position{0.5f, 0.5f};
    const plsh::float2 frameSize{1.0f, 1.0f};

    CubeLut baked;
    baked.size = n;
    baked.table.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    const float step = 1.0f / static_cast<float>(n - 1);
    for (std::int32_t b = 0; b < n; ++b) {
        for (std::int32_t g = 0; g < n; ++g) {
            for (std::int32_t r = 0; r < n; ++r) {
                const plsh::float3 encoded{static_cast<float>(r) * step, static_cast<float>(g) * step,
                                           static_cast<float>(b) * step};
                const plsh::float3 c = plsh::srgbDecode(encoded);
                plsh::float3 graded = c;
                if (u.identity != 1) {
                    const plsh::float3 balanced = plsh::stagesThreeFour(c, position, frameSize, u);
                    graded = plsh::processFromStage4(c, balanced, 0.0f, noEffects, u);
                }
                if (lutActive) graded = applyLut(graded, *lut, u.lutAmount);
                baked.table.push_back(plsh::clamp01(plsh::srgbEncode(plsh::max(graded, 0.0f))));
            }
        }
    }
    return baked;
}

}  // namespace plab::lut
