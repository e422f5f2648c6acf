#include "app/capture_api/camera_types.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(CameraModes, SortByPixelsThenWidthThenRate) {
    std::vector<CameraMode> modes = {
        {640, 480, 30, 1}, {1280, 720, 30, 1}, {1280, 720, 60, 1}, {960, 960, 15, 1}};
    sortCameraModes(modes);
    const std::vector<CameraMode> expected = {
        {1280, 720, 60, 1}, {1280, 720, 30, 1}, {960, 960, 15, 1}, {640, 480, 30, 1}};
    EXPECT_EQ(modes, expected);
}

TEST(CameraModes, UnknownRateSortsAfterEveryRateOfItsSize) {
    std::vector<CameraMode> modes = {{640, 480, 0, 0}, {640, 480, 5, 1}, {640, 480, 30, 1}};
    sortCameraModes(modes);
    EXPECT_EQ(modes.back(), (CameraMode{640, 480, 0, 0}));
    EXPECT_EQ(modes.front(), (CameraMode{640, 480, 30, 1}));
}

TEST(CameraModes, RatesAreReducedOrUnknown) {
    struct Case {
        std::int64_t numerator, denominator;
        CameraMode expected;
    };
    const Case cases[] = {
        {60000, 1001, {1920, 1080, 60000, 1001}},
        {60, 2, {1920, 1080, 30, 1}},
        {0, 1, {1920, 1080, 0, 0}},
        {30, 0, {1920, 1080, 0, 0}},
        {-30, 1, {1920, 1080, 0, 0}},
        {10'000'000'000LL, 1, {1920, 1080, 0, 0}},  // too large even reduced
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeCameraMode(1920, 1080, c.numerator, c.denominator), c.expected)
            << c.numerator << "/" << c.denominator;
    }
}

TEST(CameraModes, DuplicatesAcrossFormatsCollapse) {
    std::vector<CameraMode> modes = {{640, 480, 30, 1}, {1280, 720, 30, 1}, {640, 480, 30, 1}, {640, 480, 30, 1}};
    sortAndDeduplicate(modes);
    EXPECT_EQ(modes, (std::vector<CameraMode>{{1280, 720, 30, 1}, {640, 480, 30, 1}}));
}

TEST(CameraModes, RatesAgreeWithinFiveHundredthsOrWhenUnknown) {
    struct Case {
        CameraMode a, b;
        bool agree;
    };
    const Case cases[] = {
        {{0, 0, 30000, 1001}, {0, 0, 30, 1}, true},  // 29.97 against 30
        {{0, 0, 2994, 100}, {0, 0, 30, 1}, false},   // 0.06 apart
        {{0, 0, 29, 1}, {0, 0, 30, 1}, false},
        {{0, 0, 0, 0}, {0, 0, 30, 1}, true},
        {{0, 0, 15, 1}, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameRatesAgree(c.a, c.b), c.agree) << c.a.fpsNumerator << "/" << c.a.fpsDenominator;
    }
}

}  // namespace
}  // namespace lumetra
