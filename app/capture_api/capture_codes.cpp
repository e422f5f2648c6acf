/*
 * Maps operating-system error numbers to the shared failure codes, several causes to one code, and
 * writes a code as fixed-width hexadecimal.
 */
#include "app/capture_api/capture_codes.h"

#include <cerrno>
#include <cstdio>

namespace lumetra {

CaptureCode captureCodeForErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return kAccessDenied;
        case ENODEV:
        case ENXIO:
        case ENOENT:
        case EIO:
        case EPIPE:
            return kEndOfStream;
        case EBUSY:
            return kDeviceInUse;
        case ENOMEM:
            return kOutOfMemory;
        default:
            return kUnexpectedFailure;
    }
}

std::string formatCaptureCode(CaptureCode code) {
    // Holds the ten characters and their terminator; the unsigned cast below prints negative codes
    // by their bits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
    return text;
}

}  // namespace lumetra
