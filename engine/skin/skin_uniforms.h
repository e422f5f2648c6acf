#pragma once
// Folds a skin model into a frame's pipeline uniforms, the only place the per-pixel code
// learns about skin.

#include "engine/chain/uniforms.h"
#include "engine/skin/skin_model.h"

namespace plab::skin {

// Writes skinCenter, skinInverseCovariance, skinStrength, skinHue and skinChroma and
// nothing else. A model that cannot be used (strength <= 0, a covariance that is not
// positive definite, non-finite values) clears the first three instead, which switches
// skin detection off; skinHue and skinChroma are then left as they were.
// Call after buildUniforms and before rendering: render threads read the record.
void applySkinModel(plsh::PipelineUniforms& uniforms, const SkinModel& model);

}  // namespace plab::skin
