#pragma once
// How the style's makeup becomes the shape builder's settings, and where the face is.
// (When a grade needs face work at all: app/capture_api/preview_grade.h.)

#include <cstdint>
#include <optional>

#include "app/tracking/face_box.h"
#include "engine/chain/uniforms.h"
#include "engine/face/landmarks.h"
#include "engine/makeup/makeup_shape.h"
#include "engine/style/style.h"

namespace lumetra {

// The style's 0..100 makeup amounts as 0..1 (clamped), colours as picked, and the light the
// colours are seen in: the skin zone's matrix after the scene white balance.
plab::face::MakeupSettings makeupSettings(const plab::style::StyleMakeup& makeup,
                                          const plsh::PipelineUniforms& uniforms);

// The bounding box of the face oval, clamped to the image and truncated to whole pixels;
// nothing when it is empty.
std::optional<FaceBox> faceOvalBox(const plab::face::LandmarkFrame& face, std::int32_t width, std::int32_t height);

}  // namespace lumetra
