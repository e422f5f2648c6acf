#include "components/facemesh/picture_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::facemesh {

namespace {

// For every output index along one axis, the run of input indices it reads and their weights.
struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset;  // into weights
    std::vector<float> weights;
};

// Shrinking: each output pixel is the mean of the input span it covers, partly covered input
// pixels counting by their covered part. Enlarging: bilinear between the two nearest input
// pixel centres, clamped at the edges.
AxisWeights axisWeights(int from, int to) {
    AxisWeights axis;
    axis.first.resize(static_cast<std::size_t>(to));
    axis.count.resize(static_cast<std::size_t>(to));
    axis.offset.resize(static_cast<std::size_t>(to));
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const auto at = static_cast<std::size_t>(i);
        axis.offset[at] = axis.weights.size();
        if (from >= to) {
            const double begin = i * ratio;
            const double end = (i + 1) * ratio;
            const int j0 = static_cast<int>(std::floor(begin));
            const int j1 = std::min(from, static_cast<int>(std::ceil(end)));
            axis.first[at] = j0;
            axis.count[at] = j1 - j0;
            for (int j = j0; j < j1; ++j) {
                const double covered = std::min(end, j + 1.0) - std::max(begin, static_cast<double>(j));
                axis.weights.push_back(static_cast<float>(covered / ratio));
            }
        } else {
            const double at_ = std::clamp((i + 0.5) * ratio - 0.5, 0.0, from - 1.0);
            const int j0 = std::min(static_cast<int>(at_), from - 1);
            const double f = at_ - j0;
            axis.first[at] = j0;
            if (j0 + 1 < from) {
                axis.count[at] = 2;
                axis.weights.push_back(static_cast<float>(1 - f));
                axis.weights.push_back(static_cast<float>(f));
            } else {
                axis.count[at] = 1;
                axis.weights.push_back(1.0f);
            }
        }
    }
    return axis;
}

// Bilinear weights of the crop, in whole steps of 1/kWeightOne of a pixel.
constexpr int kWeightOne = 1024;
constexpr float kWeightScale = 1.0f / (kWeightOne * kWeightOne);

// std::floor is a library call on processors without SSE 4.1; this is one per pixel.
int floorToInt(double v) {
    const int truncated = static_cast<int>(v);
    return v < truncated ? truncated - 1 : truncated;
}

void checkPicture(const RgbImageView& image, const char* what) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        image.stride < static_cast<std::size_t>(image.width) * 3) {
        throw FaceMeshError(std::string(what) + " got an empty picture");
    }
}

}  // namespace

Letterbox letterboxPlacement(int width, int height, int side) {
    const float fit = static_cast<float>(side) / static_cast<float>(std::max(width, height));
    Letterbox box;
    box.width = std::clamp(static_cast<int>(std::lround(static_cast<float>(width) * fit)), 1, side);
    box.height = std::clamp(static_cast<int>(std::lround(static_cast<float>(height) * fit)), 1, side);
    box.left = (side - box.width) / 2;
    box.top = (side - box.height) / 2;
    return box;
}

Letterbox letterbox(const RgbImageView& image, int side, InputRange range, std::span<float> square) {
    checkPicture(image, "the face detector");
    if (side <= 0 || square.size() != static_cast<std::size_t>(side) * side * 3) {
        throw FaceMeshError("the detector input buffer has the wrong size");
    }
    const Letterbox box = letterboxPlacement(image.width, image.height, side);
    std::fill(square.begin(), square.end(), range.offset);
    const AxisWeights rows = axisWeights(image.height, box.height);
    const AxisWeights columns = axisWeights(image.width, box.width);
    const std::size_t rowValues = static_cast<std::size_t>(image.width) * 3;
    // Rows are blended first, along whole input rows (contiguous, so the compiler vectorises
    // it), then the blended row is narrowed.
    std::vector<float> blended(rowValues);
    for (int y = 0; y < box.height; ++y) {
        const auto yi = static_cast<std::size_t>(y);
        std::fill(blended.begin(), blended.end(), 0.0f);
        for (int k = 0; k < rows.count[yi]; ++k) {
            const float w = rows.weights[rows.offset[yi] + static_cast<std::size_t>(k)];
            const std::uint8_t* src = image.pixels + static_cast<std::size_t>(rows.first[yi] + k) * image.stride;
            for (std::size_t v = 0; v < rowValues; ++v) blended[v] += w * static_cast<float>(src[v]);
        }
        float* out = square.data() + (static_cast<std::size_t>(box.top + y) * side + box.left) * 3;
        for (int x = 0; x < box.width; ++x) {
            const auto xi = static_cast<std::size_t>(x);
            float r = 0, g = 0, b = 0;
            const float* src = blended.data() + static_cast<std::size_t>(columns.first[xi]) * 3;
            const float* w = columns.weights.data() + columns.offset[xi];
            for (int k = 0; k < columns.count[xi]; ++k) {
                r += w[k] * src[3 * k];
                g += w[k] * src[3 * k + 1];
                b += w[k] * src[3 * k + 2];
            }
            out[3 * x] = r * range.scale + range.offset;
            out[3 * x + 1] = g * range.scale + range.offset;
            out[3 * x + 2] = b * range.scale + range.offset;
        }
    }
    return box;
}

void cropRegion(const RgbImageView& image, const FaceRegion& region, int side, InputRange range,
                std::span<float> crop) {
    checkPicture(image, "cutting out the face");
    if (side <= 0 || crop.size() != static_cast<std::size_t>(side) * side * 3) {
        throw FaceMeshError("the crop buffer has the wrong size");
    }
    const double c = std::cos(static_cast<double>(region.rotation));
    const double s = std::sin(static_cast<double>(region.rotation));
    const double step = static_cast<double>(region.side) / side;
    const double half = 0.5 * step - 0.5 * region.side;
    // Picture pixel index of crop pixel (u, v): origin + u * dx + v * dy.
    const double originX = region.centreX + c * half - s * half - 0.5;
    const double originY = region.centreY + s * half + c * half - 0.5;
    const double dxX = c * step, dxY = s * step;
    const double dyX = -s * step, dyY = c * step;
    const bool usable = std::isfinite(originX) && std::isfinite(originY) && std::isfinite(dxX) && std::isfinite(dxY);
    const auto pixel = [&](int x, int y) -> const std::uint8_t* {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return nullptr;
        return image.pixels + static_cast<std::size_t>(y) * image.stride + static_cast<std::size_t>(x) * 3;
    };
    // Far outside the picture every sample is black; the limit also keeps the casts in range.
    const double limit = 4.0 * (image.width + image.height) + 4.0 * std::fabs(static_cast<double>(region.side));
    const float black = range.offset;
    for (int v = 0; v < side; ++v) {
        float* out = crop.data() + static_cast<std::size_t>(v) * side * 3;
        for (int u = 0; u < side; ++u, out += 3) {
            const double x = originX + u * dxX + v * dyX;
            const double y = originY + u * dxY + v * dyY;
            if (!usable || !(std::fabs(x) < limit && std::fabs(y) < limit)) {
                out[0] = out[1] = out[2] = black;
                continue;
            }
            const int x0 = floorToInt(x);
            const int y0 = floorToInt(y);
            // Weights in 1/1024 steps, whole numbers: four taps of three channels add up in
            // integers, and only the three sums become floats.
            const int fx = static_cast<int>((x - x0) * kWeightOne + 0.5);
            const int fy = static_cast<int>((y - y0) * kWeightOne + 0.5);
            const int w00 = (kWeightOne - fx) * (kWeightOne - fy), w10 = fx * (kWeightOne - fy);
            const int w01 = (kWeightOne - fx) * fy, w11 = fx * fy;
            int sum[3];
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < image.width && y0 + 1 < image.height) {
                // Inside: all four neighbours are there (most of a crop).
                const std::uint8_t* p = image.pixels + static_cast<std::size_t>(y0) * image.stride + static_cast<std::size_t>(x0) * 3;
                const std::uint8_t* q = p + image.stride;
                for (int ch = 0; ch < 3; ++ch) sum[ch] = w00 * p[ch] + w10 * p[ch + 3] + w01 * q[ch] + w11 * q[ch + 3];
            } else {
                const std::uint8_t* taps[4] = {pixel(x0, y0), pixel(x0 + 1, y0), pixel(x0, y0 + 1), pixel(x0 + 1, y0 + 1)};
                const int weights[4] = {w00, w10, w01, w11};
                sum[0] = sum[1] = sum[2] = 0;
                for (int t = 0; t < 4; ++t) {
                    if (taps[t] == nullptr) continue;
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += weights[t] * taps[t][ch];
                }
            }
            const float value[3] = {static_cast<float>(sum[0]) * kWeightScale, static_cast<float>(sum[1]) * kWeightScale,
                                    static_cast<float>(sum[2]) * kWeightScale};
            for (int ch = 0; ch < 3; ++ch) out[ch] = value[ch] * range.scale + range.offset;
        }
    }
}

Point2 cropToPicture(Point2 p, const FaceRegion& region, int side) {
    const float c = std::cos(region.rotation);
    const float s = std::sin(region.rotation);
    const float u = (p.x / static_cast<float>(side) - 0.5f) * region.side;
    const float v = (p.y / static_cast<float>(side) - 0.5f) * region.side;
    return {region.centreX + c * u - s * v, region.centreY + s * u + c * v};
}

}  // namespace lumetra::facemesh
