#include "app/capture/frame_work.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/capture/cheek_grid.h"
#include "app/capture/face_mask.h"
#include "app/capture/face_work_rules.h"
#include "app/capture_api/preview_grade.h"
#include "app/capture/preview_frames.h"
#include "engine/analysis/auto_solver.h"
#include "engine/analysis/sample_grid.h"
#include "engine/skin/skin_model.h"
#include "engine/skin/skin_uniforms.h"

namespace lumetra {

namespace {

constexpr std::chrono::milliseconds kAutoSampleSpacing{85};
constexpr std::chrono::milliseconds kAutoDuration{550};

}  // namespace

FrameWork::FrameWork(FaceDetectorFactory detector, LandmarkerFactory landmarker)
    : detector_(std::move(detector)), tracker_(std::move(landmarker)) {}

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

void FrameWork::prepare(const plab::pipeline::Image8& image, const PreviewGrade& grade, SkinPreview preview,
                        std::uint64_t autoSerial, CaptureClock::time_point now, FrameWorkResult& result) {
    result.autoResult.reset();
    result.makeupShape.reset();
    result.faceMask.clear();
    result.faceStatus = FaceStatus::searching;
    result.faceBox.reset();
    result.trackedFace.reset();
    image_ = &image;
    preview_ = preview;
    skinBox_.reset();
    collectAuto(image, autoSerial, now, result);

    const plsh::PipelineUniforms& gradeUniforms = grade.uniforms;
    const bool gradeNeeds = gradeNeedsFaceWork(gradeUniforms);
    const bool faceWork = gradeNeeds || preview != SkinPreview::none;
    const bool makeup = makeupActive(grade.makeup);

    std::optional<FaceBox> detected;
    if (faceWork) {
        detected = detector_.update(image, now);
        if (detected) {
            result.faceStatus = FaceStatus::detected;
        } else if (detector_.unavailable()) {
            result.faceStatus = FaceStatus::unavailable;
        }
    } else {
        detector_.reset();
    }

    if (makeup) {
        result.trackedFace = tracker_.update(image, now);
    } else {
        tracker_.reset();
    }
    if (result.trackedFace && faceWork) result.faceStatus = FaceStatus::detected;

    frameUniforms_ = gradeUniforms;
    result.faceBox = detected;
    if (result.trackedFace) {
        result.makeupShape = plab::face::makeMakeupShape(result.trackedFace, makeupSettings(grade.makeup, gradeUniforms));
        if (!detected) result.faceBox = faceOvalBox(*result.trackedFace, image.width(), image.height());
    }

    // Contour shades along the skin, so it needs the skin model and the mask even when the
    // grade itself does not look at skin.
    const bool contour = result.makeupShape && result.makeupShape->contourOpacity > 0.0f;
    const bool renderSeesFace = gradeNeeds || contour;
    const bool skinWork = result.faceBox && (preview != SkinPreview::none || contour ||
                                             (gradeUniforms.identity == 0 && gradeNeeds));
    if (skinWork) {
        const std::optional<plab::skin::SkinModel> model =
            plab::skin::estimateSkinModel(cheekSamples(image, *result.faceBox, frameUniforms_));
        plab::skin::applySkinModel(frameUniforms_, model.value_or(plab::skin::genericSkinModel()));
        buildFaceMask(image.width(), image.height(), *result.faceBox, frameUniforms_, mask_);
        if (renderSeesFace) result.faceMask = mask_;
        skinBox_ = result.faceBox;
    }
    // A model fitted only for the preview must not change the picture.
    result.renderUniforms = renderSeesFace ? frameUniforms_ : gradeUniforms;
}

std::optional<SkinPreviewImage> FrameWork::skinPreview(const plab::pipeline::Image8& output) const {
    if (!skinBox_ || preview_ == SkinPreview::none || image_ == nullptr) return std::nullopt;
    return paintSkinPreview(*image_, output, *skinBox_, mask_, frameUniforms_, preview_);
}

SkinDiagnostics FrameWork::diagnostics(const plab::pipeline::Image8& output) {
    std::optional<SkinPreviewImage> painted = skinPreview(output);
    if (!painted) return SkinDiagnostics{};
    auto frame = std::make_shared<PreviewFrame>();
    packPreviewFrame(painted->image, *frame);
    return SkinDiagnostics{preview_, std::move(frame), std::move(painted->summary)};
}

void FrameWork::reset() {
    detector_.reset();
    tracker_.reset();
}

bool FrameWork::waitForFaceWorkers(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const bool detector = detector_.waitUntilIdle(limit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return tracker_.waitUntilIdle(std::max(left, std::chrono::milliseconds(0))) && detector;
}

}  // namespace lumetra
