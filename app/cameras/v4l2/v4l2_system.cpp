#include "app/cameras/v4l2/v4l2_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lumetra {
namespace {

class RealV4l2System final : public V4l2System {
public:
    int open(const std::string& path, int flags) override { return ::open(path.c_str(), flags); }

    // Not retried on EINTR: Linux releases the descriptor even then.
    int close(int fd) override { return ::close(fd); }

    int ioctl(int fd, unsigned long request, void* argument) override {
        int result = 0;
        do {
            result = ::ioctl(fd, request, argument);
        } while (result == -1 && errno == EINTR);
        return result;
    }

    void* mmap(std::size_t length, int protection, int flags, int fd, off_t offset) override {
        return ::mmap(nullptr, length, protection, flags, fd, offset);
    }

    int munmap(void* address, std::size_t length) override { return ::munmap(address, length); }

    int poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }

    std::optional<std::vector<std::string>> listDirectory(const std::string& path) override {
        DIR* folder = ::opendir(path.c_str());
        if (folder == nullptr) return std::nullopt;
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        const int readError = errno;
        ::closedir(folder);
        if (readError != 0) {
            errno = readError;
            return std::nullopt;
        }
        return names;
    }

    std::optional<std::string> realPath(const std::string& path) override {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return std::nullopt;
        std::string result = resolved;
        std::free(resolved);
        return result;
    }
};

}  // namespace

std::shared_ptr<V4l2System> realV4l2System() { return std::make_shared<RealV4l2System>(); }

int ioctlError(V4l2System& system, int fd, unsigned long request, void* argument) {
    if (system.ioctl(fd, request, argument) != -1) return 0;
    return errno != 0 ? errno : EIO;
}

}  // namespace lumetra
