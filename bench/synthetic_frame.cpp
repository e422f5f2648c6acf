#include "bench/synthetic_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/color_math.h"

namespace lumetra::bench {

namespace {

struct Rgb {
    float r, g, b;  // 0..255
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// hue, saturation and value in 0..1.
Rgb fromHsv(float hue, float saturation, float value) {
    const float h = (hue - std::floor(hue)) * 6.0f;
    const float f = h - std::floor(h);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    Rgb c{};
    switch (static_cast<int>(h) % 6) {
        case 0: c = {value, t, p}; break;
        case 1: c = {q, value, p}; break;
        case 2: c = {p, value, t}; break;
        case 3: c = {p, q, value}; break;
        case 4: c = {t, p, value}; break;
        default: c = {value, p, q}; break;
    }
    return {255.0f * c.r, 255.0f * c.g, 255.0f * c.b};
}

// 1 inside a radius, 0 beyond radius + edge, smooth in between.
float softDisc(float distance, float radius, float edge) {
    return 1.0f - plsh::smoothstep((distance - radius) / edge);
}

Rgb frameColour(float u, float v, float aspect) {
    // Background: hue sweep across the frame, bright at the top, dark at the bottom.
    Rgb c = fromHsv(u, 0.5f, 0.92f - 0.8f * v);

    // A clipped window in the top-left corner with a soft frame.
    const float window = (1.0f - plsh::smoothstep((u - 0.2f) / 0.03f)) * (1.0f - plsh::smoothstep((v - 0.3f) / 0.03f));
    c = mix(c, {255, 255, 250}, window);

    // A warm lamp: a clipped core with a glow around it.
    const float lampDistance = std::hypot((u - 0.85f) * aspect, v - 0.15f);
    c = mix(c, {255, 214, 160}, 0.6f * softDisc(lampDistance, 0.05f, 0.12f));
    c = mix(c, {255, 246, 225}, softDisc(lampDistance, 0.04f, 0.01f));

    // A face: skin lit from the left, darker to the right and at the chin, with a
    // highlight on the forehead.
    const float faceDistance = std::hypot((u - 0.5f) / 0.16f, (v - 0.5f) / 0.3f);
    const float shade = plsh::clamp01((u - 0.34f) / 0.32f * 0.7f + (v - 0.2f) / 0.6f * 0.3f);
    Rgb skin = mix({236, 190, 162}, {150, 100, 76}, shade);
    skin = mix(skin, {250, 228, 210}, softDisc(std::hypot((u - 0.46f) * aspect, v - 0.3f), 0.02f, 0.05f));
    c = mix(c, skin, softDisc(faceDistance, 0.95f, 0.05f));

    // Saturated patches along the bottom: red, green, blue, cyan, magenta, yellow.
    if (v > 0.86f && v < 0.96f && u > 0.1f && u < 0.9f) {
        static constexpr Rgb kPatches[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                            {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
        const auto patch = std::min(static_cast<std::size_t>((u - 0.1f) / 0.8f * 6.0f), std::size_t{5});
        c = kPatches[patch];
    }
    return c;
}

std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

plab::pipeline::Image8 syntheticFrame(std::int32_t width, std::int32_t height) {
    plab::pipeline::Image8 image(width, height);
    std::uint8_t* pixels = image.data();
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    std::size_t at = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (std::int32_t x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const Rgb c = frameColour(u, v, aspect);
            // Sensor-like noise of a few code values, fixed for every pixel.
            const std::uint32_t seed = plsh::pcgHash(static_cast<std::uint32_t>(y) * 65599u + static_cast<std::uint32_t>(x));
            const float noise = (plsh::hashUniform(seed) - 0.5f) * 6.0f;
            pixels[at++] = toByte(c.r + noise);
            pixels[at++] = toByte(c.g + noise);
            pixels[at++] = toByte(c.b + noise);
        }
    }
    return image;
}

}  // namespace lumetra::bench
