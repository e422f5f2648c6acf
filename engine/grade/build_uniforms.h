#pragma once
// A style and a scene correction flattened into the per-frame rendering parameters, once
// per grade change, so the per-pixel code never looks at slider values.

#include "engine/chain/uniforms.h"
#include "engine/style/style.h"

namespace plab::pipeline {

// Flattens a grade; the record starts zero-filled, so members this function does
// not own (the skin model's) are 0 until applySkinModel fills them.
plsh::PipelineUniforms buildUniforms(const style::Style& style, const style::SceneCorrection& scene);

// True when every stage of the chain leaves pixels as they are; the LUT is not asked.
bool chainIsNeutral(const style::Style& style, const style::SceneCorrection& scene);

// True when the grade changes no pixel, which lets the renderer copy frames.
bool isIdentity(const style::Style& style, const style::SceneCorrection& scene);

// Degrees of Oklab hue that an HSL hue slider moves its channel: +-100 goes half way
// towards the neighbouring channel's centre.
float hslHueShiftDegrees(style::HslChannel channel, int value);

}  // namespace plab::pipeline
