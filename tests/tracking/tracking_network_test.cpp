// The face trackers on the real networks, as the program runs them: libmediapipe.so and
// face_landmarker.task from the test program's own folder, on the astronaut portrait.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#if LUMETRA_HAS_DEMO_SCENE
#include "app/cameras/demo/demo_scene.h"
#endif
#include "app/photo/photo_decode.h"
#include "app/tracking/bundled_face_detector.h"
#include "app/tracking/detection_bitmap.h"
#include "app/tracking/face_detection.h"
#include "app/tracking/makeup_tracking.h"
#include "app/tracking/mediapipe_runtime.h"
#include "app/tracking/runtime_library.h"
#include "app/tracking/tracking_files.h"
#include "engine/image/image_scale.h"
#include "tests/support/face_pictures.h"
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

// A picture the trackers are shown, and where a point of the portrait lands in it.
struct Scene {
    const char* name;
    plab::pipeline::Image8 image;
    float scale = 1;
    plsh::float2 offset;

    plsh::float2 at(plsh::float2 p) const { return {offset.x + p.x * scale, offset.y + p.y * scale}; }
};

// The portrait itself, and the portrait at 300 pixels in a grey 640 x 480 frame as the demo
// camera shows it: there the face is a tenth of the frame wide, too small for the detector's
// view of the whole frame.
std::vector<Scene> scenes() {
    plab::pipeline::Image8 small = plab::pipeline::fitNearest(portrait(), 300, 300);
    plab::pipeline::Image8 framed{640, 480, std::vector<std::uint8_t>(640 * 480 * 3, 90)};
    for (int y = 0; y < small.height(); ++y) {
        std::copy_n(small.pixels().begin() + std::ptrdiff_t(y) * small.width() * 3, small.width() * 3,
                    framed.bytes().begin() + (std::ptrdiff_t(y + 80) * 640 + 40) * 3);
    }
    return {{"portrait", portrait(), 1.0f, {0, 0}}, {"small portrait in a frame", framed, 300.0f / 512.0f, {40, 80}}};
}

bool inside(const FaceBox& box, plsh::float2 p) {
    return p.x >= static_cast<float>(box.left) && p.x < static_cast<float>(box.right) &&
           p.y >= static_cast<float>(box.top) && p.y < static_cast<float>(box.bottom);
}

TEST(FaceDetectionNetwork, FindsThePortraitsFace) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        FaceDetection detection;
        std::optional<FaceBox> face;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!face && std::chrono::steady_clock::now() < deadline) {
            face = detection.update(scene.image, std::chrono::steady_clock::now());
            detection.waitUntilIdle(5s);
        }
        ASSERT_TRUE(face) << (detection.unavailable() ? "detector unavailable" : "no face");
        for (const plsh::float2 p : {kLeftIris, kRightIris, kLeftMouthCorner, kRightMouthCorner}) {
            EXPECT_TRUE(inside(*face, scene.at(p))) << p.x << ", " << p.y;
        }
        // The face, not the whole picture: at most about 60 pixels of the portrait around the features.
        EXPECT_GT(face->left, scene.at({130, 20}).x);
        EXPECT_GT(face->top, scene.at({130, 20}).y);
        EXPECT_LT(face->right, scene.at({320, 240}).x);
        EXPECT_LT(face->bottom, scene.at({320, 240}).y);
        EXPECT_FALSE(detection.unavailable());
    }
}

// The detector behind skin work, on the grey bitmap it is given: no face in the pictures that
// have none, one in the portrait's variants and the demo camera's frame.
TEST(FaceDetectionNetwork, FindsNoFaceWhereThereIsNoneAndOneInEveryPortrait) {
    const std::unique_ptr<FaceDetectorNetwork> detector = loadFaceDetector(executableDirectory());
    const auto facesIn = [&](const plab::pipeline::Image8& image) {
        const std::optional<GreyBitmap> bitmap = detectionBitmap(image);
        return bitmap ? detector->detect(*bitmap).size() : 0u;
    };
    plab::pipeline::Image8 demo;
#if LUMETRA_HAS_DEMO_SCENE
    DemoScene scene;
    std::vector<std::uint8_t> bgrx;
    scene.draw(0, 640, 360, bgrx);
    demo = testing::rgbFromBgrx(bgrx, 640, 360);
#endif
    for (const testing::NamedPicture& picture : testing::picturesWithoutFace(portrait(), demo, LUMETRA_MAGICK_PICTURES)) {
        EXPECT_EQ(facesIn(picture.image), 0u) << picture.name;
    }
    for (const testing::PortraitVariant& variant : testing::portraitVariants(portrait())) {
        EXPECT_EQ(facesIn(variant.image), 1u) << variant.name;
    }
    if (!demo.empty()) {
        EXPECT_EQ(facesIn(demo), 1u) << "demo camera";
    }
}

TEST(MakeupTrackingNetwork, TracksThePortraitsFaceMesh) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        MakeupTracking tracking;
        std::optional<plab::face::FaceTracker::Frame> face;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Until the face has faded in fully.
        while ((!face || face->visibility < 1.0f) && std::chrono::steady_clock::now() < deadline) {
            face = tracking.update(scene.image, std::chrono::steady_clock::now());
            tracking.waitUntilIdle(5s);
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(face) << "status " << tracking.status();
        EXPECT_EQ(tracking.status(), kMakeupFaceFound);
        const auto near = [&](plsh::float2 p, plsh::float2 expected) {
            EXPECT_NEAR(p.x, scene.at(expected).x, 4.0f);
            EXPECT_NEAR(p.y, scene.at(expected).y, 4.0f);
        };
        near(plab::face::group(face->groups, LandmarkGroup::LeftIrisCentre).at(0), kLeftIris);
        near(plab::face::group(face->groups, LandmarkGroup::RightIrisCentre).at(0), kRightIris);
        const std::vector<plsh::float2>& lips = plab::face::group(face->groups, LandmarkGroup::OuterLips);
        ASSERT_EQ(lips.size(), 20u);
        near(lips.front(), kLeftMouthCorner);  // mesh point 61: the image-left corner here
    }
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
