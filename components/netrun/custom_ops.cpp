/*
 * Frames a tilted region of the face mesh on the feature map, reads a fixed-size patch through
 * that frame, and carries points from the patch back to the map. RegionTransform::fromOptions
 * comes first: it checks the indices and sizes on which landmarksToTransformMatrix relies without
 * checking again. The matrix leads from patch to map, and transformTensorBilinear and
 * transformLandmarks apply the same two rows of it, so a point found in the patch lands where its
 * pixels were sampled. The functions share no state, and the caller supplies the output buffers.
 */
#include "components/netrun/custom_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "components/netrun/model_error.h"

namespace lumetra::netrun {

namespace {

// Row-major 4x4 products in double: the matrix feeds sub-pixel sampling.
using Matrix4d = std::array<double, 16>;

Matrix4d identity() {
    Matrix4d m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// With column vectors the right-hand factor acts first, so b is applied before a. The sums
// accumulate in c, which therefore has to start at zero.
Matrix4d multiply(const Matrix4d& a, const Matrix4d& b) {
    Matrix4d c{};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            for (int col = 0; col < 4; ++col) c[r * 4 + col] += a[r * 4 + k] * b[k * 4 + col];
        }
    }
    return c;
}

// The offsets sit in the last column of the first two rows, where the homogeneous 1 of a point
// picks them up.
Matrix4d shift(double x, double y) {
    Matrix4d m = identity();
    m[3] = x;
    m[7] = y;
    return m;
}

// Rotation by the angle a (counter-clockwise in x-right, y-up terms) in the x-y plane.
Matrix4d rotation(double c, double s) {
    // Taking cosine and sine instead of the angle lets a caller get the inverse turn by negating
    // s.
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

// Every index in the region must have its three floats in the mesh. An empty subset would leave
// the box at infinity and turn the matrix into NaN; fromOptions refuses one.
Matrix4 landmarksToTransformMatrix(std::span<const float> mesh, const RegionTransform& region) {
    const auto x = [&](int i) { return double{mesh[static_cast<std::size_t>(i) * 3]}; };
    const auto y = [&](int i) { return double{mesh[static_cast<std::size_t>(i) * 3 + 1]}; };
    const int left = region.leftRotationIndex, right = region.rightRotationIndex;
    // The turn still needed is the target less the line's present slope. With points (0, 0) and
    // (1, 1) and target 0 the angle is -45 degrees, and the second point turns to about (1.41, 0),
    // level with the first.
    const double angle = double{region.targetRotation} - std::atan2(y(right) - y(left), x(right) - x(left));
    const double c = std::cos(angle);
    const double s = std::sin(angle);

    // Bounding box of the subset turned by the angle.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    // Measuring the box after the turn makes it fit the tilted region; a box taken along the map's
    // own axes would be larger for a tilted face.
    for (const int index : region.subset) {
        const double turnedX = c * x(index) - s * y(index);
        const double turnedY = s * x(index) + c * y(index);
        minX = std::min(minX, turnedX);
        maxX = std::max(maxX, turnedX);
        minY = std::min(minY, turnedY);
        maxY = std::max(maxY, turnedY);
    }
    const double midX = (minX + maxX) / 2;
    const double midY = (minY + maxY) / 2;
    // The box centre turned back into feature-map coordinates.
    const double centreX = c * midX + s * midY;
    const double centreY = -s * midX + c * midY;

    const double w = region.patchWidth;
    const double h = region.patchHeight;
    // The product acts on a patch point from the last factor to the first: patch centre to the
    // origin, scale to the enlarged box, turn back by the angle, move to the box centre. With a
    // patch 16 wide, a box 8 wide and scaleX 1.5 the factor is 0.75, so the patch edge at 16 lies
    // (16 - 8) * 0.75 = 6 from the centre, half of the enlarged width 12.
    Matrix4d m = shift(centreX, centreY);
    m = multiply(m, rotation(c, -s));
    m = multiply(m, scale(region.scaleX * (maxX - minX) / w, region.scaleY * (maxY - minY) / h));
    m = multiply(m, shift(-w / 2, -h / 2));
    Matrix4 out{};
    // Rounding to float happens once, after all products.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(m[i]);
    return out;
}

RegionTransform RegionTransform::fromOptions(const FlexMap& options, int meshPoints) {
    // A missing or non-numeric option takes the fallback if there is one and otherwise throws. A
    // number out of range throws even where a fallback exists.
    const auto number = [&](const char* key, double low, double high, std::optional<double> fallback) {
        const auto it = options.find(key);
        if (it == options.end() || it->second.kind != FlexValue::Kind::number) {
            if (fallback) return *fallback;
            throw ModelError(std::string("Landmarks2TransformMatrix has no '") + key + "'");
        }
        const double v = it->second.number;
        // Written as a negated test so that NaN, which fails both comparisons, is refused too.
        if (!(v >= low && v <= high)) throw ModelError(std::string("Landmarks2TransformMatrix's '") + key + "' is out of range");
        return v;
    };
    RegionTransform t;
    // The check precedes the cast, which drops a fraction: 3.7 becomes point 3, still inside the
    // mesh. With meshPoints 0 no index passes.
    t.leftRotationIndex = static_cast<int>(number("left_rotation_idx", 0, meshPoints - 1, std::nullopt));
    t.rightRotationIndex = static_cast<int>(number("right_rotation_idx", 0, meshPoints - 1, std::nullopt));
    t.patchWidth = static_cast<int>(number("output_width", 1, 256, std::nullopt));
    t.patchHeight = static_cast<int>(number("output_height", 1, 256, std::nullopt));
    t.scaleX = static_cast<float>(number("scale_x", 1e-3, 1e3, std::nullopt));
    t.scaleY = static_cast<float>(number("scale_y", 1e-3, 1e3, std::nullopt));
    t.targetRotation = static_cast<float>(number("target_rotation_radians", -10, 10, 0.0));
    const auto subset = options.find("subset_idxs");
    // A lone number is not accepted as a subset of one; the option must be a non-empty list.
    if (subset == options.end() || subset->second.kind != FlexValue::Kind::numbers || subset->second.numbers.empty()) {
        throw ModelError("Landmarks2TransformMatrix has no subset");
    }
    for (const double i : subset->second.numbers) {
        if (!(i >= 0 && i < meshPoints)) throw ModelError("Landmarks2TransformMatrix's subset names point " + std::to_string(i));
        t.subset.push_back(static_cast<int>(i));
    }
    return t;
}

void transformTensorBilinear(const float* features, int height, int width, int channels, const Matrix4& t,
                             int patchWidth, int patchHeight, float* patch) {
    const auto at = [&](int y, int x) { return features + (static_cast<std::ptrdiff_t>(y) * width + x) * channels; };
    for (int v = 0; v < patchHeight; ++v) {
        for (int u = 0; u < patchWidth; ++u) {
            float* out = patch + (static_cast<std::ptrdiff_t>(v) * patchWidth + u) * channels;
            // Pixel centres lie at half coordinates. With a pure scale of 2, patch pixel 0 reads
            // at 2 * 0.5 - 0.5 = 0.5, midway between map pixels 0 and 1.
            const float pu = static_cast<float>(u) + 0.5f;
            const float pv = static_cast<float>(v) + 0.5f;
            const float x = t[0] * pu + t[1] * pv + t[3] - 0.5f;
            const float y = t[4] * pu + t[5] * pv + t[7] - 0.5f;
            // Also refuses NaN: a degenerate mesh must not read outside the map.
            if (!(x >= 0 && y >= 0 && x <= static_cast<float>(width - 1) && y <= static_cast<float>(height - 1))) {
                std::fill(out, out + channels, 0.0f);
                continue;
            }
            // After the range test x0 and y0 are valid indices, so only the neighbours at x0 + 1
            // and y0 + 1 can fall outside.
            const int x0 = static_cast<int>(std::floor(x));
            const int y0 = static_cast<int>(std::floor(y));
            const float fx = x - static_cast<float>(x0);
            const float fy = y - static_cast<float>(y0);
            const bool right = x0 + 1 < width;
            const bool below = y0 + 1 < height;
            // Neighbours past the last row or column read 0.
            const float w00 = (1 - fx) * (1 - fy);
            const float w01 = right ? fx * (1 - fy) : 0.0f;
            const float w10 = below ? (1 - fx) * fy : 0.0f;
            const float w11 = right && below ? fx * fy : 0.0f;
            const float* p00 = at(y0, x0);
            // A neighbour outside the map has weight 0, but the loop still reads through its
            // pointer, so the pointer falls back to p00.
            const float* p01 = right ? p00 + channels : p00;
            const float* p10 = below ? at(y0 + 1, x0) : p00;
            const float* p11 = right && below ? p10 + channels : p00;
            for (int c = 0; c < channels; ++c) out[c] = w00 * p00[c] + w01 * p01[c] + w10 * p10[c] + w11 * p11[c];
        }
    }
}

// Both coordinates are read before either is written, so out may be the same array as points. No
// half-pixel correction is applied: the centre (8, 8) of a 16 x 16 patch goes exactly to the box
// centre.
void transformLandmarks(const float* points, int count, const Matrix4& t, float* out) {
    for (int i = 0; i < count; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        out[2 * i] = t[0] * x + t[1] * y + t[3];
        out[2 * i + 1] = t[4] * x + t[5] * y + t[7];
    }
}

}  // namespace lumetra::netrun
