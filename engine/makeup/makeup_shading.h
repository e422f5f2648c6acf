#pragma once
// Per-pixel makeup: soft masks computed analytically from a MakeupShape's curves, and
// colour changes in Oklab so that the makeup keeps the skin's own shading. Lipstick and
// blush tint chroma and only partly lightness, brows and lashes darken hair that is
// already there, eyeliner pulls toward a near-black, contour darkens only skin.
// All functions are pure and allocation-free; render workers share one shape.

#include "engine/core/shading_types.h"
#include "engine/makeup/makeup_shape.h"

namespace plsh {

// Lipstick coverage 0..1 at a pixel centre, before lipOpacity: soft over about one
// feather width around the outer lip curve (wider at the corners and the top of the
// upper lip), with an open mouth cut out.
float lipsMask(float2 position, const MakeupShape& shape);

struct LinerCoverage {
    float liner = 0;  // eyeliner band along the lid, and the wing
    float lash = 0;   // lash band from the lid line up to lashLength
};

// Eyeliner and lash coverage of one eye (false = image-left, true = image-right), before
// opacities and eye facing.
LinerCoverage linerMasks(float2 position, const MakeupShape& shape, bool rightSide);

// The makeup of shape painted into one linear RGB pixel. hairDetail (0..1) marks pixels
// darker than their surroundings, which brows and lashes darken; skinWeight (0..1) is
// where contour may darken. A pixel that no layer reaches comes back bit-identical.
float3 applyMakeup(float3 colour, float2 position, const MakeupShape& shape, float hairDetail, float skinWeight);

// The geometric part of the contour mask: 1 - Π(1 - contourSide·strength·w²) over the
// strokes, 0 outside contourBounds or while contour is off. applyMakeup's contour mask is
// skinWeight · contourOpacity · this.
float contourCoverage(float2 position, const MakeupShape& shape);

// applyMakeup with the contour mask already worked out (skinWeight · contourOpacity ·
// contourCoverage, or 0), so that the renderer asks for the skin weight only where a
// contour stroke reaches.
float3 applyMakeupWithContour(float3 colour, float2 position, const MakeupShape& shape, float hairDetail,
                              float contour);

}  // namespace plsh
