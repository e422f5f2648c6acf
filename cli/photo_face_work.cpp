#include "cli/photo_face_work.h"

#include <chrono>
#include <thread>

#include "app/capture/face_work_rules.h"

namespace lumetra::cli {

namespace {

using namespace std::chrono_literals;

// Loading the networks takes a moment; after that a face settles within a few rounds.
constexpr int kMaxRounds = 60;
constexpr auto kWorkerLimit = 20s;
// Lets the tracked face fade in as it would over live frames.
constexpr auto kRoundSpacing = 20ms;

}  // namespace

void runFaceWorkOnPhoto(const plab::pipeline::Image8& photo, const PreviewGrade& grade, SkinPreview preview,
                        PhotoFaceWork& run) {
    const bool needsBox = gradeNeedsFaceWork(grade.uniforms) || preview != SkinPreview::none;
    const bool needsMesh = makeupActive(grade.makeup);
    run.faceFound = false;
    if (!needsBox && !needsMesh) {  // nothing looks at the face: nothing to wait for
        run.work.prepare(photo, grade, preview, 0, std::chrono::steady_clock::now(), run.result);
        run.faceFound = true;
        return;
    }
    for (int round = 0; round < kMaxRounds; ++round) {
        run.work.prepare(photo, grade, preview, 0, std::chrono::steady_clock::now(), run.result);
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
        std::this_thread::sleep_for(kRoundSpacing);
    }
}

}  // namespace lumetra::cli
