#pragma once
// The face landmarker behind MakeupTracking, as a seam: libmediapipe (.so, .dll) loaded
// from the program's folder in the program, a scripted stand-in in tests. Which answers
// count as a face is decided here, the same for both.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/shading_types.h"

namespace lumetra {

// Each face's points, x and y normalised to the image's width and height.
using NormalisedFaces = std::vector<std::vector<plsh::float2>>;

class LandmarkerRuntime {
public:
    virtual ~LandmarkerRuntime() = default;
    // The faces in a picture of 8-bit RGB pixels (width * height * 3 bytes, no padding);
    // nothing when the landmarker reports a failure.
    virtual std::optional<NormalisedFaces> detect(const std::uint8_t* rgb, std::int32_t width,
                                                  std::int32_t height) = 0;
};

// Starts the landmarker on the tracking worker; throws (or returns null) when it cannot.
using LandmarkerFactory = std::function<std::unique_ptr<LandmarkerRuntime>()>;

// libmediapipe (.so, .dll) and face_landmarker.task from the program's folder.
std::unique_ptr<LandmarkerRuntime> loadBundledLandmarker();

// The face's mesh in pixels when the answer is one face of exactly 478 points, all with
// finite coordinates of magnitude at most 2 (a little outside the picture is a face at
// the edge; further out is nonsense); nothing otherwise.
std::optional<std::vector<plsh::float2>> plausibleMesh(const NormalisedFaces& faces, std::int32_t width,
                                                       std::int32_t height);

}  // namespace lumetra
