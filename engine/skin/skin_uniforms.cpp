#include "engine/skin/skin_uniforms.h"

#include <cmath>
#include <optional>

#include "engine/core/color_math.h"

namespace plab::skin {
namespace {

// Lightness at which the skin centre is shown to the skin zone: a typical lit face.
constexpr float kSkinLightness = 0.7f;

bool finite(float v) { return std::isfinite(v); }

// The inverse of the model's covariance as float, or nothing when the model cannot be
// used. The determinant is taken in double: skin spreads are tiny (around 1e-3), so
// their products lose most of their digits in float.
std::optional<SkinCovariance> usableInverse(const SkinModel& model) {
    const SkinCovariance& c = model.covariance;
    if (!(model.strength > 0.0f) || !finite(model.strength) || !finite(model.center.x) || !finite(model.center.y))
        return std::nullopt;
    const double det = double(c.xx) * c.yy - double(c.xy) * c.xy;
    if (!(det > 0.0)) return std::nullopt;  // also rejects NaN
    const SkinCovariance inverse{static_cast<float>(c.yy / det), static_cast<float>(-c.xy / det),
                                 static_cast<float>(c.xx / det)};
    // A determinant near the smallest doubles overflows float; infinities would turn
    // the per-pixel distance into NaN.
    if (!finite(inverse.xx) || !finite(inverse.xy) || !finite(inverse.yy)) return std::nullopt;
    return inverse;
}

}  // namespace

void applySkinModel(plsh::PipelineUniforms& uniforms, const SkinModel& model) {
    const std::optional<SkinCovariance> inverse = usableInverse(model);
    if (!inverse) {
        uniforms.skinCenter = {0.0f, 0.0f};
        uniforms.skinInverseCovariance[0] = 0.0f;
        uniforms.skinInverseCovariance[1] = 0.0f;
        uniforms.skinInverseCovariance[2] = 0.0f;
        uniforms.skinStrength = 0.0f;
        return;
    }
    uniforms.skinCenter = model.center;
    uniforms.skinInverseCovariance[0] = inverse->xx;
    uniforms.skinInverseCovariance[1] = inverse->xy;
    uniforms.skinInverseCovariance[2] = inverse->yy;
    uniforms.skinStrength = model.strength;

    // The skin-tone stage compares pixels after the skin zone's correction, so its
    // reference hue and chroma are the skin centre as that zone renders it.
    const plsh::float3 skin = plsh::linearFromOklab({kSkinLightness, model.center.x, model.center.y});
    const plsh::float3 rendered = plsh::oklabFromLinear(plsh::mul(uniforms.skinZoneMatrix, skin));
    uniforms.skinHue = plsh::hueDegrees(rendered.y, rendered.z);
    uniforms.skinChroma = plsh::chroma(rendered.y, rendered.z) * uniforms.zoneSaturation.x;
}

}  // namespace plab::skin
