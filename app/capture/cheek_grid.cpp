#include "app/capture/cheek_grid.h"

#include <array>

#include "engine/chain/pixel_stages.h"
#include "engine/core/color_math.h"
#include "engine/render/srgb_bytes.h"

namespace lumetra {

plsh::float3 sceneOklab(const plab::pipeline::Image8& image, std::int32_t x, std::int32_t y,
                        const plsh::PipelineUniforms& uniforms) {
    const std::array<float, 256>& decode = plab::pipeline::decodedBytes();
    const std::uint8_t* p = image.at(x, y);
    const plsh::float3 linear{decode[p[0]], decode[p[1]], decode[p[2]]};
    const plsh::float2 position{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    const plsh::float2 size{static_cast<float>(image.width()), static_cast<float>(image.height())};
    return plsh::oklabFromLinear(plsh::stagesThreeFour(linear, position, size, uniforms));
}

std::vector<plsh::float3> cheekSamples(const plab::pipeline::Image8& image, const FaceBox& box,
                                       const plsh::PipelineUniforms& uniforms) {
    std::vector<plsh::float3> samples;
    forEachCheekPixel(box, image.width(), image.height(),
                      [&](std::int32_t x, std::int32_t y) { samples.push_back(sceneOklab(image, x, y, uniforms)); });
    return samples;
}

}  // namespace lumetra
