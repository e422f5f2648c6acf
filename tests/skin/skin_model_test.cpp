#include "engine/skin/skin_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace plab::skin {
namespace {

using plsh::float3;

// Skin-like samples with distinct lightnesses and a small, known spread in (a, b):
// alternately (a0 + da, b0 + db) and (a0 - da, b0 - db), so with an even count the mean
// is (a0, b0), var_a = da^2, var_b = db^2 and cov_ab = da*db.
std::vector<float3> skinSamples(std::size_t count, float lightFrom, float lightTo, float da = 0.01f,
                                float db = -0.02f) {
    constexpr float a0 = 0.04f, b0 = 0.05f;
    std::vector<float3> samples;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        samples.push_back({lightFrom + (lightTo - lightFrom) * t, a0 + sign * da, b0 + sign * db});
    }
    return samples;
}

// ---- How many samples make a model ---------------------------------------------------

struct CountCase {
    std::size_t count;
    bool expectModel;
};

// A tenth is dropped from each end before the 50-sample minimum applies.
constexpr CountCase kCountCases[] = {
    {0, false}, {49, false}, {50, false},  // 50 leave 40 after trimming
    {61, false},                           // 61 leave 49
    {62, true},                            // 62 leave exactly 50
    {100, true},
};

TEST(EstimateSkinModel, NeedsFiftySamplesAfterTrimming) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.count);
        const std::optional<SkinModel> model = estimateSkinModel(skinSamples(c.count, 0.3f, 0.8f));
        EXPECT_EQ(model.has_value(), c.expectModel);
    }
}

// ---- Which samples count ------------------------------------------------------------

// n/10 outliers in lightness at each end carry wild chroma; the model must be built from
// the middle samples alone, however the input is ordered.
TEST(EstimateSkinModel, KeepsTheMiddleSamplesByLightness) {
    for (const std::size_t total : {62u, 70u, 100u}) {
        SCOPED_TRACE(total);
        const std::size_t trim = total / 10;
        std::vector<float3> samples = skinSamples(total - 2 * trim, 0.4f, 0.6f);
        for (std::size_t i = 0; i < trim; ++i) {
            const float step = 0.01f * static_cast<float>(i);
            samples.push_back({0.1f + step, 0.3f, -0.3f});   // darker than every middle sample
            samples.push_back({0.9f - step, -0.3f, 0.3f});   // brighter than every middle sample
        }
        std::mt19937 random(7);
        std::ranges::shuffle(samples, random);

        const std::optional<SkinModel> model = estimateSkinModel(samples);
        ASSERT_TRUE(model.has_value());
        EXPECT_NEAR(model->center.x, 0.04f, 1e-7f);
        EXPECT_NEAR(model->center.y, 0.05f, 1e-7f);
        // Population statistics (divided by m, not m - 1), floored and widened by 1.5^2.
        EXPECT_NEAR(model->covariance.xx, (0.0001 + 0.0001) * 2.25, 1e-8);
        EXPECT_NEAR(model->covariance.xy, (0.01 * -0.02) * 2.25, 1e-8);
        EXPECT_NEAR(model->covariance.yy, (0.0004 + 0.0001) * 2.25, 1e-8);
        EXPECT_EQ(model->strength, 1.0f);
        // The middle samples lie on a line in (a, b); the floor still leaves it invertible.
        const SkinCovariance& v = model->covariance;
        EXPECT_GT(double(v.xx) * v.yy - double(v.xy) * v.xy, 0.0);
    }
}

// A broken pixel must neither count towards the minimum nor poison the statistics.
TEST(EstimateSkinModel, IgnoresNonFiniteSamples) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float3> broken = {{nan, 0.04f, 0.05f}, {0.5f, nan, 0.05f}, {0.5f, 0.04f, inf}, {-inf, 0, 0}};

    std::vector<float3> enough = skinSamples(62, 0.3f, 0.8f);
    const std::optional<SkinModel> clean = estimateSkinModel(enough);
    enough.insert(enough.begin() + 20, broken.begin(), broken.end());
    const std::optional<SkinModel> mixed = estimateSkinModel(enough);
    ASSERT_TRUE(clean.has_value());
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->center.x, clean->center.x);
    EXPECT_EQ(mixed->center.y, clean->center.y);
    EXPECT_EQ(mixed->covariance.xx, clean->covariance.xx);
    EXPECT_EQ(mixed->covariance.xy, clean->covariance.xy);
    EXPECT_EQ(mixed->covariance.yy, clean->covariance.yy);

    std::vector<float3> tooFew = skinSamples(61, 0.3f, 0.8f);
    tooFew.insert(tooFew.end(), broken.begin(), broken.end());
    EXPECT_FALSE(estimateSkinModel(tooFew).has_value());
}

// ---- Degenerate spreads -------------------------------------------------------------

// Uniform chroma (a flat-lit cheek) would give a zero covariance; the variance floor
// keeps the model invertible.
TEST(EstimateSkinModel, IdenticalChromaGivesTheFlooredCovariance) {
    const std::optional<SkinModel> model = estimateSkinModel(skinSamples(80, 0.3f, 0.8f, 0.0f, 0.0f));
    ASSERT_TRUE(model.has_value());
    EXPECT_NEAR(model->covariance.xx, 0.000225, 1e-10);
    EXPECT_EQ(model->covariance.xy, 0.0f);
    EXPECT_NEAR(model->covariance.yy, 0.000225, 1e-10);
}

// ---- The generic model ----------------------------------------------------------------

// The fallback is trusted half as much as a measured face and must itself be usable.
TEST(GenericSkinModel, IsAPositiveDefiniteHalfStrengthModel) {
    const SkinModel model = genericSkinModel();
    EXPECT_EQ(model.strength, 0.5f);
    const SkinCovariance& v = model.covariance;
    EXPECT_GT(v.xx, 0.0f);
    EXPECT_GT(double(v.xx) * v.yy - double(v.xy) * v.xy, 0.0);
}

}  // namespace
}  // namespace plab::skin
