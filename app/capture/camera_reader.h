#pragma once
// Opens one camera through the device seam, switches it to the requested mode, and reads
// frames on a thread of its own: each read the frame loop asks for ends in one completion
// (a frame converted to BGRX, a format change, or a failure) stored in the shared record.
// Owned and driven by the capture thread; closed and reused for every camera.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/capture_api/camera_types.h"
#include "app/capture/recycling_pool.h"
#include "app/capture/shared_capture.h"
#include "app/capture/video_device.h"

namespace lumetra {

class CameraReader {
public:
    CameraReader() = default;
    ~CameraReader();
    CameraReader(const CameraReader&) = delete;
    CameraReader& operator=(const CameraReader&) = delete;

    // Opens the camera, lists its modes and, when a mode is requested, switches to it; then
    // starts streaming. Completions go to `shared` tagged with `generation`. Raises
    // CameraFailure; the reader is then closed again.
    void open(CameraBackend& backend, const std::string& deviceId, const std::optional<CameraMode>& requested,
              const std::shared_ptr<SharedCapture>& shared, std::uint64_t generation);
    bool isOpen() const { return device_ != nullptr || thread_.joinable(); }

    // Asks for the next completion (the platform's asynchronous read).
    void requestRead();

    // Takes the format of a type-changed completion: raises kInvalidMediaType for an
    // unusable size.
    void applyFormat(const NativeType& type);

    // Releases the camera: stops the reading thread, then closes the device.
    void close();

    // The sorted, duplicate-free modes found while opening.
    const std::vector<CameraMode>& modes() const { return modes_; }
    // Size and reduced rate of the format the camera delivers.
    const CameraMode& native() const { return native_; }
    std::int32_t width() const { return native_.width; }
    std::int32_t height() const { return native_.height; }

private:
    void readFormat(const NativeType& type);
    void setNativeMode(std::vector<NativeType>& candidates, const CameraMode& mode);
    void readLoop(std::weak_ptr<SharedCapture> shared, std::uint64_t generation);

    std::unique_ptr<VideoDevice> device_;
    std::vector<CameraMode> modes_;
    CameraMode native_;

    // The reading thread's own record: whether a read is wanted, and the stop flag.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool readWanted_ = false;
    bool stop_ = false;
    std::thread thread_;
    RecyclingPool<CameraSample> samples_;
};

}  // namespace lumetra
