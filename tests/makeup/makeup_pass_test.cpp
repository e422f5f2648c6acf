#include "engine/makeup/makeup_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/image/image8.h"
#include "engine/makeup/makeup_geometry.h"
#include "engine/makeup/makeup_shading.h"
#include "engine/makeup/makeup_shape.h"
#include "engine/skin/skin_weight.h"
#include "tests/support/synthetic_face.h"

namespace plsh {
namespace {

using plab::face::MakeupSettings;
using plab::face::fixtures::syntheticFace;
using plab::pipeline::Image8;

MakeupShape shapeWith(float MakeupSettings::*amount) {
    MakeupSettings s;
    s.feather = 0.5f;
    s.*amount = 1.0f;
    return plab::face::makeMakeupShape(syntheticFace(), s);
}

bool sameBox(float4 a, float4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// ---- region box ------------------------------------------------------------------------

TEST(MakeupRegionBox, IsTheUnionOfTheLayersThatDraw) {
    struct Case {
        const char* name;
        float MakeupSettings::*amount;
        std::function<float4(const MakeupShape&)> expected;
    };
    const auto both = [](float4 a, float4 b) {
        return float4{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
    };
    const auto ellipseBox = [](const MakeupEllipse& e) {
        const float r = std::fmax(e.radii.x, e.radii.y);
        return float4{e.centre.x - r, e.centre.y - r, e.centre.x + r, e.centre.y + r};
    };
    const Case cases[] = {
        {"lipstick", &MakeupSettings::lipstick, [](const MakeupShape& s) { return s.lipBounds; }},
        {"blush", &MakeupSettings::blush,
         [&](const MakeupShape& s) { return both(ellipseBox(s.blushEllipses[0]), ellipseBox(s.blushEllipses[1])); }},
        {"brows", &MakeupSettings::brows, [&](const MakeupShape& s) { return both(s.browBounds[0], s.browBounds[1]); }},
        {"eyeliner", &MakeupSettings::eyeliner, [&](const MakeupShape& s) { return both(s.linerBounds[0], s.linerBounds[1]); }},
        {"lashes alone", &MakeupSettings::lashes, [&](const MakeupShape& s) { return both(s.linerBounds[0], s.linerBounds[1]); }},
        {"contour", &MakeupSettings::contouring, [](const MakeupShape& s) { return s.contourBounds; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MakeupShape shape = shapeWith(c.amount);
        const float4 region = makeupRegionBox(shape);
        const float4 expected = c.expected(shape);
        EXPECT_TRUE(sameBox(region, expected));
        // Edges are inside; a hair beyond them is not.
        EXPECT_TRUE(insideMakeupRegion(region, {expected.x, expected.y}));
        EXPECT_TRUE(insideMakeupRegion(region, {expected.z, expected.w}));
        EXPECT_FALSE(insideMakeupRegion(region, {expected.x - 0.01f, expected.y}));
        EXPECT_FALSE(insideMakeupRegion(region, {expected.z, expected.w + 0.01f}));
    }
}

TEST(MakeupRegionBox, NothingIsInsideWhenNoLayerDraws) {
    // The all-zero record's bounds are zero boxes at the origin; none of them counts.
    const float4 region = makeupRegionBox(MakeupShape{});
    for (const float2 p : {float2{0, 0}, float2{0.5f, 0.5f}, float2{320.5f, 240.5f}}) {
        EXPECT_FALSE(insideMakeupRegion(region, p));
    }
}

// ---- hair detail -------------------------------------------------------------------------

constexpr std::uint8_t kSkin[3] = {205, 160, 140};
constexpr std::uint8_t kHair[3] = {60, 45, 40};

// A 640 x 480 frame of flat skin with two dark lines three rows thick across it: one
// through the synthetic face's brows (rows 177..179), one along its upper lids (197..199).
Image8 skinWithHairLines() {
    Image8 image{640, 480, std::vector<std::uint8_t>(640 * 480 * 3)};
    for (std::int32_t y = 0; y < 480; ++y) {
        const bool hair = (y >= 177 && y <= 179) || (y >= 197 && y <= 199);
        for (std::int32_t x = 0; x < 640; ++x) {
            std::memcpy(image.at(x, y), hair ? kHair : kSkin, 3);
        }
    }
    return image;
}

TEST(MakeupHairDetail, MarksDarkStrandsWhereBrowsOrLashesDraw) {
    const Image8 image = skinWithHairLines();
    struct Case {
        const char* name;
        float MakeupSettings::*layer;  // null: no makeup
        std::int32_t x, y;
        float expected;
    };
    const Case cases[] = {
        {"brow hair", &MakeupSettings::brows, 277, 178, 1.0f},
        {"skin just below the brow hair", &MakeupSettings::brows, 277, 182, 0.0f},
        {"dark line outside every box", &MakeupSettings::brows, 100, 178, 0.0f},
        {"lid line with only brows drawn", &MakeupSettings::brows, 277, 198, 0.0f},
        {"lashes on the lid line", &MakeupSettings::lashes, 277, 198, 1.0f},
        {"eyeliner measures it too", &MakeupSettings::eyeliner, 277, 198, 1.0f},
        {"brow hair with only lashes drawn", &MakeupSettings::lashes, 277, 178, 0.0f},
        {"no makeup", nullptr, 277, 178, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MakeupShape shape = c.layer != nullptr ? shapeWith(c.layer) : MakeupShape{};
        EXPECT_NEAR(makeupHairDetail(image, c.x, c.y, shape), c.expected, 1e-6f);
    }
}

TEST(MakeupHairDetail, SamplesAtTheImageBorderStayInside) {
    // A tiny picture whose every pixel lies in a brow box, measured with a ring far larger
    // than the picture: samples clamp to the edge instead of reading past the pixels.
    Image8 image{3, 2, std::vector<std::uint8_t>(3 * 2 * 3, 200)};
    image.bytes()[0] = image.bytes()[1] = image.bytes()[2] = 20;  // the top-left pixel is dark
    MakeupShape shape{};
    shape.browOpacity = 1.0f;
    shape.browCount[0] = 16;
    shape.browBounds[0] = {-100.0f, -100.0f, 100.0f, 100.0f};
    shape.hairDetailRadius = 40.0f;
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            const float h = makeupHairDetail(image, x, y, shape);
            EXPECT_GE(h, 0.0f);
            EXPECT_LE(h, 1.0f);
        }
    }
}

// ---- one pixel of the pass ---------------------------------------------------------------

// A neutral grade whose skin model accepts every colour (zero inverse covariance), so the
// skin weight is the face-mask value.
PipelineUniforms acceptingSkinUniforms() {
    PipelineUniforms u = plab::pipeline::buildUniforms({}, {});
    u.skinStrength = 1.0f;
    return u;
}

float3 decoded(const Image8& image, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) + static_cast<std::size_t>(x)) * 3;
    return srgbDecode(float3{image.pixels()[i] / 255.0f, image.pixels()[i + 1] / 255.0f, image.pixels()[i + 2] / 255.0f});
}

TEST(ShadeMakeupPixel, BrowsDarkenTheHairButNotTheSkinBesideIt) {
    const Image8 image = skinWithHairLines();
    const PipelineUniforms u = acceptingSkinUniforms();
    const MakeupShape shape = shapeWith(&MakeupSettings::brows);

    const float3 hair = decoded(image, 277, 178);
    const float3 shadedHair = shadeMakeupPixel(hair, hair, image, 277, 178, 0.0f, shape, u);
    EXPECT_LT(oklabFromLinear(shadedHair).x, oklabFromLinear(hair).x * 0.7f);

    const float3 skin = decoded(image, 277, 182);
    const float3 shadedSkin = shadeMakeupPixel(skin, skin, image, 277, 182, 0.0f, shape, u);
    EXPECT_NEAR(shadedSkin.x, skin.x, 1e-5f);
    EXPECT_NEAR(shadedSkin.y, skin.y, 1e-5f);
    EXPECT_NEAR(shadedSkin.z, skin.z, 1e-5f);
}

TEST(ShadeMakeupPixel, ContourFollowsTheFaceMaskThroughTheSkinWeight) {
    const Image8 image = skinWithHairLines();
    const PipelineUniforms u = acceptingSkinUniforms();
    const MakeupShape shape = shapeWith(&MakeupSettings::contouring);
    const float2 cheek = shape.contourStrokes[0][0].a;
    const auto x = static_cast<std::int32_t>(cheek.x);
    const auto y = static_cast<std::int32_t>(cheek.y);
    const float3 skin = decoded(image, x, y);

    const float3 offFace = shadeMakeupPixel(skin, skin, image, x, y, 0.0f, shape, u);
    EXPECT_EQ(std::memcmp(&offFace, &skin, 3 * sizeof(float)), 0);
    const float3 onFace = shadeMakeupPixel(skin, skin, image, x, y, 1.0f, shape, u);
    EXPECT_LT(oklabFromLinear(onFace).x, oklabFromLinear(skin).x - 0.02f);
}

// ---- shortcuts that must not change a bit ----------------------------------------------------

// The contour coverage straight from its definition: every stroke's distance, no skipping.
float plainContourCoverage(float2 p, const MakeupShape& shape) {
    if (!(shape.contourOpacity > 0.0f) || !planar::boxContains(shape.contourBounds, p)) return 0.0f;
    float kept = 1.0f;
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < MakeupShape::kContourStrokes; ++k) {
            const MakeupSegment& s = shape.contourStrokes[side][k];
            const float r = planar::closestOnSegment(p, s.a, s.b).distance / shape.contourWeights[side][k].width;
            const float w = clamp01(1.0f - r * r);
            kept *= 1.0f - shape.contourSide[side] * shape.contourWeights[side][k].strength * w * w;
        }
    }
    return 1.0f - kept;
}

MakeupShape everyLayer(const plab::face::fixtures::SyntheticFaceOptions& face) {
    MakeupSettings all;
    all.lipstick = all.blush = all.brows = all.eyeliner = all.lashes = all.contouring = 1.0f;
    all.feather = 0.5f;
    all.wingLength = 1.0f;
    all.wingWidth = 0.5f;
    all.lipColor = {0.75f, 0.2f, 0.3f};
    all.blushColor = {0.9f, 0.45f, 0.45f};
    return plab::face::makeMakeupShape(syntheticFace(face), all);
}

TEST(ContourCoverage, SkippingFarStrokesGivesTheSameFloats) {
    // Frontal, turned (one side's strokes squeezed) and mirrored faces, at every pixel
    // centre of the frame and at points between them.
    const plab::face::fixtures::SyntheticFaceOptions faces[] = {{}, {.turn = 0.6f}, {.mirrored = true}};
    for (const auto& face : faces) {
        const MakeupShape shape = everyLayer(face);
        int mismatches = 0;
        int covered = 0;
        for (float y = 100.25f; y < 400.0f; y += 0.5f) {
            for (float x = 180.25f; x < 460.0f; x += 0.5f) {
                const float fast = contourCoverage({x, y}, shape);
                const float plain = plainContourCoverage({x, y}, shape);
                mismatches += std::memcmp(&fast, &plain, sizeof fast) != 0;
                covered += fast > 0.0f;
            }
        }
        EXPECT_EQ(mismatches, 0) << "turn " << face.turn;
        EXPECT_GT(covered, 1000) << "the strokes reach part of the face";
    }
}

TEST(ShadeMakeupPixel, AsksForTheSkinWeightOnlyWhereItCanMatter) {
    // shadeMakeupPixel skips the skin weight where no contour stroke reaches; the result
    // must be applyMakeup with the skin weight measured everywhere, bit for bit.
    Image8 image = skinWithHairLines();
    for (std::size_t i = 0; i < image.pixels().size(); ++i) image.bytes()[i] = static_cast<std::uint8_t>(image.bytes()[i] ^ (i * 7919 % 23));
    const PipelineUniforms u = acceptingSkinUniforms();
    const MakeupShape shape = everyLayer({});
    const float4 region = makeupRegionBox(shape);
    const float2 size{640.0f, 480.0f};
    int mismatches = 0;
    int changed = 0;
    for (std::int32_t y = static_cast<std::int32_t>(region.y); y < static_cast<std::int32_t>(region.w); y += 2) {
        for (std::int32_t x = static_cast<std::int32_t>(region.x); x < static_cast<std::int32_t>(region.z); x += 2) {
            const float2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float3 input = decoded(image, x, y);
            const float mask = static_cast<float>((x + y) % 3) / 2.0f;
            const float3 fast = shadeMakeupPixel(input, input, image, x, y, mask, shape, u);
            const float3 plain = applyMakeup(input, p, shape, makeupHairDetail(image, x, y, shape),
                                             pixelSkinWeight(input, p, size, mask, u));
            mismatches += std::memcmp(&fast, &plain, 3 * sizeof(float)) != 0;
            changed += std::memcmp(&fast, &input, 3 * sizeof(float)) != 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(changed, 1000);
}

}  // namespace
}  // namespace plsh
