#include "engine/render/fields.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/grade/build_uniforms.h"

namespace plab::pipeline {
namespace {

using plsh::float2;
using plsh::float3;
using plsh::PipelineUniforms;

PipelineUniforms neutralUniforms() { return buildUniforms(style::Style{}, style::SceneCorrection{}); }

// A grid whose cell (i, k) holds (i, k, 10*k + i), so every cell is recognisable.
GlowImage numberedGrid(std::int32_t width, std::int32_t height) {
    GlowImage grid{width, height, {}};
    for (std::int32_t k = 0; k < height; ++k) {
        for (std::int32_t i = 0; i < width; ++i) {
            grid.cells.push_back({static_cast<float>(i), static_cast<float>(k), static_cast<float>(10 * k + i)});
        }
    }
    return grid;
}

GlowImage constantGrid(std::int32_t width, std::int32_t height, float3 value) {
    return {width, height, std::vector<float3>(static_cast<std::size_t>(width * height), value)};
}

void expectCell(float3 actual, float3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectEveryCell(const GlowImage& grid, float3 expected, float tolerance) {
    ASSERT_FALSE(grid.empty());
    for (const float3& cell : grid.cells) expectCell(cell, expected, tolerance);
}

std::vector<float3> uniformPlane(std::int32_t width, std::int32_t height, float3 colour) {
    return std::vector<float3>(static_cast<std::size_t>(width * height), colour);
}

// ---- grid, sampling, kernel and blur -------------------------------------------------

TEST(GlowSize, IsAQuarterRoundedUp) {
    const struct {
        std::int32_t pixels, cells;
    } cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {481, 121}, {640, 160}, {6000, 1500}};
    for (const auto& c : cases) EXPECT_EQ(glowSize(c.pixels), c.cells) << c.pixels;
}

TEST(GlowImage, AtClampsToTheGrid) {
    const GlowImage grid = numberedGrid(3, 2);
    const struct {
        std::int32_t x, y;
        float expected;
    } cases[] = {{0, 0, 0}, {2, 1, 12}, {-1, -1, 0}, {5, 0, 2}, {1, 9, 11}, {-7, 1, 10}};
    for (const auto& c : cases) EXPECT_EQ(grid.at(c.x, c.y).z, c.expected) << c.x << "," << c.y;
}

TEST(GlowImage, SampleAtACellCentreReturnsTheCell) {
    const GlowImage grid = numberedGrid(4, 2);
    for (std::int32_t k = 0; k < grid.height; ++k) {
        for (std::int32_t i = 0; i < grid.width; ++i) {
            const float2 uv{(static_cast<float>(i) + 0.5f) / 4.0f, (static_cast<float>(k) + 0.5f) / 2.0f};
            const float3 s = grid.sample(uv);
            EXPECT_EQ(s.z, grid.at(i, k).z) << i << "," << k;
            EXPECT_EQ(s.x, grid.at(i, k).x);
            EXPECT_EQ(s.y, grid.at(i, k).y);
        }
    }
}

TEST(GlowImage, SampleBlendsBilinearlyAndClampsOutside) {
    const GlowImage grid = numberedGrid(4, 2);
    const struct {
        float2 uv;
        float expected;  // the z channel: 10*k + i blended
    } cases[] = {
        {{0.25f, 0.25f}, 0.5f},    // half way between cells 0 and 1 of the top row
        {{0.125f, 0.5f}, 5.0f},    // half way between the rows above cell 0
        {{0.25f, 0.5f}, 5.5f},     // the middle of four cells
        {{-0.3f, -2.0f}, 0.0f},    // beyond the top-left corner
        {{1.7f, 3.0f}, 13.0f},     // beyond the bottom-right corner
        {{0.0f, 0.25f}, 0.0f},     // the left edge repeats the first column
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(grid.sample(c.uv).z, c.expected) << c.uv.x << "," << c.uv.y;
}

TEST(GlowImage, SampleOfAnAbsentFieldIsZeroAndStrayCoordinatesStayOnTheGrid) {
    const GlowImage absent;
    expectCell(absent.sample({0.5f, 0.5f}), {}, 0.0f);

    const GlowImage grid = numberedGrid(3, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    for (const float2 uv : {float2{nan, nan}, float2{huge, -huge}, float2{-huge, huge}}) {
        const float3 s = grid.sample(uv);
        EXPECT_TRUE(s.z >= 0.0f && s.z <= 22.0f) << s.z;
    }
}

TEST(GlowImage, OneCellGridSamplesThatCellEverywhere) {
    const GlowImage grid = constantGrid(1, 1, {0.25f, 0.5f, 2.0f});
    for (const float2 uv : {float2{0, 0}, float2{0.5f, 0.5f}, float2{1, 1}, float2{0.9f, 0.1f}}) {
        expectCell(grid.sample(uv), {0.25f, 0.5f, 2.0f}, 0.0f);
    }
}

TEST(GaussianWeights, ShortSigmasUseTheFloorOfPointThree) {
    for (const float sigma : {0.0f, -2.0f, 0.1f, std::numeric_limits<float>::quiet_NaN()}) {
        const std::vector<float> w = gaussianWeights(sigma);
        ASSERT_EQ(w.size(), 2u) << sigma;
        EXPECT_NEAR(w[0], 0.99233f, 1e-5f);
        EXPECT_NEAR(w[1], 0.00384f, 1e-5f);
    }
}

TEST(GaussianWeights, RadiusIsThreeSigmasAndTheKernelIsNormalised) {
    const struct {
        float sigma;
        std::size_t radius;
    } cases[] = {{0.3f, 1}, {0.5f, 2}, {1.0f, 3}, {2.5f, 8}, {6.6667f, 21}};
    for (const auto& c : cases) {
        const std::vector<float> w = gaussianWeights(c.sigma);
        ASSERT_EQ(w.size(), c.radius + 1) << c.sigma;
        float total = w[0];
        for (std::size_t i = 1; i < w.size(); ++i) {
            total += 2.0f * w[i];
            EXPECT_LT(w[i], w[i - 1]) << c.sigma << " at " << i;
        }
        EXPECT_NEAR(total, 1.0f, 1e-5f) << c.sigma;
        EXPECT_NEAR(w[1] / w[0], std::exp(-0.5f / (c.sigma * c.sigma)), 1e-5f) << c.sigma;
    }
}

TEST(BlurPass, OneWeightOnlyScales) {
    const GlowImage grid = numberedGrid(3, 2);
    const float weights[] = {0.5f};
    for (const bool horizontal : {true, false}) {
        const GlowImage out = blurPass(grid, weights, horizontal);
        ASSERT_EQ(out.cells.size(), grid.cells.size());
        for (std::size_t n = 0; n < grid.cells.size(); ++n) EXPECT_EQ(out.cells[n].z, 0.5f * grid.cells[n].z);
    }
}

TEST(BlurPass, SpreadsAnImpulseAlongOneDirectionOnly) {
    GlowImage grid = constantGrid(5, 5, {});
    grid.cells[12] = {1, 2, 4};  // the centre
    const float weights[] = {0.5f, 0.2f, 0.05f};

    const GlowImage across = blurPass(grid, weights, true);
    const GlowImage down = blurPass(grid, weights, false);
    const float profile[] = {0.05f, 0.2f, 0.5f, 0.2f, 0.05f};
    for (std::int32_t d = 0; d < 5; ++d) {
        expectCell(across.at(d, 2), {profile[d], 2 * profile[d], 4 * profile[d]}, 1e-7f);
        expectCell(down.at(2, d), {profile[d], 2 * profile[d], 4 * profile[d]}, 1e-7f);
        EXPECT_EQ(across.at(2, d == 2 ? 0 : d).z, 0.0f);  // other rows untouched
        EXPECT_EQ(down.at(d == 2 ? 0 : d, 2).z, 0.0f);    // other columns untouched
    }
}

TEST(BlurPass, ReadsBeyondTheEdgeAsTheEdgeCell) {
    // A normalised kernel wider than the grid keeps a constant grid constant only when
    // every read outside repeats the edge.
    const std::vector<float> weights = gaussianWeights(4.0f);
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 4}, std::pair{6, 5}}) {
        const GlowImage grid = constantGrid(w, h, {0.75f, 1.0f, 3.0f});
        expectEveryCell(blurPass(grid, weights, true), {0.75f, 1.0f, 3.0f}, 1e-5f);
        expectEveryCell(blurPass(grid, weights, false), {0.75f, 1.0f, 3.0f}, 1e-5f);
    }

    // A ramp along a row: the first cell sees copies of itself on its left.
    GlowImage ramp = constantGrid(3, 1, {});
    for (std::int32_t i = 0; i < 3; ++i) ramp.cells[static_cast<std::size_t>(i)].x = static_cast<float>(i);
    const float weights3[] = {0.5f, 0.25f};
    EXPECT_FLOAT_EQ(blurPass(ramp, weights3, true).at(0, 0).x, 0.25f);  // 0.5*0 + 0.25*(0 + 1)
    EXPECT_FLOAT_EQ(blurPass(ramp, weights3, true).at(2, 0).x, 1.75f);  // 0.5*2 + 0.25*(1 + 2)
}

// ---- sigmas -------------------------------------------------------------------------------

TEST(FieldSigmas, AreFractionsOfTheWidthInQuarterPixels) {
    PipelineUniforms u = neutralUniforms();
    u.glowRadius = {80.0f / 1920.0f, 48.0f / 1920.0f};
    const GlowSigmas s = glowSigmas(u, 640);
    EXPECT_NEAR(s.bloom, 6.6667f, 1e-3f);
    EXPECT_NEAR(s.core, 0.5f, 1e-6f);
    EXPECT_NEAR(s.halation, 4.0f, 1e-5f);
    EXPECT_NEAR(recoverySigma(u, 640), 1.92f, 1e-5f);
    EXPECT_NEAR(detailSigma(u, 640), 0.352f, 1e-5f);
    EXPECT_NEAR(glowSigmas(u, 6000).bloom, 62.5f, 1e-3f);
}

// ---- glow -------------------------------------------------------------------------------

TEST(ComputeGlow, FrameBelowMidGreyGivesNoGlow) {
    PipelineUniforms u = neutralUniforms();
    u.glowRadius = {80.0f / 1920.0f, 48.0f / 1920.0f};
    const GlowImages glow = computeGlow(uniformPlane(17, 9, {0.18f, 0.2f, 0.15f}), 17, 9, u);
    EXPECT_EQ(glow.bloom.width, 5);
    EXPECT_EQ(glow.bloom.height, 3);
    EXPECT_EQ(glow.halation.width, 5);
    expectEveryCell(glow.bloom, {}, 0.0f);
    expectEveryCell(glow.halation, {}, 0.0f);
}

TEST(ComputeGlow, SeesTheColourAfterExposure) {
    // Grey 0.4 is below mid-grey; two stops of exposure lift it into the glow.
    PipelineUniforms u = neutralUniforms();
    const std::vector<float3> plane = uniformPlane(8, 8, {0.4f, 0.4f, 0.4f});
    expectEveryCell(computeGlow(plane, 8, 8, u).bloom, {}, 0.0f);
    u.exposureGain = 4.0f;  // 1.6: fully above the threshold
    expectEveryCell(computeGlow(plane, 8, 8, u).bloom, {1.6f, 1.6f, 1.6f}, 1e-5f);
}

TEST(ComputeGlow, OnePixelFrameGivesOneCellGrids) {
    const PipelineUniforms u = neutralUniforms();
    const GlowImages glow = computeGlow(uniformPlane(1, 1, {1, 1, 1}), 1, 1, u);
    ASSERT_EQ(glow.bloom.width, 1);
    ASSERT_EQ(glow.bloom.height, 1);
    // The block repeats the one pixel 16 times, and the blur repeats the one cell.
    expectEveryCell(glow.bloom, {1, 1, 1}, 1e-6f);
    expectEveryCell(glow.halation, {1, 1, 1}, 1e-6f);
    expectCell(glow.bloom.sample({0.1f, 0.9f}), {1, 1, 1}, 1e-6f);
}

// A bright 4x4 block in a dark 32x32 frame: the glow images differ only by their blur.
std::vector<float3> brightSpot() {
    std::vector<float3> plane = uniformPlane(32, 32, {0.05f, 0.05f, 0.05f});
    for (int y = 12; y < 16; ++y)
        for (int x = 12; x < 16; ++x) plane[static_cast<std::size_t>(y * 32 + x)] = {4.0f, 3.0f, 2.0f};
    return plane;
}

TEST(ComputeGlow, HalationMixesCoreAndWideBlurOnlyWhenWider) {
    constexpr float kCore = 0.003125f;
    constexpr float kWide = 0.2f;  // sigma 1.6 cells on this 8-cell grid
    const std::vector<float3> plane = brightSpot();
    PipelineUniforms u = neutralUniforms();

    // Every blur at the core radius: halation is the core blur alone, the same as bloom.
    u.glowRadius = {kCore, kCore};
    const GlowImages core = computeGlow(plane, 32, 32, u);
    ASSERT_EQ(core.halation.cells.size(), core.bloom.cells.size());
    for (std::size_t n = 0; n < core.bloom.cells.size(); ++n) expectCell(core.halation.cells[n], core.bloom.cells[n], 0.0f);

    // A wide halation is the mean of the core blur and the wide blur (bloom at that radius).
    u.glowRadius = {kWide, kWide};
    const GlowImages wide = computeGlow(plane, 32, 32, u);
    for (std::size_t n = 0; n < wide.bloom.cells.size(); ++n) {
        const float3 expected = (core.bloom.cells[n] + wide.bloom.cells[n]) * 0.5f;
        expectCell(wide.halation.cells[n], expected, 1e-6f);
    }
    // And it reaches further than the core blur.
    EXPECT_GT(wide.halation.at(0, 3).x, core.halation.at(0, 3).x);
}

TEST(ComputeGlow, EmptyFrameGivesAbsentFieldsAndAMismatchedPlaneThrows) {
    const PipelineUniforms u = neutralUniforms();
    const GlowImages glow = computeGlow({}, 0, 0, u);
    EXPECT_TRUE(glow.bloom.empty());
    EXPECT_TRUE(glow.halation.empty());
    const std::vector<float3> plane = uniformPlane(4, 4, {1, 1, 1});
    EXPECT_THROW(computeGlow(plane, 4, 5, u), std::invalid_argument);
    EXPECT_THROW(computeRecoveryField(plane, 5, 4, u), std::invalid_argument);
    const std::vector<float> luma(15, 0.5f);
    EXPECT_THROW(computeDetailField(luma, 4, 4, u), std::invalid_argument);
}

// ---- highlight recovery -------------------------------------------------------------------

TEST(ComputeRecoveryField, HoldsTheHighlightWeightAndItsColourRatios) {
    const PipelineUniforms u = neutralUniforms();
    const struct {
        const char* name;
        float3 colour;
        float3 expected;
    } cases[] = {
        {"white", {1, 1, 1}, {1, 1, 1}},
        {"mid grey is no highlight", {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
        {"half way up the ramp", {0.85f, 0.85f, 0.85f}, {0.5f, 0.5f, 0.5f}},
        // Y = 2.51970: red over luminance 3.97 is capped at 3, blue 0.19843.
        {"clipped red", {10.0f, 0.5f, 0.5f}, {1.0f, 3.0f, 0.19843f}},
        {"warm highlight", {1.2f, 1.0f, 0.6f}, {1.0f, 1.2f / 1.01364f, 0.6f / 1.01364f}},
        {"negative light counts as none", {-1, -1, -1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GlowImage field = computeRecoveryField(uniformPlane(12, 8, c.colour), 12, 8, u);
        EXPECT_EQ(field.width, 3);
        EXPECT_EQ(field.height, 2);
        expectEveryCell(field, c.expected, 1e-4f);
    }
}

TEST(ComputeRecoveryField, ReadsFourPixelsPerBlock) {
    // Bright pixels only where the cell does not look: the field stays dark.
    const PipelineUniforms u = neutralUniforms();
    std::vector<float3> plane = uniformPlane(8, 8, {1, 1, 1});
    for (int y : {1, 3, 5, 7})
        for (int x : {1, 3, 5, 7}) plane[static_cast<std::size_t>(y * 8 + x)] = {0.1f, 0.1f, 0.1f};
    expectEveryCell(computeRecoveryField(plane, 8, 8, u), {0, 0, 0}, 0.0f);
}

// ---- detail ---------------------------------------------------------------------------------

TEST(ComputeDetailField, MeansTheSampledLumaInAllChannels) {
    PipelineUniforms u = neutralUniforms();
    const struct {
        const char* name;
        std::int32_t width, height;
        std::vector<float> luma;
        float cell0, cell1;  // expected, after a blur at the smallest sigma
    } cases[] = {
        // Block 0 lit exactly at its four sample positions.
        {"sample positions", 8, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}, 0.99617f, 0.00383f},
        // Block 0 lit everywhere else.
        {"other positions", 8, 4, {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                                   1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}, 0.0f, 0.0f},
        // Width 5: the second block runs past the edge and reads the last column only.
        {"clamped block", 5, 1, {0, 0, 0, 0, 1}, 0.00383f, 0.99617f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GlowImage field = computeDetailField(c.luma, c.width, c.height, u);
        ASSERT_EQ(field.width, 2);
        ASSERT_EQ(field.height, 1);
        expectCell(field.at(0, 0), {c.cell0, c.cell0, c.cell0}, 1e-4f);
        expectCell(field.at(1, 0), {c.cell1, c.cell1, c.cell1}, 1e-4f);
    }
}

}  // namespace
}  // namespace plab::pipeline
