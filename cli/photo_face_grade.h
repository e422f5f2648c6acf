#pragma once
// grade --face: a photo graded with the live face work run on it.

#include <cstdint>
#include <filesystem>

#include "app/capture_api/capture_state.h"
#include "engine/image/image8.h"

namespace lumetra::cli {

// The grade with the live face work run on the photo: skin protection, zones, undertone
// and evenness fitted to its face, and its makeup; or the skin preview instead, whose check
// mode also prints the skin summary. Without a face, the plain grade and a warning.
plab::pipeline::Image8 gradeWithFace(const plab::pipeline::Image8& photo, const std::filesystem::path& input,
                                     const PreviewGrade& grade, std::uint32_t frame, SkinPreview preview);

}  // namespace lumetra::cli
