#include "app/capture/frame_work.h"

#include "engine/analysis/auto_solver.h"
#include "engine/analysis/sample_grid.h"

namespace lumetra {

namespace {

constexpr std::chrono::milliseconds kAutoSampleSpacing{85};
constexpr std::chrono::milliseconds kAutoDuration{550};

}  // namespace

void FrameWork::collectAuto(const plab::pipeline::Image8& image, std::uint64_t autoSerial,
                            CaptureClock::time_point now, FrameWorkResult& result) {
    if (autoSerial == 0) {
        auto_ = AutoFrames{};
        return;
    }
    if (autoSerial != auto_.serial) {
        auto_.serial = autoSerial;
        auto_.samples.clear();
        auto_.nextSample = now;
        auto_.deadline = now + kAutoDuration;
    }
    if (now >= auto_.nextSample) {
        auto_.samples.push_back(plab::analysis::sampleGrid(image));
        auto_.nextSample = now + kAutoSampleSpacing;
    }
    if (now >= auto_.deadline) {
        result.autoResult = plab::analysis::solveAuto(auto_.samples);
        auto_.samples.clear();
    }
}

void FrameWork::prepare(const plab::pipeline::Image8& image, const PreviewGrade& grade, SkinPreview /*preview*/,
                        std::uint64_t autoSerial, CaptureClock::time_point now, FrameWorkResult& result) {
    result.autoResult.reset();
    result.makeupShape.reset();
    result.faceMask.clear();
    result.faceStatus = FaceStatus::searching;
    collectAuto(image, autoSerial, now, result);
    // The face work (detection, tracking, makeup shape, skin model and mask) joins here.
    result.renderUniforms = grade.uniforms;
}

SkinDiagnostics FrameWork::diagnostics(const plab::pipeline::Image8& /*output*/) { return SkinDiagnostics{}; }

void FrameWork::reset() {}

}  // namespace lumetra
