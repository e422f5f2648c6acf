#pragma once
// The skin previews the window's skin buttons ask for, drawn over the rendered frame:
// "mask" tints what counts as skin pink; "check" turns the frame grey and colours the skin
// green, yellow or red by how far the grade moved it, and sums the face's skin up.

#include <cstdint>
#include <optional>
#include <span>

#include "app/capture_api/capture_state.h"
#include "app/tracking/face_box.h"
#include "engine/analysis/skin_check.h"
#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"

namespace lumetra {

struct SkinPreviewImage {
    plab::pipeline::Image8 image;
    std::optional<plab::skin::SkinSummary> summary;  // check mode only, with enough skin
};

// input is the working image, output the rendered frame (same size), mask the face mask of
// `box`, uniforms the frame's uniforms with the skin model applied. Mask mode touches only
// masked pixels of the box; check mode repaints every pixel. mode none returns the output.
SkinPreviewImage paintSkinPreview(const plab::pipeline::Image8& input, const plab::pipeline::Image8& output,
                                  const FaceBox& box, std::span<const std::uint8_t> mask,
                                  const plsh::PipelineUniforms& uniforms, SkinPreview mode);

// How far the grade moved a skin pixel: 0 in range .. 1 visible .. 2 strong or clipped.
// outputLinear is the rendered pixel decoded to linear RGB, inputLab its scene Oklab.
float skinShiftScore(plsh::float3 outputLinear, plsh::float3 inputLab);

// The check overlay's colour of a pixel: display values 0..1 in, 0..1 out.
plsh::float3 checkColour(plsh::float3 display, float score, float weight);

}  // namespace lumetra
