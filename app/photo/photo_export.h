#pragma once
// Writing a graded photo as PNG or JPEG: never over the source, never half-written.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/image/image8.h"

namespace lumetra {

inline constexpr int kPhotoJpegQuality = 94;

// Encodes into a temporary file "lmt" + six characters in the destination's folder, flushes
// it to disk and moves it into place; replace = false never overwrites an existing file,
// even one created meanwhile. Saving through a symbolic link replaces the file it names;
// a replaced file keeps its permissions; a read-only file is refused (ReplacementFile).
// JPEG composites transparent pixels over white; PNG keeps straight alpha when there is
// any, else it is 24-bit RGB.
// Throws PhotoError: sameAsSource when the destination is the source (checked before
// writing and again just before the move), saveFailed for everything else, with the file
// and the reason as its detail. On failure the temporary file is gone and neither the
// source nor the destination has been touched.
void exportPhoto(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha,
                 const std::filesystem::path& source, const std::filesystem::path& destination, bool jpeg,
                 bool replace);

}  // namespace lumetra
