// The makeup pass inside the frame renderer: each layer may change only the pixels of
// its own region, and an identity grade with makeup copies every other pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/grade/build_uniforms.h"
#include "engine/makeup/makeup_pass.h"
#include "engine/makeup/makeup_shape.h"
#include "engine/render/renderer.h"
#include "engine/skin/skin_model.h"
#include "engine/skin/skin_uniforms.h"
#include "tests/support/synthetic_face.h"

namespace plab::face {
namespace {

using pipeline::Image8;
using plsh::float4;

// Skin-coloured frame with brow hairs: dark one-pixel strokes above both eyes, so the
// brows and lashes find the hair detail they need.
Image8 portrait() {
    Image8 image{640, 480, std::vector<std::uint8_t>(640 * 480 * 3)};
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = &image.bytes()[static_cast<std::size_t>(y * 640 + x) * 3];
            const bool hair = y >= 176 && y <= 192 && x % 3 == 0 && ((x >= 250 && x <= 306) || (x >= 334 && x <= 390));
            const auto shade = static_cast<std::uint8_t>(hair ? 60 : 190 + (x + y) % 7);
            p[0] = shade;
            p[1] = static_cast<std::uint8_t>(shade * 3 / 4);
            p[2] = static_cast<std::uint8_t>(shade * 2 / 3);
        }
    }
    return image;
}

bool inside(float4 box, int x, int y) {
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    return px >= box.x && py >= box.y && px <= box.z && py <= box.w;
}

float4 ellipseBox(const plsh::MakeupEllipse& e) {
    const float r = e.radii.x + e.radii.y;  // enough for any rotation
    return {e.centre.x - r, e.centre.y - r, e.centre.x + r, e.centre.y + r};
}

struct LayerCase {
    const char* name;
    std::function<void(MakeupSettings&)> enable;
    std::function<std::vector<float4>(const plsh::MakeupShape&)> regions;
};

TEST(MakeupRender, EachLayerChangesOnlyItsOwnRegion) {
    const Image8 image = portrait();
    plsh::PipelineUniforms uniforms = pipeline::buildUniforms(style::Style{}, style::SceneCorrection{});
    ASSERT_EQ(uniforms.identity, 1);
    skin::applySkinModel(uniforms, skin::genericSkinModel());
    const std::vector<std::uint8_t> mask(640 * 480, 255);

    const LayerCase cases[] = {
        {"lips", [](MakeupSettings& m) { m.lipstick = 1, m.feather = 0.5f, m.lipColor = {0.8f, 0.1f, 0.2f}; },
         [](const plsh::MakeupShape& s) { return std::vector<float4>{s.lipBounds}; }},
        {"blush", [](MakeupSettings& m) { m.blush = 1, m.blushColor = {0.9f, 0.4f, 0.4f}; },
         [](const plsh::MakeupShape& s) {
             return std::vector<float4>{ellipseBox(s.blushEllipses[0]), ellipseBox(s.blushEllipses[1])};
         }},
        {"brows", [](MakeupSettings& m) { m.brows = 1; },
         [](const plsh::MakeupShape& s) { return std::vector<float4>{s.browBounds[0], s.browBounds[1]}; }},
        {"liner", [](MakeupSettings& m) { m.eyeliner = 1, m.wingLength = 0.8f, m.wingWidth = 0.5f; },
         [](const plsh::MakeupShape& s) { return std::vector<float4>{s.linerBounds[0], s.linerBounds[1]}; }},
        {"contour", [](MakeupSettings& m) { m.contouring = 1; },
         [](const plsh::MakeupShape& s) { return std::vector<float4>{s.contourBounds}; }},
    };
    for (const LayerCase& c : cases) {
        MakeupSettings settings;
        c.enable(settings);
        const plsh::MakeupShape shape = makeMakeupShape(fixtures::syntheticFace(), settings);
        const Image8 out = pipeline::renderSrgbImage(image, uniforms, 7, nullptr, mask, &shape);
        const std::vector<float4> regions = c.regions(shape);
        int changed = 0;
        int outside = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * 640 + x) * 3;
                if (std::equal(&out.pixels()[i], &out.pixels()[i] + 3, &image.pixels()[i])) continue;
                ++changed;
                if (std::none_of(regions.begin(), regions.end(), [&](float4 box) { return inside(box, x, y); })) {
                    ++outside;
                }
            }
        }
        EXPECT_GT(changed, 20) << c.name << " draws something";
        EXPECT_EQ(outside, 0) << c.name << " changed pixels outside its own region";
    }
}

TEST(MakeupRender, IdentityGradeCopiesEveryPixelOutsideTheRegionBox) {
    const Image8 image = portrait();
    const plsh::PipelineUniforms uniforms = pipeline::buildUniforms(style::Style{}, style::SceneCorrection{});
    MakeupSettings all;
    all.lipstick = all.blush = all.brows = all.eyeliner = all.lashes = all.contouring = 1;
    all.wingLength = 1;
    const plsh::MakeupShape shape = makeMakeupShape(fixtures::syntheticFace(), all);
    const float4 region = plsh::makeupRegionBox(shape);
    for (std::uint32_t frame : {0u, 1u, 99u}) {
        const Image8 out = pipeline::renderSrgbImage(image, uniforms, frame, nullptr, {}, &shape);
        int outsideChanged = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (inside(region, x, y)) continue;
                const std::size_t i = static_cast<std::size_t>(y * 640 + x) * 3;
                outsideChanged += !std::equal(&out.pixels()[i], &out.pixels()[i] + 3, &image.pixels()[i]);
            }
        }
        EXPECT_EQ(outsideChanged, 0) << "frame " << frame;
        EXPECT_NE(out.pixels(), image.pixels()) << "the makeup itself is drawn";
    }

    // A face that has faded out draws nothing at all.
    const plsh::MakeupShape faded = makeMakeupShape(fixtures::syntheticFace({.visibility = 0.0f}), all);
    EXPECT_EQ(pipeline::renderSrgbImage(image, uniforms, 3, nullptr, {}, &faded).pixels(), image.pixels());
}

}  // namespace
}  // namespace plab::face
