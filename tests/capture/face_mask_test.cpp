// The face mask: a ramp from 255 to 0 at the ellipse inscribed in the face box, its width
// set by skin protection's transition, and nothing outside the ellipse.

#include <gtest/gtest.h>

#include "app/capture/face_mask.h"
#include "engine/grade/build_uniforms.h"
#include "engine/style/style.h"

namespace lumetra {
namespace {

plsh::PipelineUniforms uniforms(float skinProtection, float edge) {
    plsh::PipelineUniforms u = plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{});
    u.skinProtection = skinProtection;
    u.skinProtectionEdge = edge;
    return u;
}

std::uint8_t at(const std::vector<std::uint8_t>& mask, int x, int y) { return mask[std::size_t(y) * 640 + x]; }

TEST(FaceMask, RampsFrom255To0AcrossTheEdgeShareOfTheWidth) {
    std::vector<std::uint8_t> mask;
    // Skin protection off: the edge is 0.01 of the 640-pixel width, 0.064 of the radius 100.
    const FaceBox box{100, 100, 300, 300};
    buildFaceMask(640, 480, box, uniforms(0.0f, 0.5f), mask);
    ASSERT_EQ(mask.size(), 640u * 480u);
    const struct {
        int x;
        std::uint8_t value;
    } row199[] = {{200, 255}, {290, 255}, {294, 242}, {296, 148}, {298, 37}, {299, 5}};
    for (const auto& c : row199) EXPECT_EQ(at(mask, c.x, 199), c.value) << c.x;
    // The box's corners lie outside the ellipse; nothing outside the box is touched.
    EXPECT_EQ(at(mask, 100, 100), 0);
    EXPECT_EQ(at(mask, 299, 299), 0);
    std::size_t inside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
                ASSERT_EQ(at(mask, x, y), 0) << x << ", " << y;
            } else if (at(mask, x, y) > 0) {
                ++inside;
            }
        }
    }
    // About the ellipse's area, pi * 100 * 100.
    EXPECT_NEAR(static_cast<double>(inside), 31416.0, 400.0);
}

TEST(FaceMask, SkinProtectionWithoutTransitionGivesAHardEdge) {
    std::vector<std::uint8_t> mask;
    buildFaceMask(640, 480, {100, 100, 300, 300}, uniforms(0.5f, 0.0f), mask);
    EXPECT_EQ(at(mask, 200, 199), 255);
    EXPECT_EQ(at(mask, 299, 199), 255);  // d^2 = 0.990
    EXPECT_EQ(at(mask, 150, 113), 255);  // d^2 = 0.993
    EXPECT_EQ(at(mask, 150, 112), 0);    // d^2 = 1.011
    for (const std::uint8_t v : mask) ASSERT_TRUE(v == 0 || v == 255);
}

TEST(FaceMask, SkinProtectionsTransitionWidensTheEdge) {
    std::vector<std::uint8_t> narrow;
    std::vector<std::uint8_t> wide;
    buildFaceMask(640, 480, {100, 100, 300, 300}, uniforms(0.5f, 0.002f), narrow);
    buildFaceMask(640, 480, {100, 100, 300, 300}, uniforms(0.5f, 0.02f), wide);
    EXPECT_EQ(at(narrow, 290, 199), 255);
    EXPECT_LT(at(wide, 290, 199), 255);
    EXPECT_GT(at(wide, 290, 199), 0);
}

TEST(FaceMask, ASmallBoxInAWideImageHitsTheFeatherCap) {
    // 20 x 20 box: 640 * 0.01 / 10 = 0.64, capped at 0.4, so solid only inside radius 0.6.
    std::vector<std::uint8_t> mask;
    buildFaceMask(640, 480, {300, 200, 320, 220}, uniforms(0.0f, 0.0f), mask);
    const struct {
        int x;
        std::uint8_t value;
    } row210[] = {{310, 255}, {313, 255}, {315, 255}, {316, 248}, {318, 101}, {319, 15}};
    for (const auto& c : row210) EXPECT_EQ(at(mask, c.x, 210), c.value) << c.x;
}

TEST(FaceMask, AnEmptyImageGivesAnEmptyMask) {
    std::vector<std::uint8_t> mask(10, 1);
    buildFaceMask(0, 480, {0, 0, 10, 10}, uniforms(0.0f, 0.0f), mask);
    EXPECT_TRUE(mask.empty());
}

}  // namespace
}  // namespace lumetra
