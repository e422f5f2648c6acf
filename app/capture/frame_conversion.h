#pragma once
// Turning a device's frame into 32-bit BGRX rows (bytes B, G, R, unused), the one format the
// rest of the capture path reads, and back for the synthetic cameras. The YUV formats go
// through libyuv, JPEG through libjpeg-turbo.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/capture/video_device.h"

namespace lumetra {

// Bytes an uncompressed frame of this layout needs (the plane layout of PixelFormat), or
// nothing for mjpg and for sizes that do not fit in memory.
std::optional<std::size_t> frameBytesNeeded(PixelFormat format, std::int32_t width, std::int32_t height,
                                            std::int32_t stride);

// The smallest row stride of a format at a width (0 for mjpg).
std::int32_t minimumStride(PixelFormat format, std::int32_t width);

// Decodes frames into BGRX. Keeps a JPEG decompressor between frames; one per thread.
class FrameDecoder {
public:
    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Fills bgrx with width*height*4 bytes (rows of width*4 bytes). False for a frame that
    // cannot be shown: too short for its layout, a JPEG that does not decode or ends early,
    // or a JPEG whose size differs from the frame's. Such frames are dropped by the caller.
    bool toBgrx(const RawFrame& frame, std::vector<std::uint8_t>& bgrx);

private:
    void* jpeg_ = nullptr;
};

// Encodes BGRX pictures into a device format, for the cameras that make their own
// pictures. YUV comes out as BT.601 limited range, JPEG at the given quality with 4:2:2
// chroma as webcams send it.
class FrameEncoder {
public:
    explicit FrameEncoder(int jpegQuality = 85);
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // bgrx holds height rows of width*4 bytes. Returns the stride of the first plane (0 for
    // mjpg) and fills out; throws std::runtime_error when the JPEG encoder fails.
    std::int32_t encode(const std::uint8_t* bgrx, std::int32_t width, std::int32_t height, PixelFormat format,
                        std::vector<std::uint8_t>& out);

private:
    void* jpeg_ = nullptr;
    int quality_;
};

}  // namespace lumetra
