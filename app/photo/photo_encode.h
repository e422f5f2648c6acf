#pragma once
// The encoder behind a photo export: what differs from one system to the next (Qt's image
// writers on Linux, the Windows Imaging Component on Windows).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/image/image8.h"

namespace lumetra {

// Writes graded into the open file descriptor fd: a PNG with straight alpha when alpha is
// not empty, else a 24-bit PNG; or a JPEG at kPhotoJpegQuality with transparent pixels
// composited over white. The picture and alpha are well formed (checked by the caller).
// Throws PhotoError saveFailed naming destination and the encoder's reason.
void encodePhoto(int fd, const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg,
                 const std::filesystem::path& destination);

}  // namespace lumetra
