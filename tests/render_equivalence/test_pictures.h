#pragma once
// Pictures and masks for comparing the two render paths: the astronaut photograph (real
// skin, a saturated orange suit, deep shadows and speculars) and synthetic pictures that
// sit where approximations are most likely to show: full saturation, the last few codes
// near black and near white, colours that a strong grade pushes out of gamut, and noise.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/image8.h"

namespace lumetra::testing {

struct TestPicture {
    std::string name;
    plab::pipeline::Image8 image;
};

// The 512 x 512 astronaut photograph from the test data, decoded once.
const plab::pipeline::Image8& astronaut();

plab::pipeline::Image8 crop(const plab::pipeline::Image8& image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height);

// Nearest-neighbour resampling to any size, up or down.
plab::pipeline::Image8 resampled(const plab::pipeline::Image8& image, std::int32_t width, std::int32_t height);

// The synthetic pictures, each width x height.
std::vector<TestPicture> syntheticPictures(std::int32_t width, std::int32_t height);

// A soft elliptical face mask (255 inside, fading to 0 over the outer fifth).
std::vector<std::uint8_t> ellipseMask(std::int32_t width, std::int32_t height, float centreX, float centreY,
                                      float radiusX, float radiusY);

}  // namespace lumetra::testing
