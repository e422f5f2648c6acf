#include "app/cameras/v4l2/v4l2_failure.h"

#include <system_error>

namespace lumetra {

CameraFailure v4l2Failure(const std::string& what, int error, CaptureCode otherwise) {
    CaptureCode code = captureCodeForErrno(error);
    if (code == kUnexpectedFailure) code = otherwise;
    return CameraFailure(code, what + ": " + std::generic_category().message(error));
}

void raiseIfDeviceTrouble(const std::string& what, int error) {
    if (captureCodeForErrno(error) != kUnexpectedFailure) throw v4l2Failure(what, error);
}

}  // namespace lumetra
