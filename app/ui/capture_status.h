#pragma once
// The status line shown for the capture engine's state, in the interface language. Shared
// by the window and the command line, which prints the same words.

#include <cstdint>
#include <string>

#include "app/capture_api/capture_state.h"
#include "app/texts/language.h"

namespace lumetra::ui {

// "Looking for cameras…", "Opening camera…", "Live preview", "No cameras found. …", or for
// a failure the message chosen by its code followed by "  [0x%08X]"; empty for an unknown
// status.
std::string captureStatusLine(CaptureStatus status, std::int32_t error, Language language);

}  // namespace lumetra::ui
