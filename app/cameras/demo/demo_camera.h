#pragma once
// The demo camera: a synthetic camera behind the same seam as a real one, offering
// 1280 x 720 and 640 x 480 at 30 frames per second in YUYV and MJPG, so the real conversion
// paths run. It starts in 640 x 480 YUYV, the cheapest to make and to read.

#include <memory>
#include <string>

#include "app/capture/video_device.h"

namespace lumetra {

inline constexpr const char* kDemoCameraId = "demo";
inline constexpr const char* kDemoCameraName = "Lumetra demo camera";

class DemoBackend : public CameraBackend {
public:
    // paced: frames at 30 per second of wall time, like a camera; otherwise each frame is
    // made the moment it is asked for (benchmarks).
    explicit DemoBackend(bool paced = true) : paced_(paced) {}

    std::vector<CameraDevice> enumerate() override;
    std::unique_ptr<VideoDevice> open(const std::string& id) override;

private:
    bool paced_;
};

}  // namespace lumetra
