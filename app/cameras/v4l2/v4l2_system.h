#pragma once
// Every system call the V4L2 cameras make, behind one interface, so that tests can play the
// kernel: a scripted fake stands in for devices that this machine does not have. The calls
// keep their POSIX shape (-1 and errno on failure) so the camera code reads like plain
// system code.

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class V4l2System {
public:
    virtual ~V4l2System() = default;

    virtual int open(const std::string& path, int flags) = 0;
    virtual int close(int fd) = 0;
    // An ioctl, retried while interrupted by a signal.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    // MAP_FAILED and errno on failure, like mmap.
    virtual void* mmap(std::size_t length, int protection, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void* address, std::size_t length) = 0;
    virtual int poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // The names in a folder (without "." and ".."), or nothing with errno set.
    virtual std::optional<std::vector<std::string>> listDirectory(const std::string& path) = 0;
    // The path with every symbolic link resolved, or nothing with errno set.
    virtual std::optional<std::string> realPath(const std::string& path) = 0;
};

// The running kernel.
std::shared_ptr<V4l2System> realV4l2System();

// An ioctl that gives 0 or the error number, read before anything else can change errno.
int ioctlError(V4l2System& system, int fd, unsigned long request, void* argument);

// Closes a file descriptor of a V4l2System when it goes out of scope.
class V4l2Fd {
public:
    V4l2Fd() = default;
    V4l2Fd(V4l2System& system, int fd) : system_(&system), fd_(fd) {}
    ~V4l2Fd() { reset(); }
    V4l2Fd(V4l2Fd&& other) noexcept : system_(other.system_), fd_(other.fd_) { other.fd_ = -1; }
    V4l2Fd& operator=(V4l2Fd&& other) noexcept {
        if (this != &other) {
            reset();
            system_ = other.system_;
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    V4l2Fd(const V4l2Fd&) = delete;
    V4l2Fd& operator=(const V4l2Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) system_->close(fd_);
        fd_ = -1;
    }

private:
    V4l2System* system_ = nullptr;
    int fd_ = -1;
};

}  // namespace lumetra
