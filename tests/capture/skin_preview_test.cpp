// The skin previews: the pink tint of mask mode stays on the face's skin, and check mode
// greys the frame, colours skin by how far the grade moved it and sums the face up only
// when the skin model was measured on this face.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>

#include "app/capture/cheek_grid.h"
#include "app/capture/face_mask.h"
#include "app/capture/skin_preview.h"
#include "engine/core/color_math.h"
#include "engine/grade/build_uniforms.h"
#include "engine/skin/skin_model.h"
#include "engine/skin/skin_uniforms.h"
#include "engine/style/style.h"

namespace lumetra {
namespace {

using plsh::float3;

// An sRGB byte colour from Oklab lightness, chroma and hue (degrees).
std::array<std::uint8_t, 3> bytesFromOklch(float L, float C, float hue) {
    const float h = plsh::radiansFromDegrees(hue);
    const float3 srgb = plsh::srgbEncode(plsh::linearFromOklab({L, C * std::cos(h), C * std::sin(h)}));
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(plsh::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(srgb.x), byte(srgb.y), byte(srgb.z)};
}

const FaceBox kBox{100, 100, 300, 300};
const std::array<std::uint8_t, 3> kSkin = bytesFromOklch(0.72f, 0.07f, 45.0f);
const std::array<std::uint8_t, 3> kBlue{40, 80, 200};

// A blue frame with a skin-coloured face box, and a blue patch inside the face.
plab::pipeline::Image8 faceFrame() {
    plab::pipeline::Image8 image{640, 480, std::vector<std::uint8_t>(640 * 480 * 3)};
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool skin = x >= kBox.left && x < kBox.right && y >= kBox.top && y < kBox.bottom &&
                              !(x >= 190 && x < 210 && y >= 150 && y < 170);
            const auto& c = skin ? kSkin : kBlue;
            std::copy(c.begin(), c.end(), image.bytes().begin() + (std::size_t(y) * 640 + x) * 3);
        }
    }
    return image;
}

struct Preview {
    plab::pipeline::Image8 input = faceFrame();
    plsh::PipelineUniforms uniforms =
        plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{});
    std::vector<std::uint8_t> mask;

    explicit Preview(bool measured) {
        const std::optional<plab::skin::SkinModel> model =
            measured ? plab::skin::estimateSkinModel(cheekSamples(input, kBox, uniforms)) : std::nullopt;
        plab::skin::applySkinModel(uniforms, model.value_or(plab::skin::genericSkinModel()));
        buildFaceMask(640, 480, kBox, uniforms, mask);
    }

    SkinPreviewImage paint(const plab::pipeline::Image8& output, SkinPreview mode) const {
        return paintSkinPreview(input, output, kBox, mask, uniforms, mode);
    }
};

const std::uint8_t* pixel(const plab::pipeline::Image8& image, int x, int y) {
    return image.data() + (std::size_t(y) * image.width() + x) * 3;
}

TEST(SkinPreview, MaskModeTintsOnlyMaskedSkinInsideTheBox) {
    const Preview p(true);
    ASSERT_GT(p.uniforms.skinStrength, 0.5f);
    const SkinPreviewImage preview = p.paint(p.input, SkinPreview::mask);
    EXPECT_FALSE(preview.summary);
    std::size_t tinted = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* before = pixel(p.input, x, y);
            const std::uint8_t* after = pixel(preview.image, x, y);
            const bool changed = !std::equal(before, before + 3, after);
            const bool inBox = x >= kBox.left && x < kBox.right && y >= kBox.top && y < kBox.bottom;
            if (!inBox || p.mask[std::size_t(y) * 640 + x] == 0) {
                ASSERT_FALSE(changed) << x << ", " << y;
            }
            tinted += changed ? 1 : 0;
        }
    }
    EXPECT_GT(tinted, 25000u);
    // Skin at the face's centre moves 60 % of the way to pink (1, 0.15, 0.8).
    const std::uint8_t* centre = pixel(preview.image, 200, 240);
    EXPECT_NEAR(centre[0], kSkin[0] + 0.6 * (255 - kSkin[0]), 2.0);
    EXPECT_NEAR(centre[1], kSkin[1] + 0.6 * (0.15 * 255 - kSkin[1]), 2.0);
    EXPECT_NEAR(centre[2], kSkin[2] + 0.6 * (0.8 * 255 - kSkin[2]), 2.0);
    // The blue patch inside the face is not skin.
    EXPECT_TRUE(std::equal(kBlue.begin(), kBlue.end(), pixel(preview.image, 200, 160)));
}

TEST(SkinPreview, CheckModeGreysTheFrameAndShowsUnmovedSkinGreenWithASummary) {
    const Preview p(true);
    const SkinPreviewImage preview = p.paint(p.input, SkinPreview::check);
    ASSERT_TRUE(preview.summary);
    EXPECT_NEAR(preview.summary->chromaRatio, 1.0f, 0.01f);
    EXPECT_EQ(preview.summary->hueZone, 0);
    // Not skin (blue, or outside the mask): grey at three quarters of its display luma.
    const auto luma = [](const std::array<std::uint8_t, 3>& c) {
        return plsh::luminance({c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f});
    };
    for (const auto& [x, y, colour] : {std::tuple{10, 10, kBlue}, {200, 160, kBlue}, {101, 101, kSkin}}) {
        const std::uint8_t* grey = pixel(preview.image, x, y);
        EXPECT_NEAR(grey[0], 0.75f * luma(colour) * 255.0f, 1.0f) << x << ", " << y;
        EXPECT_EQ(grey[0], grey[1]);
        EXPECT_EQ(grey[1], grey[2]);
    }
    // Skin the grade left alone: the green of the heat map, at the pixel's brightness.
    const std::uint8_t* skin = pixel(preview.image, 200, 240);
    const float brightness = 0.3f + 0.7f * luma(kSkin);
    EXPECT_NEAR(skin[0], 0.2f * brightness * 255.0f, 1.5f);
    EXPECT_NEAR(skin[1], 0.85f * brightness * 255.0f, 1.5f);
    EXPECT_NEAR(skin[2], 0.3f * brightness * 255.0f, 1.5f);
}

TEST(SkinPreview, CheckModeShowsAGradeThatDesaturatesSkinInRed) {
    const Preview p(true);
    plab::pipeline::Image8 grey = p.input;
    for (std::size_t i = 0; i < grey.bytes().size(); i += 3) {
        const std::uint8_t g = static_cast<std::uint8_t>((grey.bytes()[i] + grey.bytes()[i + 1] + grey.bytes()[i + 2]) / 3);
        grey.bytes()[i] = grey.bytes()[i + 1] = grey.bytes()[i + 2] = g;
    }
    const SkinPreviewImage preview = p.paint(grey, SkinPreview::check);
    ASSERT_TRUE(preview.summary);
    EXPECT_EQ(preview.summary->chromaZone, 2);
    const std::uint8_t* skin = pixel(preview.image, 200, 240);
    EXPECT_GT(skin[0], 3 * skin[1]);  // red (1, 0.15, 0.12) at the pixel's brightness
}

TEST(SkinPreview, CheckModeWithTheGenericModelHasNoSummary) {
    const Preview p(false);
    ASSERT_FLOAT_EQ(p.uniforms.skinStrength, 0.5f);
    const SkinPreviewImage preview = p.paint(p.input, SkinPreview::check);
    EXPECT_FALSE(preview.summary);
    const std::uint8_t* background = pixel(preview.image, 10, 10);
    EXPECT_EQ(background[0], background[2]);
}

TEST(SkinShiftScore, ScoresHueChromaGreyAndClipping) {
    const auto lab = [](float L, float C, float hue) {
        const float h = plsh::radiansFromDegrees(hue);
        return float3{L, C * std::cos(h), C * std::sin(h)};
    };
    const float3 skin = lab(0.7f, 0.06f, 45.0f);
    const float3 paleSkin = lab(0.7f, 0.02f, 45.0f);
    const struct {
        const char* name;
        float3 output;  // Oklab, turned to linear RGB for the score
        float3 input;
        float score;
    } cases[] = {
        {"unmoved skin", skin, skin, 0.0f},
        {"hue 9 degrees off", lab(0.7f, 0.06f, 54.0f), skin, 1.0f},
        {"hue 20 degrees off", lab(0.7f, 0.06f, 25.0f), skin, 2.0f},
        {"chroma doubled", lab(0.7f, 0.12f, 45.0f), skin, 2.0f},
        {"chroma halved", lab(0.7f, 0.03f, 45.0f), skin, 1.5f},
        {"grey", lab(0.7f, 0.0f, 45.0f), skin, 2.0f},
        {"clipped, hue and chroma kept", lab(1.0f, 0.02f, 45.0f), paleSkin, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(skinShiftScore(plsh::linearFromOklab(c.output), c.input), c.score, 0.02f);
    }
}

TEST(SkinCheckColour, RunsFromGreenOverYellowToRedOnSkinAndGreyElsewhere) {
    const float3 mid{0.5f, 0.5f, 0.5f};
    const float b = 0.3f + 0.7f * 0.5f;
    const struct {
        float score, weight;
        float3 colour;
    } cases[] = {
        {0.0f, 1.0f, {0.2f * b, 0.85f * b, 0.3f * b}},
        {1.0f, 1.0f, {1.0f * b, 0.85f * b, 0.1f * b}},
        {2.0f, 1.0f, {1.0f * b, 0.15f * b, 0.12f * b}},
        {2.0f, 0.3f, {0.375f, 0.375f, 0.375f}},
    };
    for (const auto& c : cases) {
        const float3 out = checkColour(mid, c.score, c.weight);
        EXPECT_NEAR(out.x, c.colour.x, 1e-5f);
        EXPECT_NEAR(out.y, c.colour.y, 1e-5f);
        EXPECT_NEAR(out.z, c.colour.z, 1e-5f);
    }
}

}  // namespace
}  // namespace lumetra
