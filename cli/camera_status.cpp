/*
 * Puts a capture status and its error code into one line for the terminal. The error matters only
 * for a failed status, where it selects the sentence and is appended in hexadecimal, except for
 * the end of a stream.
 */
#include "cli/camera_status.h"

#include <cstdio>

#include "app/capture_api/capture_codes.h"

namespace lumetra::cli {

namespace {

const char* failureText(std::int32_t error) {
    if (error == kStreamEnded) return "the video stream ended";
    if (error == kCameraTimeout) return "the camera stopped sending video";
    if (error == kAccessDenied) {
#ifdef _WIN32
        return "the camera is blocked: allow desktop programs to use it in Windows Settings (Privacy, Camera)";
#else
        return "the camera is blocked: give your user access to it (for example through the video group)";
#endif
    }
    return "cannot start the camera; check its connection";
}

}  // namespace

std::string cameraStatusLine(CaptureStatus status, std::int32_t error) {
    switch (status) {
        case CaptureStatus::searching: return "looking for cameras";
        case CaptureStatus::opening: return "opening the camera";
        case CaptureStatus::live: return "live";
        case CaptureStatus::noCameras:
            return "no camera found; connect one, or use --demo or --input (\"lumetra-cli camera list\" shows the "
                   "cameras)";
        case CaptureStatus::failed: {
            if (error == kStreamEnded) return failureText(error);
            char code[16];
            // Going through the unsigned 32-bit type keeps a negative code to eight digits where
            // long has 64 bits: -1 prints as 0xFFFFFFFF, ten characters that fit the buffer.
            std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(static_cast<std::uint32_t>(error)));
            return std::string(failureText(error)) + " (" + code + ")";
        }
    }
    // A status outside the cases gives an empty line, which the live command does not print.
    return {};
}

}  // namespace lumetra::cli
