#pragma once
// The grade a look becomes, and what it asks of the frame loop. The window, the live
// command and photo grading with a face all build their grade here, so a rule about the
// look holds for each of them.

#include <memory>

#include "app/capture_api/capture_state.h"
#include "engine/lut/cube.h"
#include "engine/style/style.h"

namespace lumetra {

// The grade of a style with a scene correction and makeup settings, and the LUT loaded for
// the style's LUT section (null when it has none, or when its file was not found: the
// uniforms then leave the LUT out, as if the style had no LUT section).
PreviewGrade makePreviewGrade(const plab::style::Style& style, const plab::style::SceneCorrection& scene,
                              const plab::style::StyleMakeup& makeup, std::shared_ptr<const plab::lut::CubeLut> lut);

// The grade of a default style with no scene correction, no LUT and makeup off.
PreviewGrade defaultPreviewGrade();

// The grade's own settings look at skin: skin protection, skin zones, undertone or evenness.
bool gradeNeedsFaceWork(const plsh::PipelineUniforms& uniforms);

// Makeup is switched on and at least one of its layers has a strength.
bool makeupActive(const plab::style::StyleMakeup& makeup);

}  // namespace lumetra
