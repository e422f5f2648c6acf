#pragma once
// A camera whose every answer is scripted: the types it offers, the frames it sends, and
// the faults it meets (open refused, a type it will not take, a size it adjusts, no frames,
// unplugged mid-stream, a size change mid-stream, broken JPEG frames). Tests change the
// script while the engine runs; every control is thread-safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_api/capture_codes.h"
#include "app/capture/video_device.h"

namespace lumetra {

struct SimulatedCamera {
    CameraDevice device;
    std::vector<NativeType> types;  // in the camera's own order
    std::size_t defaultType = 0;    // what it delivers before setType
    CaptureCode openError = kCaptureOk;        // open() raises this code
    std::vector<std::size_t> refusedTypes;     // setType raises kInvalidMediaType for these
    std::optional<std::pair<std::int32_t, std::int32_t>> adjustedSize;  // setType delivers this size
};

// The picture every simulated frame shows, in BGRX: blue rises left to right, green top to
// bottom, red along the diagonal, so converted pixels can be traced back.
void simulatedPicture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& bgrx);

class SimulatedBackend : public CameraBackend {
public:
    explicit SimulatedBackend(std::vector<SimulatedCamera> cameras = {});
    ~SimulatedBackend() override;

    std::vector<CameraDevice> enumerate() override;
    std::unique_ptr<VideoDevice> open(const std::string& id) override;

    // ---- the script ---------------------------------------------------------------------
    void setCameras(std::vector<SimulatedCamera> cameras);
    void setEnumerationError(CaptureCode code);
    void setOpenError(const std::string& id, CaptureCode code);
    // Unplugged: left out of the list; open devices fail with kEndOfStream.
    void unplug(const std::string& id);
    void plug(SimulatedCamera camera);
    // A stalled camera keeps its devices open but sends nothing.
    void setStalled(const std::string& id, bool stalled);
    // Open devices announce a format change, then send frames of this size.
    void changeSize(const std::string& id, std::int32_t width, std::int32_t height);
    // The next count frames of MJPG devices arrive cut short.
    void corruptNextFrames(const std::string& id, int count);
    // Spacing between frames; zero sends every frame the moment it is asked for.
    void setFrameInterval(std::chrono::microseconds interval);
    // While held, enumerate() or open() wait: lets a test queue requests while the capture
    // thread is busy with one.
    void holdEnumeration(bool held);
    void holdOpen(bool held);

    // ---- what happened --------------------------------------------------------------------
    int devicesOpen() const;
    int opens() const;
    std::uint64_t framesSent() const;
    // The type the camera's newest device was switched to (its default until setType).
    std::optional<NativeType> typeInUse(const std::string& id) const;
    // Waits until a held enumerate() or open() has been entered, so a test knows the capture
    // thread is inside it.
    void waitUntilHeldCallEntered() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace lumetra
