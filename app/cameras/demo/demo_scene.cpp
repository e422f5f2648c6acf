#include "app/cameras/demo/demo_scene.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <stdexcept>

#include "app/cameras/demo/demo_portrait.h"

namespace lumetra {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The classic 24-patch colour checker in sRGB, row by row; the last row is white to black.
constexpr std::array<Rgb, 24> kChart = {{
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},  {133, 128, 177}, {103, 189, 170},
    {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},  {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31}, {187, 86, 149},  {8, 133, 161},
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},   {52, 52, 52},
}};

float smooth(float edge0, float edge1, float v) {
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

void put(std::uint8_t* p, float r, float g, float b) {
    p[0] = toByte(b);
    p[1] = toByte(g);
    p[2] = toByte(r);
    p[3] = 0;
}

// The chart's patch and gap sizes as fractions of the frame height, and its left edge: the
// portrait takes the room to its left, so the layout holds at 4:3 and at 16:9.
constexpr float kPatch = 0.075f;
constexpr float kGap = 0.01f;

float chartLeftEdge(std::int32_t width, std::int32_t height) {
    const float unit = static_cast<float>(height);
    return static_cast<float>(width) - (6 * kPatch + 7 * kGap) * unit - 0.03f * unit;
}

}  // namespace

DemoScene::DemoScene() {
    const std::span<const std::uint8_t> jpeg = demoPortraitJpeg();
    tjhandle decoder = tjInitDecompress();
    if (decoder == nullptr) throw std::runtime_error("the JPEG decoder could not start");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* data = const_cast<unsigned char*>(jpeg.data());
    const auto size = static_cast<unsigned long>(jpeg.size());
    bool ok = tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colorspace) == 0 &&
              width == height && width > 0;
    if (ok) {
        portraitSide_ = width;
        portrait_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        ok = tjDecompress2(decoder, data, size, portrait_.data(), width, width * 3, height, TJPF_RGB, 0) == 0;
    }
    tjDestroy(decoder);
    if (!ok) throw std::runtime_error("the demo portrait could not be decoded");
}

void DemoScene::drawBackdrop(std::int32_t width, std::int32_t height) {
    backdropWidth_ = width;
    backdropHeight_ = height;
    backdrop_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const float unit = static_cast<float>(height);  // the layout scales with the height

    // The colour chart on the right: 6 x 4 patches with a dark frame.
    const float patch = kPatch * unit;
    const float gap = kGap * unit;
    const float chartWidth = 6 * patch + 7 * gap;
    const float chartHeight = 4 * patch + 5 * gap;
    const float chartLeft = chartLeftEdge(width, height);
    const float chartTop = 0.14f * unit;
    // A grey ramp from black to white along the bottom.
    const float rampTop = 0.86f * unit;
    const float rampBottom = 0.94f * unit;
    const float rampLeft = 0.04f * unit;
    const float rampRight = static_cast<float>(width) - 0.04f * unit;
    // A lamp: a clipped white disc with a glow, for highlight work and bloom.
    const float lampX = static_cast<float>(width) - 0.16f * unit;
    const float lampY = 0.66f * unit;
    const float lampRadius = 0.05f * unit;

    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f;
            const float fy = static_cast<float>(y) + 0.5f;
            // Backdrop: cool slate at the top left, warm grey at the bottom right.
            const float u = fx / static_cast<float>(width);
            const float v = fy / unit;
            float r = 46 + 60 * u + 30 * v;
            float g = 52 + 48 * u + 22 * v;
            float b = 70 + 28 * u + 4 * v;

            if (fx >= chartLeft && fx < chartLeft + chartWidth && fy >= chartTop && fy < chartTop + chartHeight) {
                r = g = b = 24;
                const float cx = (fx - chartLeft - gap) / (patch + gap);
                const float cy = (fy - chartTop - gap) / (patch + gap);
                const int column = static_cast<int>(cx);
                const int row = static_cast<int>(cy);
                if (cx >= 0 && cy >= 0 && column < 6 && row < 4 && cx - static_cast<float>(column) < patch / (patch + gap) &&
                    cy - static_cast<float>(row) < patch / (patch + gap)) {
                    const Rgb c = kChart[static_cast<std::size_t>(row * 6 + column)];
                    r = c.r;
                    g = c.g;
                    b = c.b;
                }
            }
            if (fy >= rampTop && fy < rampBottom && fx >= rampLeft && fx < rampRight) {
                r = g = b = 255.0f * (fx - rampLeft) / (rampRight - rampLeft);
            }
            const float d = std::hypot(fx - lampX, fy - lampY);
            const float glow = std::exp(-std::pow(std::max(d - lampRadius, 0.0f) / (1.4f * lampRadius), 2.0f));
            r += (280 - r) * glow;
            g += (270 - g) * glow;
            b += (245 - b) * glow;
            put(&backdrop_[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))],
                r, g, b);
        }
    }
}

void DemoScene::draw(std::uint64_t index, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& bgrx) {
    if (width != backdropWidth_ || height != backdropHeight_) drawBackdrop(width, height);
    bgrx.assign(backdrop_.begin(), backdrop_.end());

    // The portrait: a square photo in the room left of the chart, drifting on a slow figure of
    // eight and turning a few degrees, with soft rounded edges.
    const float unit = static_cast<float>(height);
    const float t = static_cast<float>(index % 1'000'000) / 30.0f;
    const float chartLeft = chartLeftEdge(width, height);
    const float side = std::min(0.72f * unit, chartLeft - 0.16f * unit);
    const float centreX = chartLeft / 2 + 0.03f * unit * std::sin(0.55f * t);
    const float centreY = 0.47f * unit + 0.02f * unit * std::sin(1.1f * t + 0.7f);
    const float angle = 0.05f * std::sin(0.37f * t);  // radians, about +-3 degrees
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    const float scale = static_cast<float>(portraitSide_) / side;
    const float half = side / 2;
    const float corner = 0.06f * side;
    const float feather = 0.012f * side + 1.0f;

    const float reach = half * 1.42f;  // the turned square's extent
    const std::int32_t x0 = std::max(0, static_cast<std::int32_t>(centreX - reach));
    const std::int32_t x1 = std::min(width, static_cast<std::int32_t>(centreX + reach) + 1);
    const std::int32_t y0 = std::max(0, static_cast<std::int32_t>(centreY - reach));
    const std::int32_t y1 = std::min(height, static_cast<std::int32_t>(centreY + reach) + 1);
    const std::int32_t last = portraitSide_ - 1;
    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = x0; x < x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centreX;
            const float dy = static_cast<float>(y) + 0.5f - centreY;
            // Into the photo's own frame (turned back by the angle).
            const float px = cosA * dx + sinA * dy;
            const float py = -sinA * dx + cosA * dy;
            // Distance outside the rounded square, negative inside; worked out exactly only near
            // the edge, where the soft border is.
            const float ax = std::abs(px), ay = std::abs(py);
            if (ax >= half + feather || ay >= half + feather) continue;
            float alpha = 1.0f;
            if (std::max(ax, ay) > half - corner - feather) {
                const float qx = ax - (half - corner);
                const float qy = ay - (half - corner);
                const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                                      std::min(std::max(qx, qy), 0.0f) - corner;
                alpha = 1.0f - smooth(-feather, 0.0f, outside);
                if (alpha <= 0.0f) continue;
            }
            // Bilinear sample of the portrait.
            const float sx = std::clamp((px + half) * scale - 0.5f, 0.0f, static_cast<float>(last));
            const float sy = std::clamp((py + half) * scale - 0.5f, 0.0f, static_cast<float>(last));
            const auto ix = static_cast<std::int32_t>(sx);
            const auto iy = static_cast<std::int32_t>(sy);
            const float fx = sx - static_cast<float>(ix);
            const float fy = sy - static_cast<float>(iy);
            const std::int32_t jx = std::min(ix + 1, last);
            const std::int32_t jy = std::min(iy + 1, last);
            const auto at = [&](std::int32_t sxI, std::int32_t syI) {
                return &portrait_[3 * (static_cast<std::size_t>(syI) * static_cast<std::size_t>(portraitSide_) +
                                       static_cast<std::size_t>(sxI))];
            };
            const std::uint8_t* a = at(ix, iy);
            const std::uint8_t* b = at(jx, iy);
            const std::uint8_t* c = at(ix, jy);
            const std::uint8_t* d = at(jx, jy);
            std::uint8_t* out = &bgrx[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x))];
            for (int k = 0; k < 3; ++k) {
                const float top = static_cast<float>(a[k]) + (static_cast<float>(b[k]) - static_cast<float>(a[k])) * fx;
                const float bottom =
                    static_cast<float>(c[k]) + (static_cast<float>(d[k]) - static_cast<float>(c[k])) * fx;
                const float value = top + (bottom - top) * fy;
                std::uint8_t& target = out[2 - k];  // BGRX: red is byte 2
                target = toByte(static_cast<float>(target) + (value - static_cast<float>(target)) * alpha);
            }
        }
    }
}

}  // namespace lumetra
