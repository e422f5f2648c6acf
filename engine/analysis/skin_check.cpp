#include "engine/analysis/skin_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/analysis/order_statistics.h"
#include "engine/core/color_math.h"

namespace plab::skin {
namespace {

constexpr float kReferenceHue = 45.0f;
// Below this output chroma the hue is noise, so such samples do not vote on it.
constexpr float kColourlessChroma = 0.015f;
constexpr float kClipLuminance = 0.98f;

float wrapDegrees180(float d) { return d - 360.0f * std::floor((d + 180.0f) / 360.0f); }

}  // namespace

std::int32_t hueZone(float x) {
    const float deviation = std::abs(x);
    if (deviation <= 7.0f) return 0;
    if (deviation <= 14.0f) return 1;
    return 2;
}

std::int32_t chromaZone(float x) {
    if (x >= 0.7f && x <= 1.4f) return 0;
    if (x >= 0.5f && x <= 1.7f) return 1;
    return 2;
}

std::optional<SkinSummary> summarizeSkin(std::span<const SkinOutputSample> samples) {
    if (samples.size() < kMinSkinSamples) return std::nullopt;

    std::vector<float> hueShifts, ratios, chromas;
    hueShifts.reserve(samples.size());
    ratios.reserve(samples.size());
    chromas.reserve(samples.size());
    std::size_t clipped = 0;
    for (const SkinOutputSample& sample : samples) {
        const plsh::float3 lab = plsh::oklabFromLinear(sample.output);
        const float chroma = plsh::chroma(lab.y, lab.z);
        if (plsh::luminance(sample.output) >= kClipLuminance) ++clipped;
        chromas.push_back(chroma);
        if (chroma < kColourlessChroma) {
            ratios.push_back(0.0f);
            continue;
        }
        hueShifts.push_back(wrapDegrees180(plsh::hueDegrees(lab.y, lab.z) - kReferenceHue));
        ratios.push_back(chroma / std::max(0.0001f, plsh::chroma(sample.input.y, sample.input.z)));
    }

    SkinSummary summary;
    summary.hueShift = hueShifts.empty() ? 0.0f : analysis::upperMedian(hueShifts);
    summary.chromaRatio = analysis::upperMedian(ratios);
    summary.chroma = analysis::upperMedian(chromas);
    summary.clipShare = static_cast<float>(clipped) / static_cast<float>(samples.size());
    summary.hueZone = hueZone(summary.hueShift);
    summary.chromaZone = chromaZone(summary.chromaRatio);
    return summary;
}

}  // namespace plab::skin
