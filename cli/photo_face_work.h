#pragma once
// The live per-frame face work on a still photo: the photo is shown to the face workers
// as a camera frame again and again until its face has settled, exactly as the live
// picture would be worked on.

#include <cstdint>
#include <optional>

#include "app/capture_api/capture_state.h"
#include "app/capture/frame_work.h"
#include "engine/image/image8.h"

namespace lumetra::cli {

struct PhotoFaceWork {
    FrameWork work;
    FrameWorkResult result;
    bool faceFound = false;  // or no face was needed
};

// Runs FrameWork::prepare on the photo until the face box is there (when the grade or
// the preview needs one) and the tracked face has fully faded in (when makeup is on), at
// most a few seconds. Without a face the result is the face-free frame work.
void runFaceWorkOnPhoto(const plab::pipeline::Image8& photo, const PreviewGrade& grade, SkinPreview preview,
                        PhotoFaceWork& run);

}  // namespace lumetra::cli
