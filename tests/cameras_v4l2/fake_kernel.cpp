#include "fake_kernel.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lumetra::testing {
namespace {

constexpr std::uint32_t kCapture = V4L2_BUF_TYPE_VIDEO_CAPTURE;
// Where buffer i lives in the device's mapping space.
constexpr std::uint32_t kOffsetStep = 0x100000;
const std::string kByIdFolder = "/dev/v4l/by-id/";

std::string nameOfRequest(unsigned long request) {
    switch (request) {
        case VIDIOC_QUERYCAP: return "QUERYCAP";
        case VIDIOC_ENUM_FMT: return "ENUM_FMT";
        case VIDIOC_ENUM_FRAMESIZES: return "ENUM_FRAMESIZES";
        case VIDIOC_ENUM_FRAMEINTERVALS: return "ENUM_FRAMEINTERVALS";
        case VIDIOC_G_FMT: return "G_FMT";
        case VIDIOC_S_FMT: return "S_FMT";
        case VIDIOC_G_PARM: return "G_PARM";
        case VIDIOC_S_PARM: return "S_PARM";
        case VIDIOC_REQBUFS: return "REQBUFS";
        case VIDIOC_QUERYBUF: return "QUERYBUF";
        case VIDIOC_QBUF: return "QBUF";
        case VIDIOC_DQBUF: return "DQBUF";
        case VIDIOC_STREAMON: return "STREAMON";
        case VIDIOC_STREAMOFF: return "STREAMOFF";
        case VIDIOC_SUBSCRIBE_EVENT: return "SUBSCRIBE_EVENT";
        case VIDIOC_DQEVENT: return "DQEVENT";
        default: return "unknown";
    }
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

v4l2_pix_format fakePixFormat(std::uint32_t fourcc, std::uint32_t width, std::uint32_t height) {
    v4l2_pix_format pix{};
    pix.width = width;
    pix.height = height;
    pix.pixelformat = fourcc;
    pix.field = V4L2_FIELD_NONE;
    pix.colorspace = V4L2_COLORSPACE_SRGB;
    const std::uint32_t even = width + (width & 1);
    switch (fourcc) {
        case V4L2_PIX_FMT_NV12:
        case V4L2_PIX_FMT_YUV420:
            pix.bytesperline = width;
            pix.sizeimage = width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
            break;
        case V4L2_PIX_FMT_YUV422P:
            pix.bytesperline = width;
            pix.sizeimage = 2 * width * height;
            break;
        case V4L2_PIX_FMT_BGR32:
        case V4L2_PIX_FMT_XBGR32:
            pix.bytesperline = 4 * width;
            pix.sizeimage = 4 * width * height;
            break;
        case V4L2_PIX_FMT_RGB24:
            pix.bytesperline = 3 * width;
            pix.sizeimage = 3 * width * height;
            break;
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG:
            pix.bytesperline = 0;
            pix.sizeimage = width * height;
            pix.colorspace = V4L2_COLORSPACE_JPEG;
            break;
        default:
            pix.bytesperline = 2 * even;
            pix.sizeimage = 2 * even * height;
            break;
    }
    return pix;
}

// ---- scripting --------------------------------------------------------------------------

void FakeKernel::failCall(const std::string& call, int error, int nth) { faults_[call][nth] = error; }

int FakeKernel::injectedError(const std::string& call) {
    const int count = callCounts_[call]++;
    const auto faults = faults_.find(call);
    if (faults == faults_.end()) return 0;
    const auto fault = faults->second.find(count);
    return fault == faults->second.end() ? 0 : fault->second;
}

int FakeKernel::callCount(const std::string& call) const {
    const auto count = callCounts_.find(call);
    return count == callCounts_.end() ? 0 : count->second;
}

int FakeKernel::fail(int error) {
    errno = error;
    return -1;
}

FakeKernel::Runtime& FakeKernel::runtimeOf(std::size_t camera) { return runtime_[camera]; }

void FakeKernel::deliverFrame(std::size_t camera, std::optional<std::uint32_t> bytesUsed, std::uint32_t flags) {
    Runtime& runtime = runtimeOf(camera);
    if (!runtime.streaming || runtime.queued.empty()) {
        throw std::logic_error("a frame was delivered to a camera with no queued buffer");
    }
    const std::uint32_t index = runtime.queued.front();
    runtime.queued.pop_front();
    Buffer& buffer = runtime.buffers[index];
    const std::uint32_t number = ++runtime.frameNumber;
    std::memcpy(buffer.memory.data(), &number, sizeof number);
    buffer.state = BufferState::done;
    buffer.bytesUsed = bytesUsed.value_or(cameras.at(camera).format.sizeimage);
    buffer.flags = flags;
    runtime.done.push_back(index);
}

void FakeKernel::unplug(std::size_t camera) { runtimeOf(camera).unplugged = true; }

void FakeKernel::changeSource(std::size_t camera, std::uint32_t width, std::uint32_t height) {
    FakeCamera& fake = cameras.at(camera);
    fake.format = fakePixFormat(fake.format.pixelformat, width, height);
    Runtime& runtime = runtimeOf(camera);
    if (!runtime.subscribed) return;
    v4l2_event event{};
    event.type = V4L2_EVENT_SOURCE_CHANGE;
    event.u.src_change.changes = V4L2_EVENT_SRC_CH_RESOLUTION;
    runtime.events.push_back(event);
}

// ---- files and folders ------------------------------------------------------------------

int FakeKernel::open(const std::string& path, int flags) {
    lastOpenFlags_ = flags;
    if (const int error = injectedError("open")) return fail(error);
    for (std::size_t index = 0; index < cameras.size(); ++index) {
        if (cameras[index].node != path) continue;
        if (cameras[index].openError != 0) return fail(cameras[index].openError);
        if (runtimeOf(index).unplugged) return fail(ENODEV);
        const int fd = nextFd_++;
        files_[fd] = index;
        return fd;
    }
    return fail(ENOENT);
}

int FakeKernel::close(int fd) {
    const auto file = files_.find(fd);
    if (file == files_.end()) {
        noteMisuse("close of unknown descriptor " + std::to_string(fd));
        return fail(EBADF);
    }
    const std::size_t camera = file->second;
    files_.erase(file);
    Runtime& runtime = runtimeOf(camera);
    const bool stillOpen = std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return f.second == camera; });
    if (!stillOpen) {
        if (!runtime.unplugged && !runtime.buffers.empty()) noteMisuse("closed without giving the buffers back");
        const bool unplugged = runtime.unplugged;
        runtime = Runtime{};
        runtime.unplugged = unplugged;
    }
    return 0;
}

std::optional<std::vector<std::string>> FakeKernel::listDirectory(const std::string& path) {
    if (path == "/dev") {
        if (devListError != 0) {
            errno = devListError;
            return std::nullopt;
        }
        std::vector<std::string> names = otherDevEntries;
        for (const FakeCamera& camera : cameras) names.push_back(baseName(camera.node));
        return names;
    }
    if (path + "/" == kByIdFolder && !byIdLinks.empty()) {
        std::vector<std::string> names;
        for (const auto& [name, node] : byIdLinks) names.push_back(name);
        // Folders list in no particular order.
        std::reverse(names.begin(), names.end());
        return names;
    }
    errno = ENOENT;
    return std::nullopt;
}

std::optional<std::string> FakeKernel::realPath(const std::string& path) {
    std::string node = path;
    if (path.rfind(kByIdFolder, 0) == 0) {
        const auto link = byIdLinks.find(path.substr(kByIdFolder.size()));
        if (link == byIdLinks.end()) {
            errno = ENOENT;
            return std::nullopt;
        }
        node = link->second;
    }
    const bool exists =
        std::any_of(cameras.begin(), cameras.end(), [&](const FakeCamera& camera) { return camera.node == node; });
    if (!exists) {
        errno = ENOENT;
        return std::nullopt;
    }
    return node;
}

// ---- memory ------------------------------------------------------------------------------

void* FakeKernel::mmap(std::size_t length, int protection, int flags, int fd, off_t offset) {
    if (const int error = injectedError("mmap")) {
        errno = error;
        return MAP_FAILED;
    }
    const auto file = files_.find(fd);
    if (file == files_.end() || !(flags & MAP_SHARED) || !(protection & PROT_READ)) {
        noteMisuse("mmap with a wrong descriptor or flags");
        errno = EINVAL;
        return MAP_FAILED;
    }
    Runtime& runtime = runtimeOf(file->second);
    const auto index = static_cast<std::uint32_t>(offset / kOffsetStep);
    if (offset % kOffsetStep != 0 || index >= runtime.buffers.size() ||
        length != runtime.buffers[index].memory.size()) {
        noteMisuse("mmap of an unknown buffer");
        errno = EINVAL;
        return MAP_FAILED;
    }
    Buffer& buffer = runtime.buffers[index];
    // The same buffer mapped twice gets one address; the fake counts its mappings instead.
    if (buffer.mappings > 0) {
        noteMisuse("buffer mapped twice");
        errno = EINVAL;
        return MAP_FAILED;
    }
    ++buffer.mappings;
    void* address = buffer.memory.data();
    mappings_[address] = {file->second, index, length};
    return address;
}

int FakeKernel::munmap(void* address, std::size_t length) {
    const auto mapping = mappings_.find(address);
    if (mapping == mappings_.end() || mapping->second.length != length) {
        noteMisuse("munmap of memory that was not mapped");
        return fail(EINVAL);
    }
    runtimeOf(mapping->second.camera).buffers.at(mapping->second.buffer).mappings--;
    mappings_.erase(mapping);
    return 0;
}

// ---- waiting ------------------------------------------------------------------------------

int FakeKernel::poll(pollfd* fds, nfds_t count, int timeoutMs) {
    lastPollTimeoutMs_ = timeoutMs;
    if (!pollErrors.empty()) {
        const int error = pollErrors.front();
        pollErrors.pop_front();
        return fail(error);
    }
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        pollfd& watch = fds[i];
        watch.revents = 0;
        const auto file = files_.find(watch.fd);
        if (file == files_.end()) {
            watch.revents = POLLNVAL;
        } else {
            const Runtime& runtime = runtimeOf(file->second);
            if (runtime.unplugged) {
                watch.revents = POLLERR | POLLHUP;
            } else if (!runtime.streaming) {
                watch.revents = POLLERR;
            } else {
                if (!runtime.events.empty()) watch.revents |= static_cast<short>(POLLPRI & watch.events);
                if (!runtime.done.empty()) watch.revents |= static_cast<short>((POLLIN | POLLRDNORM) & watch.events);
            }
        }
        if (watch.revents != 0) ++ready;
    }
    return ready;
}

// ---- ioctls -------------------------------------------------------------------------------

int FakeKernel::ioctl(int fd, unsigned long request, void* argument) {
    const std::string name = nameOfRequest(request);
    if (const int error = injectedError(name)) return fail(error);
    const auto file = files_.find(fd);
    if (file == files_.end()) {
        noteMisuse(name + " on unknown descriptor");
        return fail(EBADF);
    }
    if (runtimeOf(file->second).unplugged) return fail(ENODEV);
    return handle(file->second, request, argument);
}

int FakeKernel::handle(std::size_t index, unsigned long request, void* argument) {
    FakeCamera& camera = cameras.at(index);
    Runtime& runtime = runtimeOf(index);
    switch (request) {
        case VIDIOC_QUERYCAP: {
            if (camera.queryError != 0) return fail(camera.queryError);
            auto& capability = *static_cast<v4l2_capability*>(argument);
            capability = {};
            std::memcpy(capability.driver, "fake", 4);
            std::memcpy(capability.card, camera.card.data(), std::min(camera.card.size(), sizeof capability.card));
            capability.capabilities = camera.capabilities;
            capability.device_caps = camera.deviceCaps;
            return 0;
        }
        case VIDIOC_ENUM_FMT:
            return enumerateFormats(camera, *static_cast<v4l2_fmtdesc*>(argument));
        case VIDIOC_ENUM_FRAMESIZES:
            return enumerateSizes(camera, *static_cast<v4l2_frmsizeenum*>(argument));
        case VIDIOC_ENUM_FRAMEINTERVALS:
            return enumerateIntervals(camera, *static_cast<v4l2_frmivalenum*>(argument));
        case VIDIOC_G_FMT: {
            auto& format = *static_cast<v4l2_format*>(argument);
            if (format.type != kCapture) return fail(EINVAL);
            format.fmt.pix = camera.format;
            return 0;
        }
        case VIDIOC_S_FMT:
            return setFormat(index, *static_cast<v4l2_format*>(argument));
        case VIDIOC_G_PARM: {
            auto& parameters = *static_cast<v4l2_streamparm*>(argument);
            if (parameters.type != kCapture) return fail(EINVAL);
            parameters.parm.capture = {};
            if (camera.timePerFrame) {
                parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
                parameters.parm.capture.timeperframe = camera.interval;
            }
            return 0;
        }
        case VIDIOC_S_PARM: {
            auto& parameters = *static_cast<v4l2_streamparm*>(argument);
            if (!camera.timePerFrame) return fail(ENOTTY);
            camera.interval = camera.answerInterval.value_or(parameters.parm.capture.timeperframe);
            parameters.parm.capture.timeperframe = camera.interval;
            return 0;
        }
        case VIDIOC_REQBUFS:
            return requestBuffers(index, *static_cast<v4l2_requestbuffers*>(argument));
        case VIDIOC_QUERYBUF: {
            auto& buffer = *static_cast<v4l2_buffer*>(argument);
            if (buffer.memory != V4L2_MEMORY_MMAP || buffer.index >= runtime.buffers.size()) return fail(EINVAL);
            buffer.length = static_cast<std::uint32_t>(runtime.buffers[buffer.index].memory.size());
            buffer.m.offset = buffer.index * kOffsetStep;
            return 0;
        }
        case VIDIOC_QBUF: {
            const auto& buffer = *static_cast<v4l2_buffer*>(argument);
            if (buffer.index >= runtime.buffers.size() || runtime.buffers[buffer.index].state != BufferState::user) {
                noteMisuse("QBUF of buffer " + std::to_string(buffer.index) + " that the driver already has");
                return fail(EINVAL);
            }
            runtime.buffers[buffer.index].state = BufferState::queued;
            runtime.queued.push_back(buffer.index);
            return 0;
        }
        case VIDIOC_DQBUF: {
            if (!runtime.streaming) return fail(EINVAL);
            if (runtime.done.empty()) return fail(EAGAIN);
            auto& buffer = *static_cast<v4l2_buffer*>(argument);
            const std::uint32_t taken = runtime.done.front();
            runtime.done.pop_front();
            Buffer& filled = runtime.buffers[taken];
            filled.state = BufferState::user;
            buffer.index = taken;
            buffer.bytesused = filled.bytesUsed;
            buffer.flags = filled.flags;
            buffer.length = static_cast<std::uint32_t>(filled.memory.size());
            return 0;
        }
        case VIDIOC_STREAMON:
            if (runtime.buffers.empty()) return fail(EINVAL);
            runtime.streaming = true;
            return 0;
        case VIDIOC_STREAMOFF:
            runtime.streaming = false;
            for (Buffer& buffer : runtime.buffers) buffer.state = BufferState::user;
            runtime.queued.clear();
            runtime.done.clear();
            return 0;
        case VIDIOC_SUBSCRIBE_EVENT: {
            const auto& subscription = *static_cast<v4l2_event_subscription*>(argument);
            if (!camera.sourceChangeEvents || subscription.type != V4L2_EVENT_SOURCE_CHANGE) return fail(EINVAL);
            runtime.subscribed = true;
            return 0;
        }
        case VIDIOC_DQEVENT: {
            if (runtime.events.empty()) return fail(ENOENT);
            auto& event = *static_cast<v4l2_event*>(argument);
            event = runtime.events.front();
            runtime.events.pop_front();
            event.pending = static_cast<std::uint32_t>(runtime.events.size());
            return 0;
        }
        default:
            return fail(ENOTTY);
    }
}

int FakeKernel::enumerateFormats(const FakeCamera& camera, v4l2_fmtdesc& description) {
    if (description.type != kCapture || description.index >= camera.formats.size()) return fail(EINVAL);
    description.pixelformat = camera.formats[description.index].fourcc;
    return 0;
}

int FakeKernel::enumerateSizes(const FakeCamera& camera, v4l2_frmsizeenum& entry) {
    const auto format = std::find_if(camera.formats.begin(), camera.formats.end(),
                                     [&](const FakeFormat& f) { return f.fourcc == entry.pixel_format; });
    if (format == camera.formats.end()) return fail(EINVAL);
    switch (format->sizeKind) {
        case FakeListKind::none:
            return fail(ENOTTY);
        case FakeListKind::discrete:
            if (entry.index >= format->sizes.size()) return fail(EINVAL);
            entry.type = V4L2_FRMSIZE_TYPE_DISCRETE;
            entry.discrete = {format->sizes[entry.index].width, format->sizes[entry.index].height};
            return 0;
        case FakeListKind::stepwise:
        case FakeListKind::continuous:
            if (entry.index != 0) return fail(EINVAL);
            entry.type = format->sizeKind == FakeListKind::stepwise ? V4L2_FRMSIZE_TYPE_STEPWISE
                                                                    : V4L2_FRMSIZE_TYPE_CONTINUOUS;
            entry.stepwise = format->sizeRange;
            return 0;
    }
    return fail(EINVAL);
}

int FakeKernel::enumerateIntervals(const FakeCamera& camera, v4l2_frmivalenum& entry) {
    const auto format = std::find_if(camera.formats.begin(), camera.formats.end(),
                                     [&](const FakeFormat& f) { return f.fourcc == entry.pixel_format; });
    if (format == camera.formats.end() || entry.width == 0 || entry.height == 0) return fail(EINVAL);
    switch (format->intervalKind) {
        case FakeListKind::none:
            return fail(ENOTTY);
        case FakeListKind::discrete:
            if (entry.index >= format->intervals.size()) return fail(EINVAL);
            entry.type = V4L2_FRMIVAL_TYPE_DISCRETE;
            entry.discrete = format->intervals[entry.index];
            return 0;
        case FakeListKind::stepwise:
        case FakeListKind::continuous:
            if (entry.index != 0) return fail(EINVAL);
            entry.type = format->intervalKind == FakeListKind::stepwise ? V4L2_FRMIVAL_TYPE_STEPWISE
                                                                        : V4L2_FRMIVAL_TYPE_CONTINUOUS;
            entry.stepwise = format->intervalRange;
            return 0;
    }
    return fail(EINVAL);
}

int FakeKernel::setFormat(std::size_t index, v4l2_format& format) {
    FakeCamera& camera = cameras.at(index);
    if (format.type != kCapture) return fail(EINVAL);
    if (camera.setFormatError != 0) return fail(camera.setFormatError);
    if (!runtimeOf(index).buffers.empty()) return fail(EBUSY);
    const std::uint32_t asked = format.fmt.pix.pixelformat;
    const bool offered = std::any_of(camera.formats.begin(), camera.formats.end(),
                                     [&](const FakeFormat& f) { return f.fourcc == asked; });
    // Like real drivers, an unknown format is answered with the driver's first one.
    std::uint32_t fourcc = offered || camera.formats.empty() ? asked : camera.formats.front().fourcc;
    if (camera.answerFourcc != 0) fourcc = camera.answerFourcc;
    const FakeSize size = camera.answerSize.value_or(FakeSize{format.fmt.pix.width, format.fmt.pix.height});
    camera.format = fakePixFormat(fourcc, size.width, size.height);
    format.fmt.pix = camera.format;
    return 0;
}

int FakeKernel::requestBuffers(std::size_t index, v4l2_requestbuffers& request) {
    Runtime& runtime = runtimeOf(index);
    if (request.memory != V4L2_MEMORY_MMAP || request.type != kCapture) return fail(EINVAL);
    if (runtime.streaming) {
        noteMisuse("REQBUFS while streaming");
        return fail(EBUSY);
    }
    if (std::any_of(runtime.buffers.begin(), runtime.buffers.end(), [](const Buffer& b) { return b.mappings > 0; })) {
        noteMisuse("REQBUFS while buffers are still mapped");
        return fail(EBUSY);
    }
    runtime.buffers.clear();
    runtime.queued.clear();
    runtime.done.clear();
    const std::uint32_t count = std::min(request.count, cameras.at(index).buffersGranted);
    const std::size_t length = std::max<std::uint32_t>(cameras.at(index).format.sizeimage, 4);
    for (std::uint32_t i = 0; i < count; ++i) runtime.buffers.push_back(Buffer{std::vector<std::uint8_t>(length)});
    request.count = count;
    return 0;
}

}  // namespace lumetra::testing
