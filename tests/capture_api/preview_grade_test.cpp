#include "app/capture_api/preview_grade.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/grade/build_uniforms.h"

namespace lumetra {
namespace {

TEST(PreviewGrade, AStylesLutWhoseFileWasNotFoundIsLeftOut) {
    plab::style::Style style;
    style.skinProtection = false;
    style.lut = plab::style::StyleLut{"look.cube", 80, ""};
    const PreviewGrade missing = makePreviewGrade(style, {}, {}, nullptr);
    EXPECT_EQ(missing.uniforms.lutAmount, 0.0f);
    EXPECT_EQ(missing.uniforms.identity, 1) << "a default style with a missing LUT changes no pixel";

    auto lut = std::make_shared<plab::lut::CubeLut>();
    const PreviewGrade loaded = makePreviewGrade(style, {}, {}, lut);
    EXPECT_FLOAT_EQ(loaded.uniforms.lutAmount, 0.8f);
    EXPECT_EQ(loaded.lut, lut);
}

TEST(PreviewGrade, CarriesTheSceneAndTheMakeupGiven) {
    plab::style::SceneCorrection scene;
    scene.exposure = 30;
    plab::style::StyleMakeup makeup;
    makeup.enabled = true;
    makeup.contour = 20;
    const PreviewGrade grade = makePreviewGrade(plab::style::Style{}, scene, makeup, nullptr);
    EXPECT_EQ(grade.uniforms.identity, plab::pipeline::buildUniforms(plab::style::Style{}, scene).identity);
    EXPECT_EQ(grade.uniforms.exposureGain, plab::pipeline::buildUniforms(plab::style::Style{}, scene).exposureGain);
    EXPECT_TRUE(grade.makeup.enabled);
    EXPECT_EQ(grade.makeup.contour, 20);
}

TEST(FaceWork, WhatAGradeAndItsMakeupAsk) {
    struct Case {
        const char* name;
        std::function<void(plab::style::Style&)> style;
        bool faceWork;
    };
    const Case cases[] = {
        {"skin protection (on by default)", [](plab::style::Style&) {}, true},
        {"nothing that looks at skin", [](plab::style::Style& s) { s.skinProtection = false; }, false},
        {"undertone", [](plab::style::Style& s) { s.skinProtection = false; s.skinTone.undertone = 10; }, true},
        {"evenness", [](plab::style::Style& s) { s.skinProtection = false; s.skinTone.evenness = 10; }, true},
    };
    for (const Case& c : cases) {
        plab::style::Style style;
        c.style(style);
        EXPECT_EQ(gradeNeedsFaceWork(plab::pipeline::buildUniforms(style, {})), c.faceWork) << c.name;
    }
    plab::style::StyleMakeup makeup;  // off, lipstick 40
    EXPECT_FALSE(makeupActive(makeup));
    makeup.enabled = true;
    EXPECT_TRUE(makeupActive(makeup));
    makeup.lips.strength = 0;
    EXPECT_FALSE(makeupActive(makeup)) << "every strength at 0 draws nothing";
    makeup.wingLength = 60;
    EXPECT_FALSE(makeupActive(makeup)) << "the wing shapes the liner, which is at 0";
    makeup.brows = 5;
    EXPECT_TRUE(makeupActive(makeup));
}

}  // namespace
}  // namespace lumetra
