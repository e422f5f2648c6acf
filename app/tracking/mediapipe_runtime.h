#pragma once
// The face landmarker of libmediapipe (.so on Linux, .dll on Windows), driven through its C
// calls with the option and result records filled and read at their fixed byte offsets.

#include <filesystem>
#include <memory>

#include "app/tracking/landmarker_runtime.h"

namespace lumetra {

// Loads the library from `directory` by its full path (no search path is consulted),
// reads face_landmarker.task from the same folder and creates the landmarker: single
// pictures, one face, confidences 0.5. Throws TrackingStartError naming what is missing.
std::unique_ptr<LandmarkerRuntime> loadMediapipeLandmarker(const std::filesystem::path& directory);

}  // namespace lumetra
