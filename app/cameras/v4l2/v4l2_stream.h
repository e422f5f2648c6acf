#pragma once
// Streaming from a V4L2 capture device into memory-mapped buffers. The stream owns the
// buffers from the request to their release: whatever happens, every mapping is undone and
// the buffers are given back to the driver.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/cameras/v4l2/v4l2_system.h"

namespace lumetra {

// A buffer the driver handed back.
struct V4l2FilledBuffer {
    std::uint32_t index = 0;
    std::uint32_t bytesUsed = 0;
    std::uint32_t flags = 0;
};

class V4l2Stream {
public:
    // Asks for buffers, maps them, queues them all and starts streaming. Buffers shorter
    // than `minimumLength` raise kBufferTooSmall; any failure releases what was set up.
    V4l2Stream(V4l2System& system, int fd, std::size_t minimumLength);
    // Stops streaming, unmaps every buffer and gives the buffers back.
    ~V4l2Stream();
    V4l2Stream(const V4l2Stream&) = delete;
    V4l2Stream& operator=(const V4l2Stream&) = delete;

    // The next filled buffer, or nothing when none is ready yet.
    std::optional<V4l2FilledBuffer> dequeue();
    // Hands a buffer back to the driver to fill again.
    void queue(std::uint32_t index);
    // The first `bytes` bytes of a buffer, or all of it when it is shorter.
    std::span<const std::uint8_t> memory(std::uint32_t index, std::size_t bytes) const;
    std::uint32_t bufferCount() const { return static_cast<std::uint32_t>(mappings_.size()); }

private:
    struct Mapping {
        void* address = nullptr;
        std::size_t length = 0;
    };

    void requestBuffers(std::size_t minimumLength);
    void release() noexcept;

    V4l2System& system_;
    int fd_;
    std::vector<Mapping> mappings_;
    bool requested_ = false;
    bool streaming_ = false;
};

}  // namespace lumetra
