#pragma once
// The narrow seam between the capture engine and whatever delivers pictures: a V4L2 camera,
// the demo camera, a YUV4MPEG2 stream, or a scripted camera in tests. The engine lists and
// opens cameras through a CameraBackend and reads frames from the VideoDevice it gets back;
// everything above this seam (mode choice, conversion, the frame loop) is shared.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/capture_api/camera_types.h"

namespace lumetra {

// How a device lays out its pixels. Packed formats (yuyv, uyvy, bgrx, rgb24, bgr24) have one
// plane of `stride` bytes per row; rgb24 is R, G, B in memory (V4L2's RGB3), bgr24 B, G, R
// (Media Foundation's RGB24). Planar formats keep their planes one after another in
// the same buffer: nv12 a luma plane of height rows of `stride` bytes, then height/2 rows
// of interleaved U and V with the same stride; i420, i422 and i444 a luma plane of height
// rows of `stride` bytes, then the U plane and then the V plane, each row of
// ceil(stride / 2) bytes for 4:2:0 and 4:2:2 (stride bytes for 4:4:4), with
// ceil(height / 2) rows for 4:2:0 and height rows otherwise. mjpg is one JPEG picture.
enum class PixelFormat : std::uint8_t { yuyv, uyvy, nv12, i420, i422, i444, bgrx, rgb24, bgr24, mjpg };

constexpr bool isCompressed(PixelFormat format) { return format == PixelFormat::mjpg; }

// "YUYV", "NV12", "MJPG", ...: how formats are named in listings.
const char* pixelFormatName(PixelFormat format);

// How the YUV formats turn into RGB. Cameras send BT.601 with limited range unless they say
// otherwise; streams follow the convention of their size.
enum class YuvMatrix : std::uint8_t { bt601, bt709, bt601Full, bt709Full };

// One native media type of a device, in the device's own order. The rate is what the
// device reports (fpsNumerator / fpsDenominator, not yet reduced; 0 when unknown).
struct NativeType {
    PixelFormat format = PixelFormat::yuyv;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fpsNumerator = 0;
    std::int32_t fpsDenominator = 0;
    YuvMatrix matrix = YuvMatrix::bt601;

    bool operator==(const NativeType&) const = default;
};

// The native type as a mode: its size and its reduced rate.
CameraMode modeOf(const NativeType& type);

// One delivered frame. The bytes belong to the device and stay valid until its next call.
struct RawFrame {
    PixelFormat format = PixelFormat::yuyv;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;  // bytes per row of the first plane; unused for mjpg
    YuvMatrix matrix = YuvMatrix::bt601;
    std::span<const std::uint8_t> bytes;
};

enum class FrameWait {
    frame,          // `frame` holds the newest picture
    timeout,        // nothing arrived in time
    formatChanged,  // the device now delivers currentType(); no picture this time
    endOfStream,    // a finite source has delivered its last picture
};

// An open device. Calls come from one thread at a time: the engine sets it up on its
// capture thread, then hands it to the reader thread that calls nextFrame. Failures are
// raised as CameraFailure with the code the engine reports. Destruction stops streaming
// and releases everything.
class VideoDevice {
public:
    virtual ~VideoDevice() = default;

    // Every native type in the device's own order.
    virtual std::vector<NativeType> nativeTypes() = 0;
    // The type the device delivers now (its own default until setType).
    virtual NativeType currentType() = 0;
    // Switches the device to a type; a type the device refuses raises kInvalidMediaType.
    // The device may adjust the type; currentType() tells what it really delivers.
    virtual void setType(const NativeType& type) = 0;
    // Starts delivering frames.
    virtual void start() = 0;
    // Waits at most `timeout` for a frame and returns the newest one; older frames that
    // waited in the device are dropped, except where the source never drops (a stream).
    virtual FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) = 0;
};

// Lists and opens cameras.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;

    // The cameras present now, in the platform's order. A failure of the enumeration
    // itself raises CameraFailure; a camera that cannot be described is left out.
    virtual std::vector<CameraDevice> enumerate() = 0;
    // Opens one camera by its id; raises CameraFailure (access refused, gone, busy).
    virtual std::unique_ptr<VideoDevice> open(const std::string& id) = 0;
};

}  // namespace lumetra
