#pragma once
// Camera failures travel as 32-bit result codes with the values Windows uses for them, so
// the capture engine, the frame loop and the window agree on one contract whatever the
// platform: the window chooses its message by the code and shows the code itself.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumetra {

using CaptureCode = std::int32_t;

constexpr CaptureCode captureCode(std::uint32_t bits) { return static_cast<CaptureCode>(bits); }

inline constexpr CaptureCode kCaptureOk = 0;
// The camera may not be used (permission refused).
inline constexpr CaptureCode kAccessDenied = captureCode(0x80070005u);
// No frame for the stall time.
inline constexpr CaptureCode kCameraTimeout = captureCode(0x800705B4u);
// The stream ended or broke: the camera was unplugged, or a read failed.
inline constexpr CaptureCode kEndOfStream = captureCode(0xC00D3E84u);
// A finite source (a video stream used as the camera) delivered its last frame: the end of
// the file (Windows' ERROR_HANDLE_EOF as a result code).
inline constexpr CaptureCode kStreamEnded = captureCode(0x80070026u);
// The camera's format is unusable or does not match the requested mode.
inline constexpr CaptureCode kInvalidMediaType = captureCode(0xC00D36B4u);
// A frame buffer is smaller than its format says.
inline constexpr CaptureCode kBufferTooSmall = captureCode(0xC00D36B1u);
// The camera is in use by another program.
inline constexpr CaptureCode kDeviceInUse = captureCode(0xC00D3EA3u);
inline constexpr CaptureCode kOutOfMemory = captureCode(0x8007000Eu);
inline constexpr CaptureCode kUnexpectedFailure = captureCode(0x80004005u);

// A camera failure raised inside the capture path; what() names the step that failed.
class CameraFailure : public std::runtime_error {
public:
    CameraFailure(CaptureCode code, const std::string& what) : std::runtime_error(what), code_(code) {}
    CaptureCode code() const { return code_; }

private:
    CaptureCode code_;
};

// The code for an operating-system error number: refused permission, a device that went
// away, a busy device; anything else is an unexpected failure.
CaptureCode captureCodeForErrno(int error);

// "0x80070005": how codes are written in messages.
std::string formatCaptureCode(CaptureCode code);

}  // namespace lumetra
