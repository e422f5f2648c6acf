#pragma once
// The demo camera's portrait, a JPEG compiled into the program.

#include <cstdint>
#include <span>

namespace lumetra {

std::span<const std::uint8_t> demoPortraitJpeg();

}  // namespace lumetra
