#include "components/facemesh/attention_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetra::facemesh {

namespace {

// Row-major 4x4 products in double: the matrix feeds sub-pixel sampling.
using Matrix4d = std::array<double, 16>;

Matrix4d identity() {
    Matrix4d m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

Matrix4d multiply(const Matrix4d& a, const Matrix4d& b) {
    Matrix4d c{};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            for (int col = 0; col < 4; ++col) c[r * 4 + col] += a[r * 4 + k] * b[k * 4 + col];
        }
    }
    return c;
}

Matrix4d shift(double x, double y) {
    Matrix4d m = identity();
    m[3] = x;
    m[7] = y;
    return m;
}

// Rotation by the angle a (counter-clockwise in x-right, y-up terms) in the x-y plane.
Matrix4d rotation(double c, double s) {
    Matrix4d m = identity();
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
    return m;
}

Matrix4d scale(double x, double y) {
    Matrix4d m = identity();
    m[0] = x;
    m[5] = y;
    return m;
}

}  // namespace

Matrix4 landmarksToTransformMatrix(std::span<const Point3> mesh, const RegionTransform& region) {
    const Point3& left = mesh[static_cast<std::size_t>(region.leftRotationIndex)];
    const Point3& right = mesh[static_cast<std::size_t>(region.rightRotationIndex)];
    const double angle = double{region.targetRotation} - std::atan2(double{right.y} - left.y, double{right.x} - left.x);
    const double c = std::cos(angle);
    const double s = std::sin(angle);

    // Bounding box of the subset turned by the angle.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const int index : region.subset) {
        const Point3& p = mesh[static_cast<std::size_t>(index)];
        const double x = c * p.x - s * p.y;
        const double y = s * p.x + c * p.y;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const double midX = (minX + maxX) / 2;
    const double midY = (minY + maxY) / 2;
    // The box centre turned back into feature-map coordinates.
    const double centreX = c * midX + s * midY;
    const double centreY = -s * midX + c * midY;

    const double w = region.patchWidth;
    const double h = region.patchHeight;
    Matrix4d m = shift(centreX, centreY);
    m = multiply(m, rotation(c, -s));
    m = multiply(m, scale(region.scaleX * (maxX - minX) / w, region.scaleY * (maxY - minY) / h));
    m = multiply(m, shift(-w / 2, -h / 2));
    Matrix4 out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(m[i]);
    return out;
}

void transformTensorBilinear(std::span<const float> features, int channels, int height, int width,
                             const Matrix4& t, int patchWidth, int patchHeight, std::span<float> patch) {
    const std::size_t plane = static_cast<std::size_t>(height) * static_cast<std::size_t>(width);
    const std::size_t patchPlane = static_cast<std::size_t>(patchHeight) * static_cast<std::size_t>(patchWidth);
    std::fill(patch.begin(), patch.end(), 0.0f);
    for (int v = 0; v < patchHeight; ++v) {
        for (int u = 0; u < patchWidth; ++u) {
            const float pu = static_cast<float>(u) + 0.5f;
            const float pv = static_cast<float>(v) + 0.5f;
            const float x = t[0] * pu + t[1] * pv + t[3] - 0.5f;
            const float y = t[4] * pu + t[5] * pv + t[7] - 0.5f;
            // Also refuses NaN: a degenerate mesh must not read outside the map.
            if (!(x >= 0 && y >= 0 && x <= static_cast<float>(width - 1) && y <= static_cast<float>(height - 1))) {
                continue;
            }
            const int x0 = static_cast<int>(std::floor(x));
            const int y0 = static_cast<int>(std::floor(y));
            const float fx = x - static_cast<float>(x0);
            const float fy = y - static_cast<float>(y0);
            const int x1 = x0 + 1;
            const int y1 = y0 + 1;
            // Neighbours past the last row or column read 0.
            const float w00 = (1 - fx) * (1 - fy);
            const float w01 = x1 < width ? fx * (1 - fy) : 0.0f;
            const float w10 = y1 < height ? (1 - fx) * fy : 0.0f;
            const float w11 = x1 < width && y1 < height ? fx * fy : 0.0f;
            const std::size_t i00 = static_cast<std::size_t>(y0) * width + x0;
            const std::size_t i01 = x1 < width ? i00 + 1 : i00;
            const std::size_t i10 = y1 < height ? i00 + width : i00;
            const std::size_t i11 = x1 < width && y1 < height ? i00 + width + 1 : i00;
            const std::size_t out = static_cast<std::size_t>(v) * patchWidth + u;
            for (int ch = 0; ch < channels; ++ch) {
                const float* map = features.data() + ch * plane;
                patch[ch * patchPlane + out] = w00 * map[i00] + w01 * map[i01] + w10 * map[i10] + w11 * map[i11];
            }
        }
    }
}

Point2 transformLandmark(Point2 p, const Matrix4& t) {
    return {t[0] * p.x + t[1] * p.y + t[3], t[4] * p.x + t[5] * p.y + t[7]};
}

}  // namespace lumetra::facemesh
