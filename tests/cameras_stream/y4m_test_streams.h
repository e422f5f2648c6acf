#pragma once
// Small YUV4MPEG2 streams built in memory, and a pipe to feed them through, for the stream
// camera tests.

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lumetra::testing {

// A frame's pixel bytes that differ from those of every nearby frame and from byte to byte:
// a frame delivered twice, skipped or shifted by a byte does not compare equal.
inline std::string framePixels(std::size_t bytes, int index) {
    std::string pixels(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        pixels[i] = static_cast<char>((static_cast<std::size_t>(index) * 31 + i * 7) & 0xFF);
    return pixels;
}

inline std::string frameChunk(std::size_t bytes, int index) { return "FRAME\n" + framePixels(bytes, index); }

// A header line followed by `count` frames of `bytes` pixel bytes each.
inline std::string y4mStream(std::string_view header, std::size_t bytes, int count) {
    std::string stream = std::string(header) + "\n";
    for (int i = 0; i < count; ++i) stream += frameChunk(bytes, i);
    return stream;
}

// A pipe whose write end the test holds; the read end goes to the device under test.
class TestPipe {
public:
    TestPipe() {
#if defined(_WIN32)
        if (::_pipe(fds_, 1 << 20, _O_BINARY | _O_NOINHERIT) != 0) throw std::runtime_error("_pipe failed");
#else
        if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
#endif
    }
    ~TestPipe() {
        closeWriteEnd();
        if (fds_[0] >= 0) closeEnd(fds_[0]);
    }
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;

    // The read end, handed over to whoever closes it.
    int takeReadEnd() { return std::exchange(fds_[0], -1); }

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
#if defined(_WIN32)
            const int written = ::_write(fds_[1], bytes.data(), static_cast<unsigned>(bytes.size()));
#else
            const ssize_t written = ::write(fds_[1], bytes.data(), bytes.size());
#endif
            if (written < 0) throw std::runtime_error("writing to the test pipe failed");
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    void closeWriteEnd() {
        if (fds_[1] >= 0) closeEnd(std::exchange(fds_[1], -1));
    }

private:
    static void closeEnd(int fd) {
#if defined(_WIN32)
        ::_close(fd);
#else
        ::close(fd);
#endif
    }

    int fds_[2] = {-1, -1};
};

}  // namespace lumetra::testing
