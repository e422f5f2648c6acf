#pragma once
// Small value types shared by the detector, the landmark runner and the landmarker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumetra::facemesh {

// A bad bundle, a network that does not load or run, an unusable image: the message says which.
class FaceMeshError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read-only 8-bit RGB pixels, three bytes a pixel, rows `stride` bytes apart.
struct RgbImageView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

struct Point2 {
    float x = 0, y = 0;
};

struct Point3 {
    float x = 0, y = 0, z = 0;
};

// Row-major 4x4 matrix acting on column vectors (x, y, z, 1).
using Matrix4 = std::array<float, 16>;

}  // namespace lumetra::facemesh
