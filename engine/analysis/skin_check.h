#pragma once
// The skin check: what the current grade does to the skin of the face in view, reduced to
// a hue shift, a saturation change and a clipped share, each graded in zones.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/shading_types.h"

namespace plab::skin {

// One skin pixel before and after grading.
struct SkinOutputSample {
    plsh::float3 input;   // Oklab (L, a, b) in the scene colour space, before the rest of the grade
    plsh::float3 output;  // the final graded colour, linear RGB
};

struct SkinSummary {
    float hueShift = 0;     // degrees away from the reference skin hue 45, -180..180; + towards yellow-green
    float chromaRatio = 0;  // output chroma over input chroma
    float clipShare = 0;    // share of samples whose output luminance reaches 0.98
    float chroma = 0;       // output chroma
    std::int32_t hueZone = 0;
    std::int32_t chromaZone = 0;
};

// Fewer samples than this give no summary: a few stray pixels say nothing about a face.
inline constexpr std::size_t kMinSkinSamples = 50;

// The medians (the upper one for an even count) of the samples' hue shift, chroma ratio
// and output chroma, and the clipped share. Samples without colour count for chroma, ratio
// (as 0) and clipping but not for the hue. Nothing for fewer than kMinSkinSamples samples.
std::optional<SkinSummary> summarizeSkin(std::span<const SkinOutputSample> samples);

// 0 (in range) when |x| <= 7 degrees, 1 (visible) when |x| <= 14, else 2 (strong).
std::int32_t hueZone(float x);

// 0 (in range) for 0.7..1.4, 1 (visible) for 0.5..1.7, else 2 (strong).
std::int32_t chromaZone(float x);

}  // namespace plab::skin
