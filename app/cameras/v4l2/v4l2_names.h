#pragma once
// The name a camera is shown by.

#include <string>
#include <string_view>

namespace lumetra {

// Text from a driver as valid UTF-8: a sequence cut short at the end (the driver's name
// field is only 32 bytes) is dropped, any other invalid byte becomes U+FFFD.
std::string validUtf8(std::string_view bytes);

// A driver's name for a camera as valid UTF-8 without surrounding white space; `fallback`
// when nothing is left.
std::string cameraName(std::string_view card, const std::string& fallback);

}  // namespace lumetra
