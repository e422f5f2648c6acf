#include "engine/skin/skin_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plab::skin {
namespace {

constexpr std::size_t kMinimumSamples = 50;
// Added to each variance so that uniform skin (a flat-lit cheek, a synthetic frame)
// still gives an invertible covariance.
constexpr double kVarianceFloor = 0.0001;
// 1.5 squared: the spread is widened to 1.5 times the measured standard deviation.
constexpr double kInflation = 2.25;

bool isFinite(plsh::float3 s) { return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z); }

}  // namespace

SkinModel genericSkinModel() {
    return {{0.037282467f, 0.05324488f}, {0.0010276061f, -0.0002819078f, 0.000822394f}, 0.5f};
}

std::optional<SkinModel> estimateSkinModel(std::vector<plsh::float3> samples) {
    // A non-finite sample is no measurement, and NaN would break the ordering the sort needs.
    std::erase_if(samples, [](plsh::float3 s) { return !isFinite(s); });

    const std::size_t trim = samples.size() / 10;
    const std::size_t count = samples.size() - 2 * trim;
    if (count < kMinimumSamples) return std::nullopt;

    // Stable, so that equal lightnesses at the cut always drop the same samples.
    std::ranges::stable_sort(samples, {}, &plsh::float3::x);
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(trim);
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    const double m = static_cast<double>(count);

    double sumA = 0, sumB = 0;
    for (auto s = first; s != last; ++s) {
        sumA += s->y;
        sumB += s->z;
    }
    const double meanA = sumA / m;
    const double meanB = sumB / m;

    double varA = 0, varB = 0, covAB = 0;
    for (auto s = first; s != last; ++s) {
        const double da = s->y - meanA;
        const double db = s->z - meanB;
        varA += da * da;
        varB += db * db;
        covAB += da * db;
    }
    varA /= m;
    varB /= m;
    covAB /= m;

    SkinModel model;
    model.center = {static_cast<float>(meanA), static_cast<float>(meanB)};
    model.covariance = {static_cast<float>((varA + kVarianceFloor) * kInflation),
                        static_cast<float>(covAB * kInflation),
                        static_cast<float>((varB + kVarianceFloor) * kInflation)};
    model.strength = 1.0f;
    return model;
}

}  // namespace plab::skin
