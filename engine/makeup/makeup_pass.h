#pragma once
// The frame renderer's makeup pass: what renderSrgbImage calls when it is given a
// MakeupShape. It plugs in at two places:
//
//   once per render, before the rows are split:
//       const plsh::float4 region = plsh::makeupRegionBox(*makeup);
//   per pixel, after the grading chain, with p = (x + 0.5, y + 0.5):
//       if (plsh::insideMakeupRegion(region, p))
//           graded = plsh::shadeMakeupPixel(graded, input, image, x, y, m, *makeup, renderUniforms);
//
// where input is the decoded (linear) input pixel, image the source Image8, m the face-mask
// value 0..1 (0 without a mask) and renderUniforms the uniforms the pixel chain used.
// Pixels outside the region skip the pass entirely.

#include <cstdint>

#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"
#include "engine/core/shading_types.h"
#include "engine/makeup/makeup_shape.h"

namespace plsh {

// The union of the boxes of every layer that draws (lips, blush ellipses, brows,
// eyeliner and lashes, contour). Nothing lies inside it when no layer draws.
float4 makeupRegionBox(const MakeupShape& shape);

// Whether the pixel centre p lies in the region box, edges included. Inline: the renderer
// asks it for every pixel of a frame.
inline bool insideMakeupRegion(float4 region, float2 p) {
    return p.x >= region.x && p.x <= region.z && p.y >= region.y && p.y <= region.w;
}

// How much darker than its surroundings pixel (x, y) of the input image is, 0..1: the
// mean luma of eight samples at about hairDetailRadius against the mean of the pixel and
// its four neighbours. Hair (brows, lashes) reads 1, smooth skin 0. It is only measured
// where brows or lashes can be drawn; elsewhere it is 0.
float makeupHairDetail(const plab::pipeline::Image8& image, std::int32_t x, std::int32_t y, const MakeupShape& shape);

// One pixel of the makeup pass: hair detail from the input image, skin weight from the
// skin model (only when contour draws) and applyMakeup on the graded colour.
float3 shadeMakeupPixel(float3 graded, float3 input, const plab::pipeline::Image8& image, std::int32_t x,
                        std::int32_t y, float maskValue, const MakeupShape& shape, const PipelineUniforms& renderUniforms);

}  // namespace plsh
