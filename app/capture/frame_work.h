#pragma once
// The work a camera frame needs between conversion and rendering, on the capture thread:
// auto-correction sampling and solving, and the face work (detection, tracking, makeup
// shape, skin model and face mask) when the grade or the preview needs it; after the
// render, the skin preview. Its state lives as long as the frame loop.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/capture_api/capture_state.h"
#include "app/capture/skin_preview.h"
#include "app/tracking/face_box.h"
#include "app/tracking/face_detection.h"
#include "app/tracking/makeup_tracking.h"
#include "engine/analysis/auto_result.h"
#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"
#include "engine/face/landmarks.h"
#include "engine/makeup/makeup_shape.h"

namespace lumetra {

using CaptureClock = std::chrono::steady_clock;

// What the frame loop gets back for one frame. Kept by the loop between frames so the
// mask's memory is reused.
struct FrameWorkResult {
    plsh::PipelineUniforms renderUniforms{};    // what the renderer grades with
    std::vector<std::uint8_t> faceMask;         // one byte per pixel, or empty
    std::optional<plsh::MakeupShape> makeupShape;
    FaceStatus faceStatus = FaceStatus::searching;
    std::optional<plab::analysis::AutoResult> autoResult;  // finished in this frame
    std::optional<FaceBox> faceBox;                     // where the skin work looked
    std::optional<plab::face::LandmarkFrame> trackedFace;  // the face-mesh face of this moment
};

// An auto correction in progress: one sample grid every 85 ms, solved after 0.55 s.
struct AutoFrames {
    std::uint64_t serial = 0;  // 0: none
    CaptureClock::time_point nextSample{};
    CaptureClock::time_point deadline{};
    std::vector<plab::analysis::AutoSampleFrame> samples;
};

class FrameWork {
public:
    // The face networks are made on first use, each on its own worker: by default the
    // bundled detector and libmediapipe.so from the program's folder.
    explicit FrameWork(FaceDetectorFactory detector = loadBundledFaceDetector,
                       LandmarkerFactory landmarker = loadBundledLandmarker);

    // Runs before the render. autoSerial is 0 unless an auto correction runs. The image
    // must stay as it is until diagnostics() has run for it.
    void prepare(const plab::pipeline::Image8& image, const PreviewGrade& grade, SkinPreview preview,
                 std::uint64_t autoSerial, CaptureClock::time_point now, FrameWorkResult& result);

    // The skin preview of the rendered frame; empty without a face or without a preview.
    SkinDiagnostics diagnostics(const plab::pipeline::Image8& output);

    // The same preview as pixels, for a still picture; nothing without a face or a preview.
    std::optional<SkinPreviewImage> skinPreview(const plab::pipeline::Image8& output) const;

    // Forgets the face; the loop calls it whenever it closes the camera.
    void reset();

    // What the face-mesh worker reports: 0 no face, 1 face, 2 could not start.
    std::int32_t makeupStatus() const { return tracker_.status(); }

    // Waits until both face workers have answered what they were given (a still picture is
    // worked on by calling prepare until its face settles); false after the limit.
    bool waitForFaceWorkers(std::chrono::milliseconds limit);

private:
    void collectAuto(const plab::pipeline::Image8& image, std::uint64_t autoSerial, CaptureClock::time_point now,
                     FrameWorkResult& result);

    // Declared so that the face tracker goes first, then the detector, then the auto frames.
    AutoFrames auto_;
    FaceDetection detector_;
    MakeupTracking tracker_;

    // The skin work of the latest prepare(), for diagnostics().
    const plab::pipeline::Image8* image_ = nullptr;
    SkinPreview preview_ = SkinPreview::none;
    std::optional<FaceBox> skinBox_;  // set when the skin work ran
    plsh::PipelineUniforms frameUniforms_{};
    std::vector<std::uint8_t> mask_;
};

}  // namespace lumetra
