// FaceDetection's polling rules on a scripted detector: the 150 ms start spacing, the
// 450 ms life of a face, late and cancelled detections, size changes, and a detector that
// cannot be had. The clock is the test's: every update() is given its moment.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/tracking/face_detection.h"
#include "tests/tracking/scripted_networks.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using testing::DetectorScript;
using Clock = FaceDetection::Clock;

constexpr auto kWait = 10s;  // only a broken worker takes this long

plab::pipeline::Image8 frame(std::int32_t width = 640, std::int32_t height = 480) {
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, 128)};
}

// In a 640 x 480 frame (bitmap 320 x 240, so twice the bitmap's pixels).
const BitmapFace kFace{100, 50, 60, 80, true, 0.9f};
const FaceBox kFaceBox{200, 100, 320, 260};
const BitmapFace kOtherFace{10, 10, 30, 30, true, 0.8f};
const FaceBox kOtherFaceBox{20, 20, 80, 80};

class FaceDetectionTest : public ::testing::Test {
protected:
    // The update at `ms` milliseconds after the start of the test's clock, once the worker
    // has answered everything it was given.
    std::optional<FaceBox> at(int ms, const plab::pipeline::Image8& picture) {
        EXPECT_TRUE(detection.waitUntilIdle(kWait));
        return detection.update(picture, start + std::chrono::milliseconds(ms));
    }
    std::optional<FaceBox> at(int ms) { return at(ms, image); }

    // Brings the detector up: created at 0, first detection started at 10.
    void startedAt10() {
        script->holdStart();
        EXPECT_FALSE(detection.update(image, start));  // the detector is loading
        script->releaseStart();
        EXPECT_FALSE(at(10));  // the detector is ready: the first detection starts
    }

    std::shared_ptr<DetectorScript> script = std::make_shared<DetectorScript>();
    FaceDetection detection{script->factory()};
    const Clock::time_point start = Clock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
};

TEST_F(FaceDetectionTest, AFaceIsReturnedFor450MsFromTheStartOfItsDetection) {
    script->answer(std::vector{kFace});
    script->answer(std::vector<BitmapFace>{});  // every later detection finds nothing
    startedAt10();
    EXPECT_EQ(at(20), kFaceBox);  // found by the detection started at 10
    EXPECT_EQ(at(200), kFaceBox);
    EXPECT_EQ(at(459), kFaceBox);
    EXPECT_FALSE(at(460));
    EXPECT_FALSE(detection.unavailable());
}

TEST_F(FaceDetectionTest, DetectionsStartAtMostEvery150Ms) {
    startedAt10();
    for (int ms : {20, 60, 100, 159}) at(ms);
    EXPECT_EQ(script->calls(), 1);
    at(160);
    at(170);
    EXPECT_EQ(script->calls(), 2);
    at(309);
    EXPECT_EQ(script->calls(), 2);
    at(310);
    at(311);
    EXPECT_EQ(script->calls(), 3);
    const std::vector<GreyBitmap> seen = script->seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().width, 320);
    EXPECT_EQ(seen.front().height, 240);
    EXPECT_EQ(seen.front().pixels.front(), 128);
}

TEST_F(FaceDetectionTest, NoDetectionStartsWhileOneIsRunning) {
    script->holdAnswers();
    startedAt10();
    script->waitForCalls(1);
    // Polled without waiting for the held worker.
    EXPECT_FALSE(detection.update(image, start + 400ms));
    EXPECT_FALSE(detection.update(image, start + 1000ms));
    script->releaseAnswers();
    EXPECT_TRUE(detection.waitUntilIdle(kWait));
    EXPECT_EQ(script->calls(), 1);
}

TEST_F(FaceDetectionTest, AnAnswerArriving450MsAfterItsStartIsDiscarded) {
    script->answer(std::vector{kFace});
    script->answer(std::vector{kOtherFace});
    startedAt10();
    EXPECT_FALSE(at(460));  // answered long ago, but read only now
    EXPECT_FALSE(detection.unavailable());
    EXPECT_EQ(at(470), kOtherFaceBox);  // the detection started at 460
}

TEST_F(FaceDetectionTest, AFindingKeepsTheEarlierFaceUntilItExpiresAndANewFaceReplacesIt) {
    script->answer(std::vector{kFace});
    script->answer(std::vector<BitmapFace>{});
    script->answer(std::vector{kOtherFace});
    script->answer(std::vector<BitmapFace>{});
    startedAt10();
    EXPECT_EQ(at(160), kFaceBox);  // detection 2 starts
    EXPECT_EQ(at(310), kFaceBox);  // detection 2 found nothing; detection 3 starts
    EXPECT_EQ(at(320), kOtherFaceBox);
    EXPECT_EQ(at(759), kOtherFaceBox);  // found by the detection started at 310
    EXPECT_FALSE(at(760));
}

TEST_F(FaceDetectionTest, ASizeChangeDropsTheDetectionInFlightAndTheFace) {
    script->answer(std::vector{kFace});
    startedAt10();
    EXPECT_EQ(at(20), kFaceBox);
    script->holdAnswers();
    at(160);  // detection 2 starts and is held
    script->waitForCalls(2);
    const plab::pipeline::Image8 smaller = frame(320, 240);
    EXPECT_FALSE(detection.update(smaller, start + 170ms));  // a new detection of the new size starts
    script->answer(std::vector{kOtherFace});
    script->releaseAnswers();
    // The held answer (for the old size) is dropped; the new detection's face is scaled to 320 x 240.
    EXPECT_EQ(at(180, smaller), (FaceBox{10, 10, 40, 40}));
    const std::vector<GreyBitmap> seen = script->seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back().width, 320);
    EXPECT_EQ(seen.back().height, 240);
}

TEST_F(FaceDetectionTest, ADetectionRunningFor2sIsCancelledAndMarksTheDetectorUnavailableUntilOneSucceeds) {
    script->holdAnswers();
    startedAt10();
    script->waitForCalls(1);
    EXPECT_FALSE(detection.update(image, start + 2009ms));
    EXPECT_FALSE(detection.unavailable());
    EXPECT_FALSE(detection.update(image, start + 2010ms));  // cancelled; a new detection is queued
    EXPECT_TRUE(detection.unavailable());
    script->answer(std::vector{kFace});  // the cancelled call's answer, dropped
    script->answer(std::vector{kOtherFace});
    script->releaseAnswers();
    EXPECT_EQ(at(2020), kOtherFaceBox);
    EXPECT_FALSE(detection.unavailable());
}

TEST_F(FaceDetectionTest, AFailedDetectionMarksTheDetectorUnavailableAndResetClearsIt) {
    script->answer(std::nullopt);
    startedAt10();
    EXPECT_FALSE(at(20));
    EXPECT_TRUE(detection.unavailable());
    detection.reset();
    EXPECT_FALSE(detection.unavailable());
    script->answer(std::vector{kFace});
    EXPECT_FALSE(at(30));  // reset allows a start at once
    EXPECT_EQ(at(40), kFaceBox);
}

TEST_F(FaceDetectionTest, ResetForgetsTheFaceAndDropsTheDetectionInFlight) {
    script->answer(std::vector{kFace});
    startedAt10();
    EXPECT_EQ(at(20), kFaceBox);
    script->holdAnswers();
    at(160);
    script->waitForCalls(2);
    detection.reset();
    script->releaseAnswers();
    EXPECT_FALSE(at(170));  // the held answer belonged to the dropped detection
    EXPECT_EQ(at(180), kFaceBox);
}

TEST_F(FaceDetectionTest, AnImageTooSmallForTheDetectorMarksItUnavailable) {
    const plab::pipeline::Image8 tiny = frame(60, 30);
    EXPECT_FALSE(at(0, tiny));
    EXPECT_FALSE(at(10, tiny));
    EXPECT_TRUE(detection.unavailable());
    EXPECT_EQ(script->calls(), 0);
}

TEST(FaceDetectionStart, NothingHappensBeforeTheFirstUpdate) {
    auto script = std::make_shared<DetectorScript>();
    FaceDetection detection(script->factory());
    detection.reset();
    EXPECT_FALSE(detection.unavailable());
    EXPECT_TRUE(detection.waitUntilIdle(0ms));
}

TEST(FaceDetectionStart, ADetectorThatCannotBeMadeIsUnavailableForGood) {
    auto script = std::make_shared<DetectorScript>();
    script->failStart();
    FaceDetection detection(script->factory());
    const auto start = Clock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
    EXPECT_FALSE(detection.update(image, start));
    ASSERT_TRUE(detection.waitUntilIdle(kWait));
    EXPECT_FALSE(detection.update(image, start + 10ms));
    EXPECT_TRUE(detection.unavailable());
    detection.reset();
    EXPECT_TRUE(detection.unavailable());
    EXPECT_FALSE(detection.update(image, start + 1000ms));
    EXPECT_EQ(script->calls(), 0);
}

TEST(FaceDetectionStart, ADetectorStillLoadingAfter2sIsGivenUp) {
    auto script = std::make_shared<DetectorScript>();
    script->holdStart();
    FaceDetection detection(script->factory());
    const auto start = Clock::time_point{} + 1000s;
    const plab::pipeline::Image8 image = frame();
    EXPECT_FALSE(detection.update(image, start));
    EXPECT_FALSE(detection.update(image, start + 1999ms));
    EXPECT_FALSE(detection.unavailable());
    EXPECT_FALSE(detection.update(image, start + 2000ms));
    EXPECT_TRUE(detection.unavailable());
    script->releaseStart();  // loads after all: too late
    script->answer(std::vector{kFace});
    EXPECT_TRUE(detection.waitUntilIdle(kWait));
    EXPECT_FALSE(detection.update(image, start + 2100ms));
    EXPECT_TRUE(detection.unavailable());
    EXPECT_EQ(script->calls(), 0);
}

}  // namespace
}  // namespace lumetra
