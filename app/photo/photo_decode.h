#pragma once
// Decoding a PNG or JPEG file into the 8-bit sRGB picture that the grading works on.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/image8.h"

namespace lumetra {

// The largest photo accepted, in pixels (width x height).
inline constexpr std::int64_t kMaxPhotoPixels = 64'000'000;

struct PhotoInput {
    plab::pipeline::Image8 image;  // upright (EXIF orientation applied), sRGB
    // One straight alpha byte per pixel for a PNG with transparency; empty for a JPEG and for
    // a PNG whose alpha is 255 everywhere.
    std::vector<std::uint8_t> alpha;
    // What the decoder said about a file it still decoded, such as libjpeg's "Corrupt JPEG
    // data: premature end of data segment" for a JPEG cut short (its missing part comes out
    // grey): the picture may not be the whole photo.
    std::vector<std::string> warnings;
};

// Throws PhotoError: openFailed for a missing, unreadable, non-regular or undecodable file,
// wrongType for any format but PNG and JPEG (judged by content, not by name), tooLarge when
// the header announces zero or more than kMaxPhotoPixels pixels; that check comes before
// any pixel is decoded. The error's detail names the file and the cause: the system's
// reason, or the decoder's own words.
PhotoInput decodePhoto(const std::filesystem::path& path);

}  // namespace lumetra
