#include "app/cameras/stream/stream_writer.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/cameras/stream/bt709_encoder.h"
#include "app/cameras/stream/descriptor_io.h"
#include "app/capture_api/camera_types.h"
#include "app/capture/frame_conversion.h"

namespace lumetra {

namespace {

constexpr std::string_view kFrameHeader = "FRAME\n";

}  // namespace

std::string y4mOutputHeader(std::int32_t width, std::int32_t height, std::int32_t fpsNumerator,
                            std::int32_t fpsDenominator) {
    const bool known = fpsNumerator > 0 && fpsDenominator > 0;
    // C420jpeg sites chroma between the four luma samples of its block, which is what the
    // 2x2 mean computes; XYSCSS repeats it for ffmpeg and mjpegtools.
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(known ? fpsNumerator : 0) + ":" + std::to_string(known ? fpsDenominator : 0) +
           " Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED\n";
}

StreamWriter::StreamWriter(int fd, OutputFormat format, std::int32_t width, std::int32_t height,
                           std::int32_t fpsNumerator, std::int32_t fpsDenominator)
    : fd_(fd), format_(format), width_(width), height_(height) {
    if (!validFrameSize(width, height)) {
        throw std::invalid_argument("an output of " + std::to_string(width) + "x" + std::to_string(height) +
                                    " pixels is outside 1.." + std::to_string(kMaxFrameSide) + " on a side");
    }
    if (format == OutputFormat::y4m) header_ = y4mOutputHeader(width, height, fpsNumerator, fpsDenominator);
}

void StreamWriter::write(std::span<const std::uint32_t> picture) {
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (picture.size() != pixels) {
        throw std::invalid_argument("a picture of " + std::to_string(picture.size()) + " pixels cannot go into a " +
                                    std::to_string(width_) + "x" + std::to_string(height_) + " output");
    }
    out_.clear();
    if (format_ == OutputFormat::rgb24) {
        out_.resize(3 * pixels);
        xrgbToRgb24(picture, out_);
    } else {
        // The header travels in the same write as the first frame.
        if (!headerWritten_) out_.insert(out_.end(), header_.begin(), header_.end());
        out_.insert(out_.end(), kFrameHeader.begin(), kFrameHeader.end());
        const std::size_t prefix = out_.size();
        out_.resize(prefix + *frameBytesNeeded(PixelFormat::i420, width_, height_, width_));
        xrgbToBt709I420(picture, width_, height_, std::span(out_).subspan(prefix));
    }
    writeAll(out_);
    headerWritten_ = true;
    ++frames_;
}

void StreamWriter::finish() {
    if (format_ != OutputFormat::y4m || headerWritten_) return;
    writeAll(std::span(reinterpret_cast<const std::uint8_t*>(header_.data()), header_.size()));
    headerWritten_ = true;
}

void StreamWriter::writeAll(std::span<const std::uint8_t> bytes) {
    if (const int error = writeAllBytes(fd_, bytes); error != 0) {
        throw StreamWriteError(error, std::string("writing the output failed: ") + std::strerror(error));
    }
}

}  // namespace lumetra
