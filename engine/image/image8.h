#pragma once
// An 8-bit RGB picture: rows top to bottom, R, G, B per pixel, sRGB-encoded, no padding.
// Its buffer holds exactly width * height * 3 bytes, always: every way of making or resizing
// a picture keeps to that, so code that reads one never has to check it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace plab::pipeline {

class Image8 {
public:
    Image8() = default;  // 0 x 0

    // A black picture. A negative side throws std::invalid_argument.
    Image8(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
        checkSides();
        pixels_.assign(byteCountOf(width, height), 0);
    }

    // A picture made of bytes the caller filled; anything but width * height * 3 of them
    // throws std::invalid_argument.
    Image8(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {
        checkSides();
        if (pixels_.size() != byteCountOf(width, height)) {
            throw std::invalid_argument("Image8: the pixel buffer does not match the image size");
        }
    }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t pixelCount() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    // The bytes, read-only as a whole (for comparing and copying) and writable only in place.
    // A temporary picture gives a copy, so that a loop over its bytes never reads freed memory.
    const std::vector<std::uint8_t>& pixels() const& { return pixels_; }
    std::vector<std::uint8_t> pixels() const&& { return pixels_; }
    std::span<std::uint8_t> bytes() { return pixels_; }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }

    // The R, G, B bytes of pixel (x, y); no range check.
    const std::uint8_t* at(std::int32_t x, std::int32_t y) const { return pixels_.data() + offsetOf(x, y); }
    std::uint8_t* at(std::int32_t x, std::int32_t y) { return pixels_.data() + offsetOf(x, y); }

    // A new size. The buffer keeps its allocation where it is large enough (recycled frame
    // buffers); the bytes are left for the caller to overwrite.
    void resize(std::int32_t width, std::int32_t height) {
        if (width < 0 || height < 0) throw std::invalid_argument("Image8: a side is negative");
        pixels_.resize(byteCountOf(width, height));
        width_ = width;
        height_ = height;
    }

    bool operator==(const Image8&) const = default;

private:
    static std::size_t byteCountOf(std::int32_t width, std::int32_t height) {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    }
    void checkSides() const {
        if (width_ < 0 || height_ < 0) throw std::invalid_argument("Image8: a side is negative");
    }
    std::size_t offsetOf(std::int32_t x, std::int32_t y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace plab::pipeline
