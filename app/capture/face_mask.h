#pragma once
// The face mask: a soft ellipse inscribed in the face box that tells the renderer where
// the face is and weights the skin tests of the skin preview.

#include <cstdint>
#include <vector>

#include "app/tracking/face_box.h"
#include "engine/chain/uniforms.h"

namespace lumetra {

// Fills `mask` (width * height bytes, reusing its memory; empty for an empty size) with 0
// outside the ellipse inscribed in `box` and a ramp from 255 inside radius 1 - f down to 0
// at the ellipse, f being the edge share (skinProtectionEdge while skin protection is on,
// else 0.01) of the image width in box radii, at most 0.4. Skin protection with a zero
// transition gives a hard edge.
void buildFaceMask(std::int32_t width, std::int32_t height, const FaceBox& box, const plsh::PipelineUniforms& uniforms,
                   std::vector<std::uint8_t>& mask);

}  // namespace lumetra
