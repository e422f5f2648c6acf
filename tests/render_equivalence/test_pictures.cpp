#include "tests/render_equivalence/test_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

#include "app/photo/photo_decode.h"

namespace lumetra::testing {

using plab::pipeline::Image8;

namespace {

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

// Fully saturated colour of a hue in degrees at brightness value 0..1 (HSV).
void hueColour(float hue, float value, std::uint8_t* rgb) {
    const float h = std::fmod(hue, 360.0f) / 60.0f;
    const float x = 1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0: r = 1; g = x; break;
        case 1: r = x; g = 1; break;
        case 2: g = 1; b = x; break;
        case 3: g = x; b = 1; break;
        case 4: r = x; b = 1; break;
        default: r = 1; b = x; break;
    }
    rgb[0] = toByte(r * value);
    rgb[1] = toByte(g * value);
    rgb[2] = toByte(b * value);
}

template <typename PixelFunction>
Image8 drawn(std::int32_t width, std::int32_t height, PixelFunction pixel) {
    Image8 image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) pixel(x, y, image.at(x, y));
    }
    return image;
}

}  // namespace

const Image8& astronaut() {
    static const Image8 photo = decodePhoto(LUMETRA_TEST_DATA "/astronaut.png").image;
    return photo;
}

Image8 crop(const Image8& image, std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height) {
    return drawn(width, height, [&](std::int32_t x, std::int32_t y, std::uint8_t* rgb) {
        const std::uint8_t* source = &image.pixels()[(static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(image.width()) +
                                                    static_cast<std::size_t>(x0 + x)) * 3];
        std::copy(source, source + 3, rgb);
    });
}

Image8 resampled(const Image8& image, std::int32_t width, std::int32_t height) {
    return drawn(width, height, [&](std::int32_t x, std::int32_t y, std::uint8_t* rgb) {
        const std::int32_t sx = x * image.width() / width;
        const std::int32_t sy = y * image.height() / height;
        const std::uint8_t* source =
            &image.pixels()[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.width()) + static_cast<std::size_t>(sx)) * 3];
        std::copy(source, source + 3, rgb);
    });
}

std::vector<TestPicture> syntheticPictures(std::int32_t width, std::int32_t height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    std::vector<TestPicture> pictures;

    // Every hue at full saturation, bright at the top and half as bright at the bottom, with
    // the pure primaries and secondaries in the first column.
    pictures.push_back({"saturated", drawn(width, height, [&](std::int32_t x, std::int32_t y, std::uint8_t* rgb) {
                            const float hue = x == 0 ? 60.0f * static_cast<float>(y % 6) : 360.0f * static_cast<float>(x) / w;
                            hueColour(hue, x == 0 ? 1.0f : 1.0f - 0.5f * static_cast<float>(y) / h, rgb);
                        })});
    // The darkest codes in every combination, pure black included.
    pictures.push_back({"near black", drawn(width, height, [&](std::int32_t x, std::int32_t y, std::uint8_t* rgb) {
                            rgb[0] = static_cast<std::uint8_t>(x % 9);
                            rgb[1] = static_cast<std::uint8_t>(y % 7);
                            rgb[2] = static_cast<std::uint8_t>((x + 2 * y) % 11);
                        })});
    // The brightest codes, pure white included, and clipped highlights with a colour cast.
    pictures.push_back({"near white", drawn(width, height, [&](std::int32_t x, std::int32_t y, std::uint8_t* rgb) {
                            rgb[0] = static_cast<std::uint8_t>(255 - x % 9);
                            rgb[1] = static_cast<std::uint8_t>(255 - y % 7);
                            rgb[2] = static_cast<std::uint8_t>(255 - (x + 2 * y) % 23);
                        })});
    // Strong but in-gamut colours in mid tones, which saturation, density and the HSL
    // channels of a strong grade push past the gamut boundary.
    pictures.push_back({"pushed out of gamut", drawn(width, height, [&](std::int32_t x, std::int32_t y, std::uint8_t* rgb) {
                            const float hue = 360.0f * static_cast<float>(x) / w + 7.0f * static_cast<float>(y % 5);
                            const float value = 0.35f + 0.6f * static_cast<float>(y) / h;
                            hueColour(hue, value, rgb);
                            const std::uint8_t grey = static_cast<std::uint8_t>(40 + (y * 3) % 60);
                            for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(std::max<int>(rgb[c], grey));
                        })});
    // Independent random bytes: every colour, and detail at the finest scale.
    std::mt19937 random(20260315);
    pictures.push_back({"noise", drawn(width, height, [&](std::int32_t, std::int32_t, std::uint8_t* rgb) {
                            for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(random() & 0xFF);
                        })});
    return pictures;
}

std::vector<std::uint8_t> ellipseMask(std::int32_t width, std::int32_t height, float centreX, float centreY,
                                      float radiusX, float radiusY) {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - centreX) / radiusX;
            const float dy = (static_cast<float>(y) + 0.5f - centreY) / radiusY;
            const float d = std::sqrt(dx * dx + dy * dy);
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                toByte(std::clamp((1.0f - d) / 0.2f, 0.0f, 1.0f));
        }
    }
    return mask;
}

}  // namespace lumetra::testing
