// The face trackers on the real networks, as the program runs them: libmediapipe.so and
// face_landmarker.task from the test program's own folder, on the astronaut portrait.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/photo/photo_decode.h"
#include "app/tracking/face_detection.h"
#include "app/tracking/makeup_tracking.h"
#include "app/tracking/mediapipe_runtime.h"
#include "app/tracking/tracking_files.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using plab::face::LandmarkGroup;

const plab::pipeline::Image8& portrait() {
    static const plab::pipeline::Image8 image = decodePhoto(std::string(LUMETRA_TEST_DATA) + "/astronaut.png").image;
    return image;
}

// Measured on the portrait (512 x 512): the iris centres and the mouth corners.
constexpr plsh::float2 kLeftIris{203.4f, 101.1f};
constexpr plsh::float2 kRightIris{246.5f, 103.4f};
constexpr plsh::float2 kLeftMouthCorner{202.7f, 139.2f};
constexpr plsh::float2 kRightMouthCorner{246.2f, 142.1f};

bool inside(const FaceBox& box, plsh::float2 p) {
    return p.x >= static_cast<float>(box.left) && p.x < static_cast<float>(box.right) &&
           p.y >= static_cast<float>(box.top) && p.y < static_cast<float>(box.bottom);
}

TEST(FaceDetectionNetwork, FindsThePortraitsFace) {
    FaceDetection detection;
    std::optional<FaceBox> face;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!face && std::chrono::steady_clock::now() < deadline) {
        face = detection.update(portrait(), std::chrono::steady_clock::now());
        detection.waitUntilIdle(5s);
    }
    ASSERT_TRUE(face) << (detection.unavailable() ? "detector unavailable" : "no face");
    for (const plsh::float2 p : {kLeftIris, kRightIris, kLeftMouthCorner, kRightMouthCorner}) {
        EXPECT_TRUE(inside(*face, p)) << p.x << ", " << p.y;
    }
    // The face, not the whole picture: about 40 to 60 pixels of margin around the features.
    EXPECT_GT(face->left, 130);
    EXPECT_LT(face->right, 320);
    EXPECT_GT(face->top, 20);
    EXPECT_LT(face->bottom, 240);
    EXPECT_FALSE(detection.unavailable());
}

TEST(MakeupTrackingNetwork, TracksThePortraitsFaceMesh) {
    MakeupTracking tracking;
    std::optional<plab::face::FaceTracker::Frame> face;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Until the face has faded in fully.
    while ((!face || face->visibility < 1.0f) && std::chrono::steady_clock::now() < deadline) {
        face = tracking.update(portrait(), std::chrono::steady_clock::now());
        tracking.waitUntilIdle(5s);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(face) << "status " << tracking.status();
    EXPECT_EQ(tracking.status(), kMakeupFaceFound);
    const auto near = [](plsh::float2 p, plsh::float2 expected) {
        EXPECT_NEAR(p.x, expected.x, 4.0f);
        EXPECT_NEAR(p.y, expected.y, 4.0f);
    };
    near(plab::face::group(face->groups, LandmarkGroup::LeftIrisCentre).at(0), kLeftIris);
    near(plab::face::group(face->groups, LandmarkGroup::RightIrisCentre).at(0), kRightIris);
    const std::vector<plsh::float2>& lips = plab::face::group(face->groups, LandmarkGroup::OuterLips);
    ASSERT_EQ(lips.size(), 20u);
    near(lips.front(), kLeftMouthCorner);  // mesh point 61: the image-left corner here
}

// Copies the real library into a folder of its own, with or without a bundle.
class LandmarkerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(executableDirectory() / kLandmarkerLibraryName, folder / kLandmarkerLibraryName);
    }

    std::int32_t statusAfterStart() {
        MakeupTracking tracking([path = folder.path()] { return loadMediapipeLandmarker(path); });
        const auto start = std::chrono::steady_clock::now();
        tracking.update(portrait(), start);
        EXPECT_TRUE(tracking.waitUntilIdle(20s));
        tracking.update(portrait(), start + 10ms);
        return tracking.status();
    }

    testing::TempDir folder;
};

TEST_F(LandmarkerFolder, WithoutTheBundleTrackingFails) { EXPECT_EQ(statusAfterStart(), kMakeupFailed); }

TEST_F(LandmarkerFolder, AnEmptyOrDamagedBundleFails) {
    folder.write(kLandmarkerBundleName, "");
    EXPECT_EQ(statusAfterStart(), kMakeupFailed);
    folder.write(kLandmarkerBundleName, "LUMFMESH but nothing after it");
    EXPECT_EQ(statusAfterStart(), kMakeupFailed);
}

TEST_F(LandmarkerFolder, WithTheBundleBesideItTheLandmarkerStarts) {
    std::filesystem::copy_file(executableDirectory() / kLandmarkerBundleName, folder / kLandmarkerBundleName);
    EXPECT_NE(statusAfterStart(), kMakeupFailed);
}

}  // namespace
}  // namespace lumetra
