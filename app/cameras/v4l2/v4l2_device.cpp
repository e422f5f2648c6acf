#include "app/cameras/v4l2/v4l2_device.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "app/cameras/v4l2/v4l2_failure.h"
#include "app/cameras/v4l2/v4l2_formats.h"
#include "app/cameras/v4l2/v4l2_modes.h"
#include "app/capture/frame_conversion.h"

namespace lumetra {
namespace {

constexpr std::uint32_t kCapture = V4L2_BUF_TYPE_VIDEO_CAPTURE;
// A camera cannot fill buffers faster than they are handed back here, but a broken driver
// could keep answering; this ends the draining all the same.
constexpr int kMostBuffersDrained = 64;
constexpr int kMostEventsTaken = 64;

}  // namespace

V4l2Device::V4l2Device(std::shared_ptr<V4l2System> system, V4l2Fd fd, std::string name)
    : system_(std::move(system)), fd_(std::move(fd)), name_(std::move(name)) {
    try {
        active_ = readFormat();
    } catch (const CameraFailure& failure) {
        if (failure.code() != kInvalidMediaType) throw;
        const std::vector<NativeType> types = nativeTypes();
        if (types.empty()) throw CameraFailure(kInvalidMediaType, name_ + " offers no picture format Lumetra can read");
        setType(types.front());
    }
}

V4l2Device::~V4l2Device() = default;

std::vector<NativeType> V4l2Device::nativeTypes() { return listNativeTypes(*system_, fd_.get()); }

NativeType V4l2Device::currentType() { return readFormat().type; }

V4l2Device::ActiveFormat V4l2Device::readFormat() {
    v4l2_format format{};
    format.type = kCapture;
    if (const int error = ioctlError(*system_, fd_.get(), VIDIOC_G_FMT, &format)) {
        throw v4l2Failure("reading the format of " + name_, error);
    }
    const v4l2_pix_format& pix = format.fmt.pix;
    const std::optional<PixelFormat> pixelFormat = pixelFormatOfFourcc(pix.pixelformat);
    if (!pixelFormat) {
        throw CameraFailure(kInvalidMediaType,
                            name_ + " delivers " + fourccText(pix.pixelformat) + ", a format Lumetra cannot read");
    }
    if (!validFrameSize(pix.width, pix.height)) {
        throw CameraFailure(kInvalidMediaType, name_ + " delivers frames of " + std::to_string(pix.width) + " x " +
                                                   std::to_string(pix.height) + " pixels");
    }
    ActiveFormat active;
    active.type.format = *pixelFormat;
    active.type.width = static_cast<std::int32_t>(pix.width);
    active.type.height = static_cast<std::int32_t>(pix.height);
    active.type.matrix = yuvMatrixOf(pix);
    if (!isCompressed(*pixelFormat)) {
        // Zero means rows without padding.
        const std::int32_t tightest = minimumStride(*pixelFormat, active.type.width);
        const std::int64_t stride = pix.bytesperline == 0 ? tightest : std::int64_t{pix.bytesperline};
        const std::optional<std::size_t> bytes =
            stride > INT32_MAX ? std::nullopt
                               : frameBytesNeeded(*pixelFormat, active.type.width, active.type.height,
                                                  static_cast<std::int32_t>(stride));
        if (!bytes) {
            throw CameraFailure(kInvalidMediaType, name_ + " describes rows of " + std::to_string(pix.bytesperline) +
                                                       " bytes for " + pixelFormatName(*pixelFormat) + " frames " +
                                                       std::to_string(pix.width) + " pixels wide");
        }
        active.stride = static_cast<std::int32_t>(stride);
        active.frameBytes = *bytes;
    }
    if (const auto parameters = readParameters()) {
        const v4l2_captureparm& capture = parameters->parm.capture;
        if (capture.capability & V4L2_CAP_TIMEPERFRAME) {
            const V4l2Rate rate = rateOfInterval(capture.timeperframe);
            active.type.fpsNumerator = rate.fpsNumerator;
            active.type.fpsDenominator = rate.fpsDenominator;
        }
    }
    return active;
}

std::optional<v4l2_streamparm> V4l2Device::readParameters() {
    v4l2_streamparm parameters{};
    parameters.type = kCapture;
    if (const int error = ioctlError(*system_, fd_.get(), VIDIOC_G_PARM, &parameters)) {
        raiseIfDeviceTrouble("reading the frame rate of " + name_, error);
        return std::nullopt;
    }
    return parameters;
}

std::uint32_t V4l2Device::offeredFourccOf(PixelFormat format) {
    // bgrx and mjpg each have two fourccs; the camera is asked for the one it offers.
    for (const std::uint32_t fourcc : offeredFourccs(*system_, fd_.get())) {
        if (pixelFormatOfFourcc(fourcc) == format) return fourcc;
    }
    throw CameraFailure(kInvalidMediaType, name_ + " does not offer " + pixelFormatName(format));
}

void V4l2Device::setType(const NativeType& type) {
    const std::uint32_t fourcc = offeredFourccOf(type.format);
    if (type.width <= 0 || type.height <= 0) {
        throw CameraFailure(kInvalidMediaType, "a frame size of " + std::to_string(type.width) + " x " +
                                                   std::to_string(type.height) + " pixels was asked of " + name_);
    }
    // Drivers refuse a new format while buffers exist.
    const bool wasStreaming = stream_.has_value();
    stopStream();

    v4l2_format format{};
    format.type = kCapture;
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.width = static_cast<std::uint32_t>(type.width);
    format.fmt.pix.height = static_cast<std::uint32_t>(type.height);
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (const int error = ioctlError(*system_, fd_.get(), VIDIOC_S_FMT, &format)) {
        throw v4l2Failure(name_ + " refused " + pixelFormatName(type.format) + " " + std::to_string(type.width) +
                              " x " + std::to_string(type.height),
                          error, kInvalidMediaType);
    }
    // A different size is the driver's right (currentType tells); a different format is not.
    if (pixelFormatOfFourcc(format.fmt.pix.pixelformat) != type.format) {
        throw CameraFailure(kInvalidMediaType, name_ + " answered " + pixelFormatName(type.format) + " with " +
                                                   fourccText(format.fmt.pix.pixelformat));
    }
    setRate(type);
    active_ = readFormat();
    if (wasStreaming) startStream();
}

void V4l2Device::setRate(const NativeType& type) {
    if (type.fpsNumerator <= 0 || type.fpsDenominator <= 0) return;
    std::optional<v4l2_streamparm> parameters = readParameters();
    if (!parameters || !(parameters->parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) return;
    parameters->parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(type.fpsDenominator);
    parameters->parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(type.fpsNumerator);
    // A rate the driver will not take leaves the one it has, which currentType reports.
    if (const int error = ioctlError(*system_, fd_.get(), VIDIOC_S_PARM, &*parameters)) {
        raiseIfDeviceTrouble("setting the frame rate of " + name_, error);
    }
}

void V4l2Device::start() {
    if (stream_) return;
    active_ = readFormat();
    if (!subscribed_) {
        // Only capture cards with an input (HDMI and the like) send this; webcams refuse it.
        v4l2_event_subscription subscription{};
        subscription.type = V4L2_EVENT_SOURCE_CHANGE;
        subscribed_ = system_->ioctl(fd_.get(), VIDIOC_SUBSCRIBE_EVENT, &subscription) == 0;
    }
    startStream();
}

void V4l2Device::startStream() {
    const std::size_t minimumLength = isCompressed(active_.type.format) ? 1 : active_.frameBytes;
    stream_.emplace(*system_, fd_.get(), minimumLength);
}

void V4l2Device::stopStream() {
    held_.reset();
    stream_.reset();
}

FrameWait V4l2Device::nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) {
    if (!stream_) throw CameraFailure(kUnexpectedFailure, "frames were asked of " + name_ + " before it started");
    if (held_) {
        const std::uint32_t index = *held_;
        held_.reset();
        stream_->queue(index);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    for (;;) {
        const short events = waitForDevice(deadline);
        if (events == 0) return FrameWait::timeout;
        if ((events & POLLPRI) && resolutionChanged()) {
            // New buffers for the new size: the old ones may be too small.
            stopStream();
            active_ = readFormat();
            startStream();
            return FrameWait::formatChanged;
        }
        if (events & POLLNVAL) throw CameraFailure(kUnexpectedFailure, "the handle of " + name_ + " is not open");
        if (events & (POLLERR | POLLHUP)) throw CameraFailure(kEndOfStream, name_ + " stopped delivering frames");
        if (!(events & POLLIN)) continue;
        const std::optional<V4l2FilledBuffer> newest = takeNewestFrame();
        if (!newest) continue;

        held_ = newest->index;
        const std::size_t used = newest->bytesUsed;
        frame.format = active_.type.format;
        frame.width = active_.type.width;
        frame.height = active_.type.height;
        frame.stride = active_.stride;
        frame.matrix = active_.type.matrix;
        // A frame shorter than its layout stays short, and the decoder drops it.
        frame.bytes = stream_->memory(newest->index,
                                      isCompressed(frame.format) ? used : std::min(used, active_.frameBytes));
        return FrameWait::frame;
    }
}

short V4l2Device::waitForDevice(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto waitMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
        pollfd watch{fd_.get(), POLLIN | POLLPRI, 0};
        const int ready = system_->poll(&watch, 1, waitMs);
        if (ready == -1) {
            const int error = errno;
            if (error == EINTR) continue;
            throw v4l2Failure("waiting for a frame from " + name_, error);
        }
        return ready == 0 ? short{0} : watch.revents;
    }
}

bool V4l2Device::resolutionChanged() {
    bool changed = false;
    for (int taken = 0; taken < kMostEventsTaken; ++taken) {
        v4l2_event event{};
        if (const int error = ioctlError(*system_, fd_.get(), VIDIOC_DQEVENT, &event)) {
            raiseIfDeviceTrouble("reading the events of " + name_, error);
            break;
        }
        if (event.type == V4L2_EVENT_SOURCE_CHANGE && (event.u.src_change.changes & V4L2_EVENT_SRC_CH_RESOLUTION)) {
            changed = true;
        }
        if (event.pending == 0) break;
    }
    return changed;
}

std::optional<V4l2FilledBuffer> V4l2Device::takeNewestFrame() {
    std::optional<V4l2FilledBuffer> newest;
    for (int taken = 0; taken < kMostBuffersDrained; ++taken) {
        const std::optional<V4l2FilledBuffer> filled = stream_->dequeue();
        if (!filled) break;
        if ((filled->flags & V4L2_BUF_FLAG_ERROR) || filled->bytesUsed == 0) {
            stream_->queue(filled->index);
            continue;
        }
        if (newest) stream_->queue(newest->index);
        newest = filled;
    }
    return newest;
}

}  // namespace lumetra
