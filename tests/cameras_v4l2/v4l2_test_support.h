#pragma once
// What the V4L2 tests share: a fake kernel behind a backend, a webcam to put in it, and
// checks that nothing was left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "app/cameras/v4l2/v4l2_backend.h"
#include "app/capture_api/capture_codes.h"
#include "fake_kernel.h"

namespace lumetra::testing {

// A webcam as uvcvideo shows one: YUYV at two sizes, MJPEG at a larger one.
inline FakeCamera fakeWebcam(const std::string& node = "/dev/video0") {
    FakeCamera camera;
    camera.node = node;
    camera.card = "Fake Webcam";
    FakeFormat yuyv;
    yuyv.fourcc = V4L2_PIX_FMT_YUYV;
    yuyv.sizes = {{640, 480}, {1280, 720}};
    yuyv.intervals = {{1, 30}, {1, 15}};
    FakeFormat mjpeg;
    mjpeg.fourcc = V4L2_PIX_FMT_MJPEG;
    mjpeg.sizes = {{1920, 1080}};
    mjpeg.intervals = {{1, 30}};
    camera.formats = {yuyv, mjpeg};
    return camera;
}

inline NativeType nativeType(PixelFormat format, std::int32_t width, std::int32_t height, std::int32_t fpsNumerator,
                             std::int32_t fpsDenominator, YuvMatrix matrix = YuvMatrix::bt601) {
    return {format, width, height, fpsNumerator, fpsDenominator, matrix};
}

// The code of the CameraFailure `action` raises, or kCaptureOk when it raises none.
template <class Action>
CaptureCode failureCode(Action&& action) {
    try {
        action();
    } catch (const CameraFailure& failure) {
        return failure.code();
    }
    return kCaptureOk;
}

class V4l2Test : public ::testing::Test {
protected:
    std::shared_ptr<FakeKernel> kernel = std::make_shared<FakeKernel>();
    V4l2Backend backend{kernel};

    std::unique_ptr<VideoDevice> openCamera(std::size_t index = 0) { return backend.open(kernel->cameras.at(index).node); }

    // No descriptor open, no buffer mapped, no call a careful user would not make.
    void expectEverythingReleased() const {
        EXPECT_EQ(kernel->openFds(), 0);
        EXPECT_EQ(kernel->liveMappings(), 0u);
        EXPECT_THAT(kernel->misuse(), ::testing::IsEmpty());
    }
};

}  // namespace lumetra::testing
