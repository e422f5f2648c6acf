#pragma once
// One open V4L2 capture device: its native types, its current type, and frames from
// memory-mapped buffers, always the newest one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <linux/videodev2.h>

#include "app/cameras/v4l2/v4l2_stream.h"
#include "app/cameras/v4l2/v4l2_system.h"
#include "app/capture/video_device.h"

namespace lumetra {

class V4l2Device final : public VideoDevice {
public:
    // Takes an open capture node; `name` names it in messages. A camera left in a format
    // that cannot be read here (say H.264 by another program) is switched to the first
    // native type that can, so that its default is usable; one with no such type at all
    // raises kInvalidMediaType.
    V4l2Device(std::shared_ptr<V4l2System> system, V4l2Fd fd, std::string name);
    ~V4l2Device() override;
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    std::vector<NativeType> nativeTypes() override;
    NativeType currentType() override;
    void setType(const NativeType& type) override;
    void start() override;
    FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) override;

private:
    // What the driver delivers now and how its frames are laid out.
    struct ActiveFormat {
        NativeType type;
        std::int32_t stride = 0;      // bytes per row of the first plane; 0 for mjpg
        std::size_t frameBytes = 0;   // the plane layout's size; 0 for mjpg
    };

    ActiveFormat readFormat();
    // The streaming parameters, or nothing from a driver that has none.
    std::optional<v4l2_streamparm> readParameters();
    void setRate(const NativeType& type);
    std::uint32_t offeredFourccOf(PixelFormat format);

    void startStream();
    void stopStream();
    // The poll flags once the device has something to say, 0 when the deadline passes first.
    short waitForDevice(std::chrono::steady_clock::time_point deadline);
    // Takes every pending event; true when one says the source's resolution changed.
    bool resolutionChanged();
    // Takes every filled buffer and gives back all but the newest usable one.
    std::optional<V4l2FilledBuffer> takeNewestFrame();

    std::shared_ptr<V4l2System> system_;
    V4l2Fd fd_;
    std::string name_;
    ActiveFormat active_;
    bool subscribed_ = false;
    std::optional<V4l2Stream> stream_;
    // The buffer behind the last frame handed out; it goes back to the driver on the next call.
    std::optional<std::uint32_t> held_;
};

}  // namespace lumetra
