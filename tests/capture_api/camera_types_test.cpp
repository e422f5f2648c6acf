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

namespace lumetra {
namespace {

TEST(RescanChoice, TheDemoCameraStandsInOnlyWhileNoRealCameraIsThere) {
    const CameraDevice a{"a", "Camera A"}, b{"b", "Camera B"}, demo{"demo", "Demo", true};
    struct Case {
        const char* name;
        std::vector<CameraDevice> devices;
        std::string current;
        bool replaceStandIn;
        std::string chosen;
    };
    const Case cases[] = {
        {"nothing listed", {}, "", false, ""},
        {"the first real camera", {a, b, demo}, "", false, "a"},
        {"the current one stays", {a, b, demo}, "b", false, "b"},
        {"a vanished one gives way to the first", {a, demo}, "b", false, "a"},
        {"no real camera: the demo stands in", {demo}, "", false, "demo"},
        {"a demo chosen by name stays", {a, demo}, "demo", false, "demo"},
        {"a demo standing in gives way to a real camera", {a, demo}, "demo", true, "a"},
        {"... and stays while none has come", {demo}, "demo", true, "demo"},
    };
    for (const Case& c : cases) EXPECT_EQ(rescanChoice(c.devices, c.current, c.replaceStandIn), c.chosen) << c.name;
}

}  // namespace
}  // namespace lumetra
