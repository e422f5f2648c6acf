#pragma once
// The machine's cameras through Media Foundation: the video capture devices (id = the
// symbolic link, name = the friendly name), each opened as a device source read in its own
// formats. On request the program's own test source is listed after them as "test-pattern":
// the way the Media Foundation path is exercised where no camera is present.

#include <memory>
#include <string>
#include <vector>

#include "app/capture/video_device.h"

namespace lumetra {

class MediaFoundationRuntime;

inline constexpr const char* kTestPatternCameraId = "test-pattern";
inline constexpr const char* kTestPatternCameraName = "Lumetra test pattern (Media Foundation)";

class MfBackend : public CameraBackend {
public:
    // Starts Media Foundation; raises CameraFailure when it cannot.
    explicit MfBackend(bool listTestPattern = false);
    ~MfBackend() override;

    std::vector<CameraDevice> enumerate() override;
    std::unique_ptr<VideoDevice> open(const std::string& id) override;

private:
    std::shared_ptr<MediaFoundationRuntime> runtime_;
    bool listTestPattern_;
};

}  // namespace lumetra
