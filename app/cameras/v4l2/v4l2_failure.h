#pragma once
// Turning failed V4L2 calls into camera failures with the codes the window understands.

#include <string>

#include "app/capture_api/capture_codes.h"

namespace lumetra {

// The failure of a call that set errno to `error`: the code the error number stands for
// (refused, gone, busy, out of memory), or `otherwise` when it says nothing more specific.
// The message names the step and the system's words for the error.
CameraFailure v4l2Failure(const std::string& what, int error, CaptureCode otherwise = kUnexpectedFailure);

// Drivers answer the end of a list, or a question they do not support, with an error; that
// is no failure. An error that says the device is gone, refused or busy is one, and is raised.
void raiseIfDeviceTrouble(const std::string& what, int error);

}  // namespace lumetra
