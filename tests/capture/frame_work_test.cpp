// The per-frame face work on scripted face networks: when detection and tracking run,
// the face status, what the renderer is handed (uniforms, mask, makeup) and the skin
// preview of the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/capture/frame_work.h"
#include "engine/grade/build_uniforms.h"
#include "engine/style/style.h"
#include "tests/tracking/scripted_networks.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using testing::DetectorScript;
using testing::LandmarkerScript;

constexpr auto kWait = 10s;

// A face box of 200 x 240 at (200, 100) in the 640 x 480 frame (bitmap 320 x 240).
const BitmapFace kFace{100, 50, 100, 120, true, 0.9f};
const FaceBox kFaceBox{200, 100, 400, 340};

plab::pipeline::Image8 frame() {
    plab::pipeline::Image8 image{640, 480, std::vector<std::uint8_t>(640 * 480 * 3)};
    for (std::size_t i = 0; i < image.pixels().size(); i += 3) {
        image.bytes()[i] = 200;  // a warm skin-like tone everywhere
        image.bytes()[i + 1] = 150;
        image.bytes()[i + 2] = 120;
    }
    return image;
}

PreviewGrade gradeWith(const std::function<void(plab::style::Style&)>& change) {
    plab::style::Style style;
    change(style);
    PreviewGrade grade;
    grade.uniforms = plab::pipeline::buildUniforms(style, plab::style::SceneCorrection{});
    if (style.makeup) grade.makeup = *style.makeup;
    return grade;
}

// No setting of the grade looks at skin.
PreviewGrade plainGrade() {
    return gradeWith([](plab::style::Style& s) { s.skinProtection = false; });
}

// Skin protection on a grade that changes the picture (an identity grade has nothing to
// protect the skin from).
PreviewGrade skinProtectionGrade() {
    return gradeWith([](plab::style::Style& s) {
        s.skinProtection = true;
        s.contrast = 30;
    });
}

plab::style::StyleMakeup makeupOf(int lips, int contour) {
    plab::style::StyleMakeup m;
    m.enabled = true;
    m.lips.strength = lips;
    m.contour = contour;
    return m;
}

class FrameWorkTest : public ::testing::Test {
protected:
    FrameWorkTest() {
        landmarker->answer(NormalisedFaces{testing::syntheticMesh()});
        detector->answer(std::vector{kFace});
    }

    // prepare() at `ms` on the test's clock, once both workers are idle.
    const FrameWorkResult& at(int ms, const PreviewGrade& grade, SkinPreview preview = SkinPreview::none) {
        EXPECT_TRUE(work.waitForFaceWorkers(kWait));
        work.prepare(image, grade, preview, 0, start + std::chrono::milliseconds(ms), result);
        return result;
    }

    // Runs frames 30 ms apart until the face has settled.
    const FrameWorkResult& settled(const PreviewGrade& grade, SkinPreview preview = SkinPreview::none) {
        for (int ms = 0; ms <= 600; ms += 30) at(ms, grade, preview);
        return result;
    }

    std::shared_ptr<DetectorScript> detector = std::make_shared<DetectorScript>();
    std::shared_ptr<LandmarkerScript> landmarker = std::make_shared<LandmarkerScript>();
    FrameWork work{detector->factory(), landmarker->factory()};
    FrameWorkResult result;
    const CaptureClock::time_point start = CaptureClock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
};

TEST_F(FrameWorkTest, AGradeWithoutFaceWorkOrMakeupStartsNoNetwork) {
    const FrameWorkResult& r = settled(plainGrade());
    EXPECT_EQ(r.faceStatus, FaceStatus::searching);
    EXPECT_FALSE(r.faceBox);
    EXPECT_TRUE(r.faceMask.empty());
    EXPECT_FALSE(r.makeupShape);
    EXPECT_EQ(detector->calls(), 0);
    EXPECT_EQ(landmarker->calls(), 0);
    EXPECT_FALSE(work.diagnostics(image).image);
}

TEST_F(FrameWorkTest, SkinProtectionFitsTheSkinModelToTheDetectedFaceAndHandsOverTheMask) {
    const PreviewGrade grade = skinProtectionGrade();
    const FrameWorkResult& r = settled(grade);
    EXPECT_EQ(r.faceStatus, FaceStatus::detected);
    ASSERT_EQ(r.faceBox, kFaceBox);
    ASSERT_EQ(r.faceMask.size(), 640u * 480u);
    EXPECT_EQ(r.faceMask[std::size_t(220) * 640 + 300], 255);  // the box's centre
    EXPECT_EQ(r.faceMask[std::size_t(10) * 640 + 10], 0);
    EXPECT_FLOAT_EQ(r.renderUniforms.skinStrength, 1.0f);  // measured on the face
    EXPECT_FALSE(r.makeupShape);
    EXPECT_EQ(landmarker->calls(), 0);
    EXPECT_FALSE(work.diagnostics(image).image);  // no preview asked for
}

TEST_F(FrameWorkTest, AGradeNeedingFaceWorkWithoutAFaceRendersWithTheGradesUniforms) {
    auto none = std::make_shared<DetectorScript>();
    FrameWork faceless(none->factory(), landmarker->factory());
    const PreviewGrade grade = skinProtectionGrade();
    for (int ms = 0; ms <= 600; ms += 30) {
        ASSERT_TRUE(faceless.waitForFaceWorkers(kWait));
        faceless.prepare(image, grade, SkinPreview::mask, 0, start + std::chrono::milliseconds(ms), result);
    }
    EXPECT_EQ(result.faceStatus, FaceStatus::searching);
    EXPECT_TRUE(result.faceMask.empty());
    EXPECT_FLOAT_EQ(result.renderUniforms.skinStrength, 0.0f);
    // The preview is empty: the window shows the plain output.
    EXPECT_FALSE(faceless.diagnostics(image).image);
}

TEST_F(FrameWorkTest, AnUnusableDetectorIsReportedAsUnavailable) {
    auto broken = std::make_shared<DetectorScript>();
    broken->failStart();
    FrameWork work2(broken->factory(), landmarker->factory());
    for (int ms : {0, 30, 60}) {
        ASSERT_TRUE(work2.waitForFaceWorkers(kWait));
        work2.prepare(image, skinProtectionGrade(), SkinPreview::none, 0, start + std::chrono::milliseconds(ms), result);
    }
    EXPECT_EQ(result.faceStatus, FaceStatus::unavailable);
    EXPECT_TRUE(result.faceMask.empty());
}

TEST_F(FrameWorkTest, APreviewFitsTheModelForItselfButNotForTheRender) {
    const FrameWorkResult& r = settled(plainGrade(), SkinPreview::mask);
    EXPECT_EQ(r.faceStatus, FaceStatus::detected);
    EXPECT_TRUE(r.faceMask.empty());
    EXPECT_FLOAT_EQ(r.renderUniforms.skinStrength, 0.0f);
    const SkinDiagnostics diagnostics = work.diagnostics(image);
    EXPECT_EQ(diagnostics.preview, SkinPreview::mask);
    ASSERT_TRUE(diagnostics.image);
    EXPECT_EQ(diagnostics.image->width, 640);
    EXPECT_EQ(diagnostics.image->pixels.size(), 640u * 480u);
    // Pink over skin at the face's centre; the rest of the frame as rendered.
    const std::uint32_t centre = diagnostics.image->pixels[std::size_t(220) * 640 + 300];
    EXPECT_GT(centre & 0xff, 120u);  // blue rises towards pink
    EXPECT_EQ(diagnostics.image->pixels[10], (200u << 16) | (150u << 8) | 120u);
}

TEST_F(FrameWorkTest, MakeupWithEveryStrengthZeroCountsAsOff) {
    PreviewGrade grade = plainGrade();
    grade.makeup = makeupOf(0, 0);
    const FrameWorkResult& r = settled(grade);
    EXPECT_FALSE(r.makeupShape);
    EXPECT_FALSE(r.trackedFace);
    EXPECT_EQ(landmarker->calls(), 0);
    EXPECT_EQ(work.makeupStatus(), kMakeupNoFace);
}

TEST_F(FrameWorkTest, LipstickBuildsAShapeFromTheTrackedFaceWithoutSkinWork) {
    PreviewGrade grade = plainGrade();
    grade.makeup = makeupOf(60, 0);
    const FrameWorkResult& r = settled(grade);
    ASSERT_TRUE(r.makeupShape);
    EXPECT_GT(r.makeupShape->lipOpacity, 0.0f);
    EXPECT_EQ(work.makeupStatus(), kMakeupFaceFound);
    EXPECT_EQ(r.faceStatus, FaceStatus::searching);  // the grade itself needs no face work
    EXPECT_TRUE(r.faceMask.empty());
    EXPECT_EQ(detector->calls(), 0);
}

TEST_F(FrameWorkTest, ContourWithoutFaceWorkStillHandsTheMaskAndTheFittedModelToTheRenderer) {
    PreviewGrade grade = plainGrade();
    grade.makeup = makeupOf(0, 70);
    const FrameWorkResult& r = settled(grade);
    ASSERT_TRUE(r.makeupShape);
    EXPECT_GT(r.makeupShape->contourOpacity, 0.0f);
    EXPECT_EQ(detector->calls(), 0);
    // The face box is the face oval's bounds.
    float left = 640, top = 480, right = 0, bottom = 0;
    for (const std::int32_t i : plab::face::kFaceOval) {
        const plsh::float2 p = testing::syntheticMesh()[std::size_t(i)];
        left = std::min(left, p.x * 640);
        right = std::max(right, p.x * 640);
        top = std::min(top, p.y * 480);
        bottom = std::max(bottom, p.y * 480);
    }
    ASSERT_TRUE(r.faceBox);
    EXPECT_NEAR(r.faceBox->left, left, 1);
    EXPECT_NEAR(r.faceBox->top, top, 1);
    EXPECT_NEAR(r.faceBox->right, right, 1);
    EXPECT_NEAR(r.faceBox->bottom, bottom, 1);
    EXPECT_EQ(r.faceMask.size(), 640u * 480u);
    EXPECT_GT(r.renderUniforms.skinStrength, 0.0f);
}

TEST_F(FrameWorkTest, ATrackedFaceCountsAsDetectedWhenFaceWorkIsNeeded) {
    auto none = std::make_shared<DetectorScript>();
    none->answer(std::vector<BitmapFace>{});
    FrameWork work2(none->factory(), landmarker->factory());
    PreviewGrade grade = skinProtectionGrade();
    grade.makeup = makeupOf(60, 0);
    for (int ms = 0; ms <= 600; ms += 30) {
        ASSERT_TRUE(work2.waitForFaceWorkers(kWait));
        work2.prepare(image, grade, SkinPreview::none, 0, start + std::chrono::milliseconds(ms), result);
    }
    EXPECT_EQ(result.faceStatus, FaceStatus::detected);
    ASSERT_TRUE(result.faceBox);  // from the face oval
    EXPECT_EQ(result.faceMask.size(), 640u * 480u);
}

TEST_F(FrameWorkTest, ALandmarkerThatCannotStartIsReportedAndDrawsNothing) {
    auto broken = std::make_shared<LandmarkerScript>();
    broken->failStart();
    FrameWork work2(detector->factory(), broken->factory());
    PreviewGrade grade = plainGrade();
    grade.makeup = makeupOf(60, 0);
    for (int ms : {0, 30, 60}) {
        ASSERT_TRUE(work2.waitForFaceWorkers(kWait));
        work2.prepare(image, grade, SkinPreview::none, 0, start + std::chrono::milliseconds(ms), result);
    }
    EXPECT_EQ(work2.makeupStatus(), kMakeupFailed);
    EXPECT_FALSE(result.makeupShape);
}

TEST_F(FrameWorkTest, TurningFaceWorkOffDropsTheFaceAndResetForgetsIt) {
    settled(skinProtectionGrade());
    ASSERT_EQ(result.faceBox, kFaceBox);
    at(700, plainGrade());
    EXPECT_FALSE(result.faceBox);
    EXPECT_EQ(result.faceStatus, FaceStatus::searching);
    at(730, skinProtectionGrade());
    EXPECT_FALSE(result.faceBox);  // the detector starts over
    work.reset();
    at(760, skinProtectionGrade());
    EXPECT_FALSE(result.faceBox);
    at(790, skinProtectionGrade());
    EXPECT_EQ(result.faceBox, kFaceBox);
}

}  // namespace
}  // namespace lumetra
