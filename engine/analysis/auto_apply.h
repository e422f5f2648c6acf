#pragma once
// Applying an automatic-correction result to the sliders, with a record for a one-step undo.

#include "engine/analysis/auto_result.h"
#include "engine/style/style.h"

namespace plab::analysis {

// Assigns every set slot of `result` that differs from its slider (temperature, tint and
// exposure in `scene`; contrast, highlights, shadows and the HSL saturations in `style`).
// For each slider it changes, the old value goes into the same slot of `previous`, when
// given; other slots of `previous` are left as they are, so pass an empty record. Undo is
// the same call with that record as the result and no `previous`. Returns whether any
// slider changed.
bool applyAutoValues(const AutoResult& result, style::SceneCorrection& scene, style::Style& style,
                     AutoResult* previous = nullptr);

}  // namespace plab::analysis
