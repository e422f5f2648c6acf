#include "app/cameras/v4l2/v4l2_stream.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "app/cameras/v4l2/v4l2_failure.h"

namespace lumetra {
namespace {

// Four buffers let the driver fill three while the reader holds the newest; two is the
// least that still lets it fill one while the reader holds another.
constexpr std::uint32_t kWantedBuffers = 4;
constexpr std::uint32_t kFewestBuffers = 2;
// The kernel's own limit on buffers of one queue in older versions; more is a strange answer.
constexpr std::uint32_t kMostBuffers = 32;

v4l2_buffer bufferQuery(std::uint32_t index) {
    v4l2_buffer buffer{};
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return buffer;
}

}  // namespace

V4l2Stream::V4l2Stream(V4l2System& system, int fd, std::size_t minimumLength) : system_(system), fd_(fd) {
    try {
        requestBuffers(minimumLength);
        for (std::uint32_t index = 0; index < bufferCount(); ++index) queue(index);
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (const int error = ioctlError(system_, fd_, VIDIOC_STREAMON, &type)) {
            throw v4l2Failure("starting the camera's stream", error);
        }
        streaming_ = true;
    } catch (...) {
        release();
        throw;
    }
}

V4l2Stream::~V4l2Stream() { release(); }

void V4l2Stream::requestBuffers(std::size_t minimumLength) {
    v4l2_requestbuffers request{};
    request.count = kWantedBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (const int error = ioctlError(system_, fd_, VIDIOC_REQBUFS, &request)) {
        throw v4l2Failure("asking the camera for frame buffers", error);
    }
    requested_ = true;
    const std::string granted = "the camera granted " + std::to_string(request.count) + " frame buffers";
    if (request.count < kFewestBuffers) {
        throw CameraFailure(kOutOfMemory, granted + "; at least " + std::to_string(kFewestBuffers) + " are needed");
    }
    if (request.count > kMostBuffers) throw CameraFailure(kUnexpectedFailure, granted + " instead of a few");
    mappings_.reserve(request.count);
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer = bufferQuery(index);
        if (const int error = ioctlError(system_, fd_, VIDIOC_QUERYBUF, &buffer)) {
            throw v4l2Failure("looking up frame buffer " + std::to_string(index), error);
        }
        if (buffer.length < minimumLength) {
            throw CameraFailure(kBufferTooSmall, "frame buffer " + std::to_string(index) + " holds " +
                                                     std::to_string(buffer.length) + " bytes; a frame needs " +
                                                     std::to_string(minimumLength));
        }
        // Read and write, shared: the combination every driver accepts for capture buffers.
        void* address = system_.mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                                     static_cast<off_t>(buffer.m.offset));
        if (address == MAP_FAILED) {
            const int error = errno;
            throw v4l2Failure("mapping frame buffer " + std::to_string(index), error);
        }
        mappings_.push_back({address, buffer.length});
    }
}

void V4l2Stream::release() noexcept {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Errors are ignored: a camera that went away has already dropped its side of all this.
    if (streaming_) system_.ioctl(fd_, VIDIOC_STREAMOFF, &type);
    streaming_ = false;
    for (const Mapping& mapping : mappings_) system_.munmap(mapping.address, mapping.length);
    mappings_.clear();
    if (requested_) {
        v4l2_requestbuffers none{};
        none.count = 0;
        none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        none.memory = V4L2_MEMORY_MMAP;
        system_.ioctl(fd_, VIDIOC_REQBUFS, &none);
    }
    requested_ = false;
}

std::optional<V4l2FilledBuffer> V4l2Stream::dequeue() {
    v4l2_buffer buffer = bufferQuery(0);
    if (const int error = ioctlError(system_, fd_, VIDIOC_DQBUF, &buffer)) {
        if (error == EAGAIN) return std::nullopt;
        throw v4l2Failure("taking a frame from the camera", error);
    }
    if (buffer.index >= bufferCount()) {
        throw CameraFailure(kUnexpectedFailure, "the camera returned frame buffer " + std::to_string(buffer.index) +
                                                    " of " + std::to_string(bufferCount()));
    }
    return V4l2FilledBuffer{buffer.index, buffer.bytesused, buffer.flags};
}

void V4l2Stream::queue(std::uint32_t index) {
    v4l2_buffer buffer = bufferQuery(index);
    if (const int error = ioctlError(system_, fd_, VIDIOC_QBUF, &buffer)) {
        throw v4l2Failure("handing frame buffer " + std::to_string(index) + " to the camera", error);
    }
}

std::span<const std::uint8_t> V4l2Stream::memory(std::uint32_t index, std::size_t bytes) const {
    const Mapping& mapping = mappings_.at(index);
    return {static_cast<const std::uint8_t*>(mapping.address), std::min(bytes, mapping.length)};
}

}  // namespace lumetra
