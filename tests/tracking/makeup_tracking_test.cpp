// MakeupTracking on a scripted landmarker: the 80 ms submission spacing, results stamped
// with their frame's moment and dropped after 350 ms, generations that drop results of an
// earlier frame size, the plausibility of an answer, and a landmarker that cannot start.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "app/tracking/makeup_tracking.h"
#include "app/tracking/mediapipe_runtime.h"
#include "app/tracking/tracking_files.h"
#include "tests/support/temp_dir.h"
#include "tests/tracking/scripted_networks.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using testing::LandmarkerScript;
using testing::syntheticMesh;
using Clock = MakeupTracking::Clock;

constexpr auto kWait = 10s;  // only a broken worker takes this long

// Three bytes per pixel, all equal to `value`, so the first byte alone tells one test picture from
// another. The width is widened to size_t before the multiplication, so the product is not
// computed in 32 bits: 640 x 480 gives 921600 bytes.
plab::pipeline::Image8 frame(std::int32_t width = 640, std::int32_t height = 480, std::uint8_t value = 100) {
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, value)};
}

NormalisedFaces oneFace(float dx = 0.0f) { return {syntheticMesh(dx)}; }

// Time is passed to update() as a number, so the 80 ms and 350 ms limits are met to the
// millisecond without sleeping. Only the worker runs in real time, and the script's holds or
// waitUntilIdle() fix its order against the test.
class MakeupTrackingTest : public ::testing::Test {
protected:
    // The update at `ms` milliseconds on the test's clock, once the worker is idle.
    std::optional<plab::face::FaceTracker::Frame> at(int ms, const plab::pipeline::Image8& picture) {
        // Waiting first means the answer to an earlier frame is ready for this update. The frame
        // submitted by this call is answered later, so a test needs a second call to see its
        // result.
        EXPECT_TRUE(tracking.waitUntilIdle(kWait));
        return tracking.update(picture, start + std::chrono::milliseconds(ms));
    }
    std::optional<plab::face::FaceTracker::Frame> at(int ms) { return at(ms, image); }
    // The same without waiting for the worker, which a test holds.
    std::optional<plab::face::FaceTracker::Frame> now(int ms, const plab::pipeline::Image8& picture) {
        return tracking.update(picture, start + std::chrono::milliseconds(ms));
    }
    std::optional<plab::face::FaceTracker::Frame> now(int ms) { return now(ms, image); }

    std::shared_ptr<LandmarkerScript> script = std::make_shared<LandmarkerScript>();
    // Initialised from `script`, which therefore has to be declared above it.
    MakeupTracking tracking{script->factory()};
    const Clock::time_point start = Clock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
};

TEST_F(MakeupTrackingTest, FramesAreSubmittedAtMostEvery80MsAndNeverWhileTheWorkerIsBusy) {
    at(0);
    at(40);  // too soon
    EXPECT_EQ(script->calls(), 1);
    at(90);
    at(91);
    // at(91) is there for its wait: the call for the frame at 90 has been counted by now, and 1 ms
    // after that frame nothing new is submitted.
    EXPECT_EQ(script->calls(), 2);

    script->holdAnswers();
    now(200);
    // This counts calls that have begun, so it returns while the third is still blocked inside the
    // landmarker. calls() rises only when the hold is lifted.
    script->waitForCalls(3);
    now(300);  // busy: not queued
    now(400);
    script->releaseAnswers();
    at(401);  // free again: submitted
    at(402);
    // The frames at 0, 90, 200 and 401. Had those at 300 or 400 been queued, the count would be
    // higher.
    EXPECT_EQ(script->calls(), 4);
}

TEST_F(MakeupTrackingTest, AFaceFoundIsTrackedAndReportedWithStatus1) {
    script->answer(oneFace());
    EXPECT_FALSE(at(0));
    EXPECT_EQ(tracking.status(), kMakeupNoFace);
    // 10 ms is too soon for another submission, but the update still takes in the result of the
    // frame at 0.
    const std::optional<plab::face::FaceTracker::Frame> face = at(10);
    ASSERT_TRUE(face);
    EXPECT_EQ(tracking.status(), kMakeupFaceFound);
    // Pixels: the first face-oval point (mesh point 10) at the frame's size.
    const plsh::float2 expected = syntheticMesh()[10];
    const plsh::float2 first = plab::face::group(face->groups, plab::face::LandmarkGroup::FaceOval).front();
    EXPECT_NEAR(first.x, expected.x * 640.0f, 1e-3f);
    EXPECT_NEAR(first.y, expected.y * 480.0f, 1e-3f);
    EXPECT_GT(face->visibility, 0.0f);  // fading in from the frame's moment
}

TEST_F(MakeupTrackingTest, AResultIsUsedUpTo350MsAfterItsFrameAndDroppedLater) {
    script->answer(oneFace());
    at(0);
    EXPECT_TRUE(at(350));

    // A second tracker, because the first has already accepted its result. The script's queue is
    // empty by now and repeats its last answer, so this one is offered a face too and only the age
    // of 351 ms can refuse it.
    MakeupTracking late(script->factory());
    EXPECT_FALSE(late.update(image, start));
    ASSERT_TRUE(late.waitUntilIdle(kWait));
    EXPECT_FALSE(late.update(image, start + 351ms));
    EXPECT_EQ(late.status(), kMakeupNoFace);
}

TEST_F(MakeupTrackingTest, WhenResultsStopForMoreThan350MsTheTrackerStartsAfresh) {
    script->answer(oneFace());
    at(0);
    ASSERT_TRUE(at(10));
    script->holdAnswers();
    now(100);  // submitted and held
    script->waitForCalls(2);
    // The newest result belongs to the frame at 0, so it is exactly 350 ms old here and one too
    // old on the next line.
    EXPECT_TRUE(now(350));
    EXPECT_FALSE(now(351));
    EXPECT_EQ(tracking.status(), kMakeupNoFace);
    script->releaseAnswers();
    // The held result (frame of 100 ms) is 260 ms old: the face is back.
    EXPECT_TRUE(at(360));
}

TEST_F(MakeupTrackingTest, ASizeChangeDropsTheResultInFlightAndRestartsTheTracker) {
    script->answer(oneFace());
    at(0);
    ASSERT_TRUE(at(10));
    script->holdAnswers();
    now(100);
    script->waitForCalls(2);
    const plab::pipeline::Image8 smaller = frame(320, 240);
    EXPECT_FALSE(now(120, smaller));  // busy, so nothing new is submitted
    script->releaseAnswers();
    // Only 30 ms have passed since the submission at 100, yet this frame goes out: a size change
    // also ends the wait for the 80 ms spacing.
    EXPECT_FALSE(at(130, smaller));  // the 640 x 480 result is dropped; 320 x 240 is submitted
    const std::optional<plab::face::FaceTracker::Frame> face = at(140, smaller);
    ASSERT_TRUE(face);
    const plsh::float2 first = plab::face::group(face->groups, plab::face::LandmarkGroup::FaceOval).front();
    EXPECT_NEAR(first.x, syntheticMesh()[10].x * 320.0f, 1e-3f);
    const std::vector<LandmarkerScript::Seen> seen = script->seen();
    // The frames at 0, 100 and 130. The smaller picture shown at 120 met a busy worker and never
    // reached the landmarker.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].width, 320);
    EXPECT_EQ(seen[2].height, 240);
}

TEST_F(MakeupTrackingTest, ResetForgetsTheFaceAndDropsTheResultInFlight) {
    script->answer(oneFace());
    at(0);
    ASSERT_TRUE(at(10));
    script->holdAnswers();
    now(100);
    // The call must have begun before the reset, or there would be no result in flight to drop.
    script->waitForCalls(2);
    tracking.reset();
    EXPECT_EQ(tracking.status(), kMakeupNoFace);
    script->releaseAnswers();
    EXPECT_FALSE(at(110));  // the held result belonged to the forgotten face
    EXPECT_TRUE(at(120));   // the frame submitted at 110
}

TEST_F(MakeupTrackingTest, TheWorkerAnalysesItsOwnCopyOfTheFrame) {
    // Holding the start keeps the worker from reading any picture until the byte below has been
    // overwritten. A tracker that kept only a reference would then show 9 instead of 7.
    script->holdStart();
    plab::pipeline::Image8 reused = frame(640, 480, 7);
    now(0, reused);
    reused.bytes()[0] = 9;  // the capture thread reuses its frame at once
    script->releaseStart();
    ASSERT_TRUE(tracking.waitUntilIdle(kWait));
    ASSERT_EQ(script->seen().size(), 1u);
    EXPECT_EQ(script->seen()[0].firstByte, 7);
}

TEST_F(MakeupTrackingTest, AnswersThatAreNotOnePlausibleFaceFadeTheFaceOut) {
    script->answer(oneFace());
    // Answers are used in order, one per call: the frame at 0 gets the single face and the frame
    // at 80 gets these two.
    script->answer(NormalisedFaces{syntheticMesh(), syntheticMesh(0.1f)});
    at(0);
    ASSERT_TRUE(at(10));
    at(80);  // two faces: a frame without a face
    const std::optional<plab::face::FaceTracker::Frame> held = at(90);
    ASSERT_TRUE(held);  // a lost face is held a moment, then fades
    EXPECT_FALSE(at(80 + 300 + 150));
}

TEST(PlausibleMesh, AcceptsOneFaceOf478PointsWithinTwiceThePicture) {
    std::vector<plsh::float2> edge = syntheticMesh();
    edge[0] = {2.0f, -2.0f};
    // Spoils one point of an otherwise good mesh, so that point alone decides the case. The
    // indices used include 0 and 477, the two ends of the mesh.
    const auto with = [](std::size_t i, plsh::float2 p) {
        std::vector<plsh::float2> mesh = syntheticMesh();
        mesh[i] = p;
        return NormalisedFaces{mesh};
    };
    std::vector<plsh::float2> short477 = syntheticMesh();
    short477.pop_back();
    std::vector<plsh::float2> long479 = syntheticMesh();
    long479.push_back({0.5f, 0.5f});
    // Every ordered comparison with NaN is false, so a test of the form "magnitude above 2" would
    // let it through. That is why it has a case beside infinity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        NormalisedFaces faces;
        bool accepted;
    } cases[] = {
        {"one face", NormalisedFaces{syntheticMesh()}, true},
        {"coordinates of magnitude exactly 2", NormalisedFaces{edge}, true},
        {"no face", NormalisedFaces{}, false},
        {"two faces", NormalisedFaces{syntheticMesh(), syntheticMesh()}, false},
        {"477 points", NormalisedFaces{short477}, false},
        {"479 points", NormalisedFaces{long479}, false},
        {"x beyond 2", with(477, {2.01f, 0.5f}), false},
        {"y beyond -2", with(3, {0.5f, -2.5f}), false},
        {"x not a number", with(200, {nan, 0.5f}), false},
        {"y infinite", with(0, {0.5f, inf}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::vector<plsh::float2>> mesh = plausibleMesh(c.faces, 640, 480);
        // An accepted mesh comes back in pixels: the edge point (2, -2) becomes (1280, -960),
        // outside the picture but still allowed.
        ASSERT_EQ(mesh.has_value(), c.accepted);
        if (mesh) {
            ASSERT_EQ(mesh->size(), 478u);
            EXPECT_FLOAT_EQ((*mesh)[0].x, c.faces[0][0].x * 640.0f);
            EXPECT_FLOAT_EQ((*mesh)[0].y, c.faces[0][0].y * 480.0f);
        }
    }
}

TEST(MakeupTrackingStart, StatusIs0AndResetDoesNothingBeforeTheFirstUpdate) {
    auto script = std::make_shared<LandmarkerScript>();
    MakeupTracking tracking(script->factory());
    tracking.reset();
    EXPECT_EQ(tracking.status(), kMakeupNoFace);
    // With a zero timeout this succeeds only if no work is pending, so neither construction nor
    // reset() may leave the worker busy.
    EXPECT_TRUE(tracking.waitUntilIdle(0ms));
}

TEST(MakeupTrackingStart, ALandmarkerThatCannotStartReportsStatus2ForGood) {
    auto script = std::make_shared<LandmarkerScript>();
    script->failStart();
    MakeupTracking tracking(script->factory());
    const auto start = Clock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
    EXPECT_FALSE(tracking.update(image, start));
    ASSERT_TRUE(tracking.waitUntilIdle(kWait));
    EXPECT_FALSE(tracking.update(image, start + 100ms));
    EXPECT_EQ(tracking.status(), kMakeupFailed);
    // Reset forgets a face but not a failed start: the status stays failed and no later frame
    // reaches a landmarker.
    tracking.reset();
    EXPECT_FALSE(tracking.update(image, start + 200ms));
    EXPECT_EQ(tracking.status(), kMakeupFailed);
    EXPECT_EQ(script->calls(), 0);
}

TEST(MakeupTrackingStart, WithoutTheLibraryInTheFolderTrackingFails) {
    const testing::TempDir empty;
    // The real loader runs here instead of the script. The lambda owns a copy of the path, since
    // it is called only after the first update.
    MakeupTracking tracking([folder = empty.path()] { return loadMediapipeLandmarker(folder); });
    const auto start = Clock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
    tracking.update(image, start);
    ASSERT_TRUE(tracking.waitUntilIdle(kWait));
    EXPECT_FALSE(tracking.update(image, start + 100ms));
    EXPECT_EQ(tracking.status(), kMakeupFailed);
}

TEST(LandmarkerBundle, IsReadWholeWhenItHolds1ByteTo32MiB) {
    const testing::TempDir folder;
    // resize_file fills the added bytes with zeros, so the files differ in size alone and no valid
    // bundle content is needed to be read.
    const auto sized = [&](const char* name, std::uintmax_t bytes) {
        const std::filesystem::path path = folder.write(name, "");
        std::filesystem::resize_file(path, bytes);
        return path;
    };
    EXPECT_EQ(readLandmarkerBundle(sized("one", 1)).size(), 1u);
    EXPECT_EQ(readLandmarkerBundle(sized("largest", kMaxLandmarkerBundleBytes)).size(), kMaxLandmarkerBundleBytes);
    // One byte outside each end of the range, then a path that does not exist and one that is a
    // directory. All must end in the same exception type.
    for (const std::filesystem::path& refused :
         {sized("empty", 0), sized("too-large", kMaxLandmarkerBundleBytes + 1), folder / "missing", folder.path()}) {
        SCOPED_TRACE(refused.string());
        EXPECT_THROW(readLandmarkerBundle(refused), TrackingStartError);
    }
}

}  // namespace
}  // namespace lumetra
