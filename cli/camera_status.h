#pragma once
// The capture engine's state in the command line's words: what to do next from a shell,
// not which button to click, with a failure's code in parentheses.

#include <cstdint>
#include <string>

#include "app/capture_api/capture_state.h"

namespace lumetra::cli {

std::string cameraStatusLine(CaptureStatus status, std::int32_t error);

}  // namespace lumetra::cli
