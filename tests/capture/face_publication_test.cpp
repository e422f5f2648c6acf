// The frame loop publishes what the face work found: the face status, the face-mesh
// worker's status and the skin preview, on scripted face networks.

#include <gtest/gtest.h>

#include "tests/capture/capture_harness.h"

namespace lumetra::testing {
namespace {

// A face filling the middle of the 320 x 240 camera picture (bitmap of the same size).
const BitmapFace kFace{110, 60, 100, 120, true, 0.9f};

plab::style::StyleMakeup lipstick() {
    plab::style::StyleMakeup makeup;
    makeup.enabled = true;
    makeup.lips.strength = 60;
    return makeup;
}

CaptureOptions withNetworks(const std::shared_ptr<DetectorScript>& detector,
                            const std::shared_ptr<LandmarkerScript>& landmarker) {
    CaptureOptions options = CaptureHarness::shortStall();
    options.faceDetector = detector->factory();
    options.landmarker = landmarker->factory();
    return options;
}

TEST(FacePublication, FaceAndMakeupStatusReachTheWindow) {
    auto detector = std::make_shared<DetectorScript>();
    detector->answer(std::vector{kFace});
    auto landmarker = std::make_shared<LandmarkerScript>();
    landmarker->answer(NormalisedFaces{syntheticMesh()});
    CaptureHarness h({smallCamera("a")}, withNetworks(detector, landmarker));
    PreviewGrade grade = defaultPreviewGrade();  // skin protection on: face work needed
    grade.makeup = lipstick();
    h.capture->setGrade(grade);
    h.waitFor([](const CameraState& s) { return s.faceStatus == FaceStatus::detected && s.makeupStatus == 1; },
              "a face and a tracked face");

    h.capture->setSkinPreview(SkinPreview::check);
    const CameraState state = h.waitFor([](const CameraState& s) { return s.skin.image != nullptr; }, "a skin check");
    EXPECT_EQ(state.skin.preview, SkinPreview::check);
    EXPECT_EQ(state.skin.image->width, 320);
}

TEST(FacePublication, NetworksThatCannotStartAreReported) {
    auto detector = std::make_shared<DetectorScript>();
    detector->failStart();
    auto landmarker = std::make_shared<LandmarkerScript>();
    landmarker->failStart();
    CaptureHarness h({smallCamera("a")}, withNetworks(detector, landmarker));
    PreviewGrade grade = defaultPreviewGrade();
    grade.makeup = lipstick();
    h.capture->setGrade(grade);
    const CameraState state = h.waitFor(
        [](const CameraState& s) { return s.faceStatus == FaceStatus::unavailable && s.makeupStatus == 2; },
        "both networks reported as failed");
    EXPECT_FALSE(state.skin.image);
}

}  // namespace
}  // namespace lumetra::testing
