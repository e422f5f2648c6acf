#pragma once
// The capture engine as the window drives it: requests go in, a state snapshot comes back
// after each notification. CameraCapture is the engine; tests script their own.

#include <optional>
#include <string>

#include "app/capture_api/camera_types.h"
#include "app/capture_api/capture_state.h"

namespace lumetra {

class CaptureEngine {
public:
    virtual ~CaptureEngine() = default;

    // Looks for cameras again, keeping deviceId when it is still there.
    virtual void refresh(const std::string& deviceId) = 0;
    // Opens another camera (in Auto unless it is the current one).
    virtual void select(const std::string& deviceId) = 0;
    // Reopens the current camera in a mode of its list, or in Auto with no mode.
    virtual void selectMode(const std::optional<CameraMode>& mode) = 0;
    // The grade for the next frames; cancels a running auto correction.
    virtual void setGrade(PreviewGrade grade) = 0;
    virtual void setSkinPreview(SkinPreview preview) = 0;
    // Starts an auto correction on the live camera.
    virtual void startAuto() = 0;
    // The published state; also answers the pending notification.
    virtual CameraState snapshot() = 0;
    // The same into state, reusing its storage: a window that keeps one state and reads
    // every frame into it allocates nothing for it.
    virtual void snapshotInto(CameraState& state) { state = snapshot(); }
    // The grade the next frame will be rendered with.
    virtual PreviewGrade grade() const = 0;
};

}  // namespace lumetra
