#pragma once
// A scripted stand-in for the kernel's V4L2 side: tables of fake devices (capabilities,
// formats, frame sizes and intervals, by-id links, open errors) and a buffer queue that
// behaves like the kernel's, strict enough to catch misuse: it refuses to free buffers that
// are still mapped or streaming, to queue a buffer twice, or to unmap what it never mapped.
// Tests deliver frames, unplug cameras and change sources by hand; poll() never waits.

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cameras/v4l2/v4l2_system.h"

namespace lumetra::testing {

enum class FakeListKind { none, discrete, stepwise, continuous };

struct FakeSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct FakeFormat {
    std::uint32_t fourcc = V4L2_PIX_FMT_YUYV;
    FakeListKind sizeKind = FakeListKind::discrete;
    std::vector<FakeSize> sizes;          // discrete sizes
    v4l2_frmsize_stepwise sizeRange{};    // stepwise and continuous sizes
    FakeListKind intervalKind = FakeListKind::discrete;
    std::vector<v4l2_fract> intervals;    // discrete intervals, the same at every size
    v4l2_frmival_stepwise intervalRange{};
};

// The format a driver reports for a fourcc and size, with tight rows.
v4l2_pix_format fakePixFormat(std::uint32_t fourcc, std::uint32_t width, std::uint32_t height);

struct FakeCamera {
    std::string node = "/dev/video0";
    std::string card = "Fake Camera";  // copied into the 32-byte field, cut if longer
    std::uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    std::uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    int openError = 0;
    int queryError = 0;
    std::vector<FakeFormat> formats;
    v4l2_pix_format format = fakePixFormat(V4L2_PIX_FMT_YUYV, 640, 480);
    bool timePerFrame = true;
    v4l2_fract interval{1, 30};
    std::optional<v4l2_fract> answerInterval;  // what S_PARM sets instead of the interval asked for
    // How S_FMT answers: an error, another fourcc, or another size than asked for.
    int setFormatError = 0;
    std::uint32_t answerFourcc = 0;
    std::optional<FakeSize> answerSize;
    std::uint32_t buffersGranted = 4;
    bool sourceChangeEvents = true;
};

class FakeKernel final : public V4l2System {
public:
    // ---- the scripted machine ----
    std::vector<FakeCamera> cameras;
    std::vector<std::string> otherDevEntries = {"null", "v4l", "video", "videos", "video1a"};
    std::map<std::string, std::string> byIdLinks;  // link name in /dev/v4l/by-id -> node
    int devListError = 0;
    // Errors poll() gives before its real answers (EINTR, say).
    std::deque<int> pollErrors;

    // Makes call number `nth` (counting from 0) of `call` fail with `error`. Calls are named
    // "open", "mmap" or by their ioctl without VIDIOC_: "REQBUFS", "QBUF", "STREAMON", ...
    void failCall(const std::string& call, int error, int nth = 0);

    // Fills the oldest queued buffer of a camera: its first four bytes get the frame's number
    // (1, 2, ...), bytesused the given count (the format's sizeimage when left out).
    void deliverFrame(std::size_t camera, std::optional<std::uint32_t> bytesUsed = std::nullopt,
                      std::uint32_t flags = 0);
    // The camera is unplugged: its calls fail with ENODEV and poll() reports POLLERR|POLLHUP.
    void unplug(std::size_t camera);
    // The source behind the camera switches to a new size; a resolution-change event waits.
    void changeSource(std::size_t camera, std::uint32_t width, std::uint32_t height);

    // ---- what the tests check ----
    int openFds() const { return static_cast<int>(files_.size()); }
    std::size_t liveMappings() const { return mappings_.size(); }
    std::size_t allocatedBuffers(std::size_t camera) const { return runtime_.at(camera).buffers.size(); }
    std::size_t queuedBuffers(std::size_t camera) const { return runtime_.at(camera).queued.size(); }
    bool streaming(std::size_t camera) const { return runtime_.at(camera).streaming; }
    int callCount(const std::string& call) const;
    // Calls that a correct user of the kernel never makes (freeing mapped buffers, unmapping
    // unknown memory, closing unknown descriptors, queueing a queued buffer, ...).
    const std::vector<std::string>& misuse() const { return misuse_; }
    int lastOpenFlags() const { return lastOpenFlags_; }
    int lastPollTimeoutMs() const { return lastPollTimeoutMs_; }

    // ---- V4l2System ----
    int open(const std::string& path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    void* mmap(std::size_t length, int protection, int flags, int fd, off_t offset) override;
    int munmap(void* address, std::size_t length) override;
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
    std::optional<std::string> realPath(const std::string& path) override;

private:
    enum class BufferState { user, queued, done };
    struct Buffer {
        std::vector<std::uint8_t> memory;
        BufferState state = BufferState::user;
        std::uint32_t bytesUsed = 0;
        std::uint32_t flags = 0;
        int mappings = 0;
    };
    struct Runtime {
        std::vector<Buffer> buffers;
        std::deque<std::uint32_t> queued;
        std::deque<std::uint32_t> done;
        std::deque<v4l2_event> events;
        bool streaming = false;
        bool subscribed = false;
        bool unplugged = false;
        std::uint32_t frameNumber = 0;
    };
    struct Mapping {
        std::size_t camera = 0;
        std::uint32_t buffer = 0;
        std::size_t length = 0;
    };

    Runtime& runtimeOf(std::size_t camera);
    int fail(int error);
    int injectedError(const std::string& call);
    void noteMisuse(const std::string& what) { misuse_.push_back(what); }
    int handle(std::size_t camera, unsigned long request, void* argument);
    int enumerateFormats(const FakeCamera& camera, v4l2_fmtdesc& description);
    int enumerateSizes(const FakeCamera& camera, v4l2_frmsizeenum& entry);
    int enumerateIntervals(const FakeCamera& camera, v4l2_frmivalenum& entry);
    int setFormat(std::size_t camera, v4l2_format& format);
    int requestBuffers(std::size_t camera, v4l2_requestbuffers& request);

    std::map<int, std::size_t> files_;  // open descriptor -> camera
    std::map<void*, Mapping> mappings_;
    std::map<std::size_t, Runtime> runtime_;
    std::map<std::string, std::map<int, int>> faults_;  // call -> (nth -> error)
    std::map<std::string, int> callCounts_;
    std::vector<std::string> misuse_;
    int nextFd_ = 100;
    int lastOpenFlags_ = 0;
    int lastPollTimeoutMs_ = -2;
};

}  // namespace lumetra::testing
