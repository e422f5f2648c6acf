#include "cli/photo_face_work.h"

#include <chrono>

#include "app/capture_api/preview_grade.h"

namespace lumetra::cli {

namespace {

using namespace std::chrono_literals;

// Loading the networks takes a moment; after that a face settles within a few rounds.
constexpr int kMaxRounds = 60;
constexpr auto kWorkerLimit = 20s;
// The photo is shown to the face work as frames 100 ms apart on a clock of its own, each
// round waiting for the workers: the outcome (how far the tracked face has faded in and
// settled) then depends on the photo alone, not on how busy the machine is.
constexpr auto kRoundSpacing = 100ms;

}  // namespace

void runFaceWorkOnPhoto(const plab::pipeline::Image8& photo, const PreviewGrade& grade, SkinPreview preview,
                        PhotoFaceWork& run) {
    const bool needsBox = gradeNeedsFaceWork(grade.uniforms) || preview != SkinPreview::none;
    const bool needsMesh = makeupActive(grade.makeup);
    run.faceFound = false;
    CaptureClock::time_point now{};
    if (!needsBox && !needsMesh) {  // nothing looks at the face: nothing to wait for
        run.work.prepare(photo, grade, preview, 0, now, run.result);
        run.faceFound = true;
        return;
    }
    for (int round = 0; round < kMaxRounds; ++round, now += kRoundSpacing) {
        run.work.prepare(photo, grade, preview, 0, now, run.result);
        const bool boxReady = !needsBox || run.result.faceBox;
        const bool meshReady = !needsMesh || (run.result.trackedFace && run.result.trackedFace->visibility >= 1.0f);
        if (boxReady && meshReady) {
            run.faceFound = true;
            return;
        }
        const bool detectorGone = !needsBox || run.result.faceStatus == FaceStatus::unavailable;
        const bool meshGone = !needsMesh || run.work.makeupStatus() == kMakeupFailed;
        if (detectorGone && meshGone) return;
        run.work.waitForFaceWorkers(kWorkerLimit);
    }
}

}  // namespace lumetra::cli
