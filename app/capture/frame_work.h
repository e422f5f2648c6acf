#pragma once
// The work a camera frame needs between conversion and rendering, on the capture thread:
// auto-correction sampling and solving, and the face work (detection, tracking, makeup
// shape, skin model and face mask) when the grade or the preview needs it; after the
// render, the skin preview. Its state lives as long as the frame loop.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/capture/capture_state.h"
#include "engine/analysis/auto_result.h"
#include "engine/chain/uniforms.h"
#include "engine/core/image8.h"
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
    // Runs before the render. autoSerial is 0 unless an auto correction runs.
    void prepare(const plab::pipeline::Image8& image, const PreviewGrade& grade, SkinPreview preview,
                 std::uint64_t autoSerial, CaptureClock::time_point now, FrameWorkResult& result);

    // The skin preview of the rendered frame; empty without a face or without a preview.
    SkinDiagnostics diagnostics(const plab::pipeline::Image8& output);

    // Forgets the face; the loop calls it whenever it closes the camera.
    void reset();

    // What the face-mesh worker reports (0 while it has never run).
    std::int32_t makeupStatus() const { return 0; }

private:
    void collectAuto(const plab::pipeline::Image8& image, std::uint64_t autoSerial, CaptureClock::time_point now,
                     FrameWorkResult& result);

    AutoFrames auto_;
};

}  // namespace lumetra
