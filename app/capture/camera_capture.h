#pragma once
// The capture engine: the only door between the window and the camera. It owns the capture
// thread; the window queues requests, hands over the grade and reads state snapshots. After
// any change the engine calls the window's notify function, at most once until the next
// snapshot, so a window that answers each call with a snapshot sees every state.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/capture/capture_loop.h"
#include "app/capture_api/capture_engine.h"
#include "app/capture_api/capture_state.h"
#include "app/capture/video_device.h"

namespace lumetra {

class CameraCapture : public CaptureEngine {
public:
    // Starts the capture thread, which at once looks for cameras and opens the first one.
    // notify is called on the capture thread with the engine's lock held: it must only
    // schedule work on the window's thread (a queued call), never call back in. Throws
    // std::system_error when the thread cannot start.
    CameraCapture(std::function<void()> notify, std::shared_ptr<CameraBackend> backend,
                  CaptureOptions options = {});
    // Stops and joins the capture thread; the camera is closed when this returns.
    ~CameraCapture() override;
    CameraCapture(const CameraCapture&) = delete;
    CameraCapture& operator=(const CameraCapture&) = delete;

    void refresh(const std::string& deviceId) override;
    void select(const std::string& deviceId) override;
    void selectMode(const std::optional<CameraMode>& mode) override;
    void setGrade(PreviewGrade grade) override;
    void setSkinPreview(SkinPreview preview) override;
    void startAuto() override;
    CameraState snapshot() override;
    void snapshotInto(CameraState& state) override;
    PreviewGrade grade() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra
