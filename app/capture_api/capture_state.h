#pragma once
// What crosses between the window and the capture thread: the grade the window sends, the
// frames the capture thread publishes, and the state snapshot the window reads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_api/camera_types.h"
#include "engine/analysis/auto_result.h"
#include "engine/analysis/skin_check.h"
#include "engine/chain/uniforms.h"
#include "engine/lut/cube.h"
#include "engine/style/style.h"

namespace lumetra {

// One rendered frame, immutable once published and shared by pointer. Each word is
// 0x00RRGGBB, which in memory is B, G, R, 0: the layout of a 32-bit top-down bitmap.
struct PreviewFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // width * height words, rows top to bottom
};

using SharedFrame = std::shared_ptr<const PreviewFrame>;

// Everything the window sends for rendering, copied whole.
struct PreviewGrade {
    plsh::PipelineUniforms uniforms{};
    std::shared_ptr<const plab::lut::CubeLut> lut;
    plab::style::StyleMakeup makeup;
};

enum class SkinPreview : std::int32_t { none = 0, mask = 1, check = 2 };

struct SkinDiagnostics {
    SkinPreview preview = SkinPreview::none;
    SharedFrame image;
    std::optional<plab::skin::SkinSummary> summary;
};

enum class CaptureStatus : std::int32_t { searching = 0, opening = 1, live = 2, noCameras = 3, failed = 4 };

enum class FaceStatus : std::int32_t { searching = 0, detected = 1, unavailable = 2 };

// The snapshot the window reads; copies share the frame and image.
struct CameraState {
    CaptureStatus status = CaptureStatus::searching;
    std::int32_t error = 0;  // the failure code while failed, else 0
    std::vector<CameraDevice> devices;
    std::string deviceId;
    std::vector<CameraMode> modes;
    std::optional<CameraMode> requestedMode;  // empty: Auto
    std::optional<CameraMode> activeMode;
    std::int32_t fps = 0;
    bool switchedToAuto = false;
    SharedFrame frame;
    FaceStatus faceStatus = FaceStatus::searching;
    std::int32_t makeupStatus = 0;
    SkinDiagnostics skin;
    bool autoRunning = false;
    std::optional<plab::analysis::AutoResult> autoResult;
};

}  // namespace lumetra
