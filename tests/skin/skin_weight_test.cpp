#include "engine/skin/skin_weight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/chain/pixel_stages.h"
#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/skin/skin_model.h"
#include "engine/skin/skin_uniforms.h"

namespace plsh {
namespace {

using plab::skin::SkinModel;

constexpr float2 kSize{640.0f, 480.0f};
constexpr float2 kMiddle{320.5f, 240.5f};
constexpr float2 kCorner{0.5f, 0.5f};

PipelineUniforms uniformsWith(const SkinModel& model, const plab::style::Style& style = {},
                              const plab::style::SceneCorrection& scene = {}) {
    PipelineUniforms u = plab::pipeline::buildUniforms(style, scene);
    plab::skin::applySkinModel(u, model);
    return u;
}

// Under a neutral scene the camera colour is the scene colour, so a pixel can be placed
// directly at an Oklab offset from the model's centre.
float3 cameraColour(const SkinModel& model, float lightness, float da, float db) {
    return linearFromOklab({lightness, model.center.x + da, model.center.y + db});
}

// sigma_a = 0.02, sigma_b = 0.03, uncorrelated.
const SkinModel kDiagonal{{0.04f, 0.05f}, {0.0004f, 0.0f, 0.0009f}, 1.0f};
// sigma = 0.02 on both axes, correlation +0.5.
const SkinModel kCorrelated{{0.04f, 0.05f}, {0.0004f, 0.0002f, 0.0004f}, 1.0f};

// ---- The weight of a pixel under a neutral scene --------------------------------------

struct WeightCase {
    const char* name;
    SkinModel model;
    float lightness, da, db;  // Oklab offset of the pixel from the model's centre
    float amount;
    float expected;
};

const WeightCase kWeightCases[] = {
    {"at the centre: amount times strength", kDiagonal, 0.7f, 0, 0, 1.0f, 1.0f},
    {"amount scales the weight", kDiagonal, 0.7f, 0, 0, 0.4f, 0.4f},
    {"generic model is trusted half", plab::skin::genericSkinModel(), 0.7f, 0, 0, 1.0f, 0.5f},
    // Distances measured in standard deviations, so the xx and yy members must not swap.
    {"one sigma along a", kDiagonal, 0.7f, 0.02f, 0, 1.0f, std::exp(-0.5f)},
    {"two sigma along b", kDiagonal, 0.7f, 0, 0.06f, 1.0f, std::exp(-2.0f)},
    // Along the correlation D^2 = 2d^2/(s^2(1 + r)), across it 2d^2/(s^2(1 - r)).
    {"along the correlation", kCorrelated, 0.7f, 0.02f, 0.02f, 1.0f, std::exp(-2.0f / 3.0f)},
    {"across the correlation", kCorrelated, 0.7f, 0.02f, -0.02f, 1.0f, std::exp(-2.0f)},
    {"blue is not skin", kDiagonal, 0.7f, -0.15f, -0.2f, 1.0f, 0.0f},
    // The lightness gate: nothing below L 0.08, full from L 0.20, smooth in between.
    {"darker than L 0.08", kDiagonal, 0.07f, 0, 0, 1.0f, 0.0f},
    {"half way up the gate", kDiagonal, 0.14f, 0, 0, 1.0f, 0.5f},
    {"fully eligible at L 0.20", kDiagonal, 0.20f, 0, 0, 1.0f, 1.0f},
    {"amount zero skips the test", kDiagonal, 0.7f, 0, 0, 0.0f, 0.0f},
    {"negative amount", kDiagonal, 0.7f, 0, 0, -1.0f, 0.0f},
    {"NaN amount", kDiagonal, 0.7f, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0.0f},
};

TEST(PixelSkinWeight, GaussianInChromaGatedByLightness) {
    for (const WeightCase& c : kWeightCases) {
        SCOPED_TRACE(c.name);
        const PipelineUniforms u = uniformsWith(c.model);
        const float3 colour = cameraColour(c.model, c.lightness, c.da, c.db);
        EXPECT_NEAR(pixelSkinWeight(colour, kMiddle, kSize, c.amount, u), c.expected, 1e-4f);
    }
}

// ---- Switched off ------------------------------------------------------------------------

struct OffCase {
    const char* name;
    std::optional<SkinModel> model;  // none: uniforms as built, with no model applied
};

const OffCase kOffCases[] = {
    {"no model applied", std::nullopt},
    {"strength zero", SkinModel{{0.04f, 0.05f}, {0.0004f, 0.0f, 0.0004f}, 0.0f}},
    {"singular covariance", SkinModel{{0.04f, 0.05f}, {0x1p-10f, 0x1p-11f, 0x1p-12f}, 1.0f}},
};

TEST(PixelSkinWeight, ZeroWhenDetectionIsOff) {
    for (const OffCase& c : kOffCases) {
        SCOPED_TRACE(c.name);
        PipelineUniforms u = plab::pipeline::buildUniforms({}, {});
        if (c.model) plab::skin::applySkinModel(u, *c.model);
        const SkinModel& where = c.model ? *c.model : kDiagonal;
        for (const float lightness : {0.3f, 0.7f}) {
            EXPECT_EQ(pixelSkinWeight(cameraColour(where, lightness, 0, 0), kMiddle, kSize, 1.0f, u), 0.0f);
        }
    }
}

// ---- Position and the scene colour space ----------------------------------------------

TEST(PixelSkinWeight, PositionMattersOnlyThroughTheVignette) {
    const float3 colour = cameraColour(kDiagonal, 0.6f, 0.0f, 0.0f);

    const PipelineUniforms plain = uniformsWith(kDiagonal);
    EXPECT_EQ(pixelSkinWeight(colour, kCorner, kSize, 1.0f, plain),
              pixelSkinWeight(colour, kMiddle, kSize, 1.0f, plain));

    plab::style::Style vignetted;
    vignetted.vignette.amount = -100;
    const PipelineUniforms dark = uniformsWith(kDiagonal, vignetted);
    // The middle is outside the vignette; darkening the corner shrinks its chroma away
    // from the skin centre.
    EXPECT_EQ(pixelSkinWeight(colour, kMiddle, kSize, 1.0f, dark),
              pixelSkinWeight(colour, kMiddle, kSize, 1.0f, plain));
    EXPECT_LT(pixelSkinWeight(colour, kCorner, kSize, 1.0f, dark),
              pixelSkinWeight(colour, kMiddle, kSize, 1.0f, dark) - 0.01f);
}

// Samples are measured after exposure, vignette and scene white balance; the pixel test
// must see the same camera colour the same way, or a corrected scene would lose the face.
TEST(PixelSkinWeight, AgreesWithModelsFittedInTheSceneColourSpace) {
    plab::style::SceneCorrection scene;
    scene.exposure = 40;
    scene.temperature = 80;
    scene.tint = -30;
    plab::style::Style style;
    style.vignette.amount = -60;
    PipelineUniforms u = plab::pipeline::buildUniforms(style, scene);

    // A cheek near the frame's edge: lightness varies, chroma wobbles a little.
    const float3 cheek = srgbDecode(float3{0.80f, 0.60f, 0.50f});
    const float2 at{60.5f, 400.5f};
    std::vector<float3> samples;
    for (int i = 0; i < 100; ++i) {
        const float shade = 0.8f + 0.004f * static_cast<float>(i);
        const float wobble = 0.03f * std::sin(static_cast<float>(i));
        const float3 camera = float3{cheek.x * (1.0f + wobble), cheek.y, cheek.z * (1.0f - wobble)} * shade;
        samples.push_back(oklabFromLinear(stagesThreeFour(camera, at, kSize, u)));
    }
    const std::optional<SkinModel> model = plab::skin::estimateSkinModel(samples);
    ASSERT_TRUE(model.has_value());
    plab::skin::applySkinModel(u, *model);
    EXPECT_GT(pixelSkinWeight(cheek, at, kSize, 1.0f, u), 0.9f);

    // The same skin block read against the bare camera colour would miss the face.
    PipelineUniforms bare = u;
    const PipelineUniforms neutral = plab::pipeline::buildUniforms({}, {});
    bare.sceneWhiteBalance = neutral.sceneWhiteBalance;
    bare.exposureGain = neutral.exposureGain;
    bare.vignetteAmount = neutral.vignetteAmount;
    EXPECT_LT(pixelSkinWeight(cheek, at, kSize, 1.0f, bare), 0.5f);
}

}  // namespace
}  // namespace plsh
