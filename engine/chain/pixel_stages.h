#pragma once
// The colour grade of one pixel: plain float functions written like shader code. They
// are pure, allocate nothing and read only the uniforms and the per-pixel field samples.

#include <cmath>

#include "engine/chain/uniforms.h"
#include "engine/core/color_math.h"
#include "engine/core/shading_types.h"

namespace plsh {

// Samples of the spatial fields at one pixel; all zero when a field is absent.
struct PixelEffects {
    float3 bloom{};         // bloom glow colour
    float3 halation{};      // halation glow colour
    float grain = 0;        // grain noise in -1..1; 0 when the renderer adds grain later
    float3 recovery{};      // mean weight, mean weight*R/Y, mean weight*B/Y of bright surroundings
    float detailFine = 0;   // luma minus the mean of its four neighbours
    float detailBand = 0;   // (4*neighbour mean + luma)/5 minus the large-scale blurred luma
};

// Vignette and exposure gain, then the scene white balance. position is the pixel centre
// in pixels, size the image width and height in pixels.
float3 stagesThreeFour(float3 rgb, float2 position, float2 size, const PipelineUniforms& u);

// The vignette's shape on a frame of the given size. Its distance (0 at the centre, 1 at
// the frame's corner) is distance(axisTerm(qx), axisTerm(qy)) for the pixel's offsets from
// the centre along the vignette's axes, in radii. An unrotated vignette thus splits into a
// column and a row term that a whole frame can compute once: one pow a pixel instead of
// three, with exactly the bits of stagesThreeFour.
struct VignetteShape {
    VignetteShape(float2 size, const PipelineUniforms& u);

    float2 centre;  // in pixels
    float2 radius;  // in pixels, along the vignette's own x and y
    float power;
    bool round;        // power <= 2: the Euclidean distance
    float cornerSize;  // the corner's |q| (round) or qx^P + qy^P

    float axisTerm(float q) const { return round ? q * q : portable::pow(q, power); }
    float columnTerm(float x) const { return axisTerm(std::abs(x - centre.x) / radius.x); }
    float rowTerm(float y) const { return axisTerm(std::abs(y - centre.y) / radius.y); }
    float distance(float columnTerm, float rowTerm) const {
        const float sum = columnTerm + rowTerm;
        return round ? std::sqrt(sum) / cornerSize : portable::pow(sum / cornerSize, 1.0f / power);
    }
};

// Vignette times exposure gain at a vignette distance.
inline float vignetteExposureGain(float distance, const PipelineUniforms& u) {
    const float t = clamp01((distance - u.vignetteStart) / (1.0f - u.vignetteStart));
    return (1.0f + u.vignetteAmount * smoothstep(t)) * u.exposureGain;
}

// Everything after white balance. input is the decoded pixel before stagesThreeFour,
// balanced its output, skinMask the face mask value 0..1 (0 without a mask).
float3 processFromStage4(float3 input, float3 balanced, float skinMask, PixelEffects effects,
                         const PipelineUniforms& u);

// Tone curve on linear RGB: contrast around mid grey, shadows, highlights.
float3 stageTone(float3 rgb, const PipelineUniforms& u);

// Eight-channel HSL on (L, C, hue in degrees).
float3 stageHsl(float3 lch, const PipelineUniforms& u);

// The sRGB gamut boundary in Oklab (Ottosson's gamut-clipping method). (a, b) is a unit
// hue direction. oklabMaxSaturation is the largest S = C/L inside the gamut at that hue;
// oklabGamutIntersection is the parameter t where the line from (L0, 0) to (L1, C1)
// meets the boundary, which for L1 = L0 and C1 = 1 is the largest in-gamut chroma.
float oklabMaxSaturation(float a, float b);
float oklabGamutIntersection(float a, float b, float L1, float C1, float L0);

// How much an Oklab colour looks like the modelled skin, 0..1, before the model's
// strength: the Gaussian of its Mahalanobis distance from the skin centre, faded out
// below L = 0.20 and zero below L = 0.08, since deep shadow carries no reliable chroma.
inline float skinLikeness(float3 lab, const PipelineUniforms& u) {
    const float da = lab.y - u.skinCenter.x;
    const float db = lab.z - u.skinCenter.y;
    const float ixx = u.skinInverseCovariance[0];
    const float ixy = u.skinInverseCovariance[1];
    const float iyy = u.skinInverseCovariance[2];
    const float d2 = ixx * da * da + 2.0f * ixy * da * db + iyy * db * db;
    const float gate = smoothstep((lab.x - 0.08f) / 0.12f);
    return portable::exp(-d2 / 2.0f) * gate;
}

}  // namespace plsh
