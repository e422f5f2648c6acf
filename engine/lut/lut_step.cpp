#include "engine/lut/lut_step.h"

#include "engine/core/color_math.h"

namespace plab::lut {

plsh::float3 lookUpLut(const CubeLut& table, plsh::float3 encoded) { return plsh::clamp01(sample(table, encoded)); }

plsh::float3 applyLut(plsh::float3 graded, const CubeLut& table, float amount) {
    const plsh::float3 encoded = plsh::clamp01(plsh::srgbEncode(plsh::max(graded, 0.0f)));
    const plsh::float3 looked = lookUpLut(table, encoded);
    return plsh::srgbDecode(encoded + (looked - encoded) * amount);
}

}  // namespace plab::lut
