#include <gtest/gtest.h>

#include <cmath>

#include "engine/analysis/auto_solver.h"
#include "engine/colorscience/white_balance.h"

namespace plab::analysis {
namespace {

using colorscience::Mat3;
using colorscience::Vec3;

// ---- chromaAfter -----------------------------------------------------------------------

TEST(ChromaAfter, ColoursWithoutPositiveLuminanceAreRejected) {
    for (const Vec3& c : {Vec3{0, 0, 0}, Vec3{-0.2, -0.1, -0.3}, Vec3{1, -0.5, 1}}) {
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2]);
        EXPECT_EQ(chromaAfter(Mat3::identity(), c), 1e9);
    }
}

TEST(ChromaAfter, MeasuresColourNotBrightness) {
    const Vec3 warm{0.9, 0.7, 0.5};
    const double reference = chromaAfter(Mat3::identity(), warm);
    EXPECT_GT(reference, 0.03);
    for (const double scale : {0.01, 0.5, 3.0, 100.0})
        EXPECT_NEAR(chromaAfter(Mat3::identity(), {warm[0] * scale, warm[1] * scale, warm[2] * scale}), reference, 1e-6)
            << scale;
    EXPECT_NEAR(chromaAfter(Mat3::identity(), {0.3, 0.3, 0.3}), 0.0, 1e-6);
    // The matrix applies before measuring: a matrix that makes the colour grey leaves none.
    EXPECT_NEAR(chromaAfter(Mat3::diagonal({1 / warm[0], 1 / warm[1], 1 / warm[2]}), warm), 0.0, 1e-6);
}

// ---- solveWhiteBalance -----------------------------------------------------------------

// The light that each slider setting turns exactly white: searching it must find the
// setting again, including points between the coarse grid and on its edges.
TEST(SolveWhiteBalance, FindsTheSettingThatNeutralisesTheLight) {
    struct Case {
        int temperature, tint;
    };
    constexpr Case kCases[] = {{0, 0}, {30, -20}, {7, 3}, {-47, 13}, {-100, -100}, {100, 100}, {95, -61}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.temperature << ", " << c.tint);
        const Mat3 correction =
            colorscience::whiteBalanceMatrix({static_cast<float>(c.temperature), static_cast<float>(c.tint)});
        const Vec3 light = inverse(correction) * Vec3{1, 1, 1};
        const WhiteBalanceSolution solution = solveWhiteBalance(light);
        EXPECT_EQ(solution.temperature, c.temperature);
        EXPECT_EQ(solution.tint, c.tint);
        EXPECT_LT(solution.chroma, 1e-4);
    }
}

TEST(SolveWhiteBalance, GreyLightNeedsNoCorrection) {
    for (const double level : {0.05, 0.2, 1.0}) {
        const WhiteBalanceSolution solution = solveWhiteBalance({level, level, level});
        EXPECT_EQ(solution.temperature, 0) << level;
        EXPECT_EQ(solution.tint, 0) << level;
    }
}

// Without light every setting scores the same; ties keep the first point, no correction.
TEST(SolveWhiteBalance, TiesKeepTheNeutralSetting) {
    const WhiteBalanceSolution solution = solveWhiteBalance({0, 0, 0});
    EXPECT_EQ(solution.temperature, 0);
    EXPECT_EQ(solution.tint, 0);
    EXPECT_EQ(solution.chroma, 1e9);
}

// A light beyond the sliders' reach gets the nearest corner, never a value outside -100..100.
TEST(SolveWhiteBalance, StaysInsideTheSliderRange) {
    const WhiteBalanceSolution solution = solveWhiteBalance({0.1, 0.5, 3.0});
    EXPECT_EQ(solution.temperature, 100);
    EXPECT_GE(solution.tint, -100);
    EXPECT_LE(solution.tint, 100);
}

}  // namespace
}  // namespace plab::analysis
