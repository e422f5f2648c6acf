#include "app/cameras/demo/demo_camera.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "app/cameras/demo/demo_scene.h"
#include "app/capture_api/capture_codes.h"
#include "app/capture/frame_conversion.h"

namespace lumetra {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kRate = 30;
constexpr std::chrono::nanoseconds kPeriod{1'000'000'000 / kRate};

NativeType demoType(PixelFormat format, std::int32_t width, std::int32_t height) {
    NativeType type;
    type.format = format;
    type.width = width;
    type.height = height;
    type.fpsNumerator = kRate;
    type.fpsDenominator = 1;
    return type;
}

const std::vector<NativeType>& demoTypes() {
    static const std::vector<NativeType> types = {
        demoType(PixelFormat::yuyv, 1280, 720), demoType(PixelFormat::mjpg, 1280, 720),
        demoType(PixelFormat::yuyv, 640, 480), demoType(PixelFormat::mjpg, 640, 480)};
    return types;
}

class DemoDevice : public VideoDevice {
public:
    explicit DemoDevice(bool paced) : paced_(paced), type_(demoTypes()[2]) {}

    std::vector<NativeType> nativeTypes() override { return demoTypes(); }
    NativeType currentType() override { return type_; }

    void setType(const NativeType& type) override {
        for (const NativeType& offered : demoTypes()) {
            if (offered == type) {
                type_ = type;
                return;
            }
        }
        throw CameraFailure(kInvalidMediaType, "the demo camera does not offer this type");
    }

    void start() override { start_ = Clock::now(); }

    FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) override {
        std::uint64_t index = next_;
        if (paced_) {
            // Like a camera: frames come on the clock, and a late reader gets the newest.
            const Clock::time_point due = start_ + kPeriod * next_;
            Clock::time_point now = Clock::now();
            if (due > now + timeout) {
                std::this_thread::sleep_for(timeout);
                return FrameWait::timeout;
            }
            // A sleep can end early where the system's timer is coarse (Windows): the rest is
            // waited out, so a frame never comes before its time or twice.
            while (now < due) {
                std::this_thread::sleep_until(due);
                now = Clock::now();
            }
            index = std::max<std::uint64_t>(next_, static_cast<std::uint64_t>((now - start_) / kPeriod));
        }
        next_ = index + 1;
        scene_.draw(index, type_.width, type_.height, picture_);
        const std::int32_t stride = encoder_.encode(picture_.data(), type_.width, type_.height, type_.format, bytes_);
        frame.format = type_.format;
        frame.width = type_.width;
        frame.height = type_.height;
        frame.stride = stride;
        frame.matrix = YuvMatrix::bt601;
        frame.bytes = bytes_;
        return FrameWait::frame;
    }

private:
    bool paced_;
    NativeType type_;
    Clock::time_point start_{};
    std::uint64_t next_ = 0;
    DemoScene scene_;
    FrameEncoder encoder_;
    std::vector<std::uint8_t> picture_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<CameraDevice> DemoBackend::enumerate() { return {CameraDevice{kDemoCameraId, kDemoCameraName}}; }

std::unique_ptr<VideoDevice> DemoBackend::open(const std::string& id) {
    if (id != kDemoCameraId) throw CameraFailure(kEndOfStream, "no such camera");
    return std::make_unique<DemoDevice>(paced_);
}

}  // namespace lumetra
