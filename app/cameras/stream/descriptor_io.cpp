#include "app/cameras/stream/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace lumetra {

ReadOutcome readWithin(int fd, std::span<std::uint8_t> buffer, int waitMs, std::size_t& got, int& error) {
    got = 0;
    pollfd wanted{fd, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, waitMs);
    if (ready == 0) return ReadOutcome::timeout;
    if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) return ReadOutcome::timeout;
        error = errno;
        return ReadOutcome::failed;
    }
    // Readable, hung up or in error: the read says which.
    const ssize_t read = ::read(fd, buffer.data(), buffer.size());
    if (read > 0) {
        got = static_cast<std::size_t>(read);
        return ReadOutcome::data;
    }
    if (read == 0) return ReadOutcome::end;
    if (errno == EINTR || errno == EAGAIN) return ReadOutcome::timeout;
    error = errno;
    return ReadOutcome::failed;
}

int openForReading(const std::string& path, int& error) {
    // A named pipe opened the usual way waits in open() until a writer opens its other end,
    // perhaps never, and no time limit of the reader could end that wait. Opened without
    // blocking it returns at once; the wait for the writer then becomes the wait for the first
    // bytes, which readWithin bounds (a pipe that has never had a writer does not read as
    // ended). The descriptor blocks again afterwards, so that reads are as for any file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

int duplicateStandardInput(int& error) {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) error = errno;
    return fd;
}

bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool seekTo(int fd, std::uint64_t offset) { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0; }

void closeDescriptor(int fd) { ::close(fd); }

bool isPipeOrDevice(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

int openForWriting(const std::string& path, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
    return fd;
}

int standardOutput() { return STDOUT_FILENO; }

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

int writeAllBytes(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever set it up: wait until it takes more.
            pollfd wanted{fd, POLLOUT, 0};
            ::poll(&wanted, 1, -1);
            continue;
        }
        return written < 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace lumetra
