#pragma once
// Per-pixel skin test against the skin model held in the pipeline uniforms. Inline and
// allocation-free: it runs for every pixel of the makeup pass and the skin preview.

#include "engine/chain/pixel_stages.h"
#include "engine/chain/uniforms.h"
#include "engine/core/color_math.h"

namespace plsh {

// Skin weight of one pixel, 0..amount*skinStrength. colour is the decoded linear camera
// RGB, position the pixel centre in pixels, size the frame in pixels, amount a per-pixel
// weight such as the face mask (0 skips the test). The pixel is first brought into the
// scene colour space the model's samples were measured in (vignette, exposure, scene
// white balance), so model and test agree.
inline float pixelSkinWeight(float3 colour, float2 position, float2 size, float amount, const PipelineUniforms& u) {
    // Written as !(x > 0) so that NaN inputs also give 0.
    if (!(amount > 0.0f) || !(u.skinStrength > 0.0f)) return 0.0f;
    const float3 lab = oklabFromLinear(stagesThreeFour(colour, position, size, u));
    return amount * u.skinStrength * skinLikeness(lab, u);
}

}  // namespace plsh
