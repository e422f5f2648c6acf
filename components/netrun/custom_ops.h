#pragma once
// The three custom operators of the attention landmark network, between its trunk and its
// heads: a matrix that frames a region of the face mesh, a patch of the feature map sampled
// through it, and the heads' points taken back through it.

#include <array>
#include <span>
#include <vector>

#include "components/netrun/flexbuffer.h"

namespace lumetra::netrun {

// Row-major 4x4 matrix acting on column vectors (x, y, z, 1).
using Matrix4 = std::array<float, 16>;

// Landmarks2TransformMatrix's options.
struct RegionTransform {
    int leftRotationIndex = 0;   // mesh point at one end of the line that sets the rotation
    int rightRotationIndex = 0;  // ... and at the other end
    int patchWidth = 16;
    int patchHeight = 16;
    float scaleX = 1.5f;
    float scaleY = 1.5f;
    float targetRotation = 0;  // radians
    std::vector<int> subset;   // mesh points whose bounding box the patch covers

    // From the operator's options; `meshPoints` bounds the indices. Throws ModelError.
    static RegionTransform fromOptions(const FlexMap& options, int meshPoints);
};

// The matrix from patch coordinates to feature-map coordinates that frames the region's
// points: turned so that the rotation points lie level, scaled so that the patch covers the
// points' bounding box enlarged by scaleX, scaleY. `mesh` holds x, y, z a point.
Matrix4 landmarksToTransformMatrix(std::span<const float> mesh, const RegionTransform& region);

// Samples a patch of an NHWC feature map (height x width x channels) through the matrix:
// patch pixel (u, v) reads the map at T (u + 0.5, v + 0.5) - 0.5, bilinearly; a sample outside
// the map gives 0, and so does a neighbour outside it. Writes patchHeight x patchWidth x channels.
void transformTensorBilinear(const float* features, int height, int width, int channels, const Matrix4& transform,
                             int patchWidth, int patchHeight, float* patch);

// The first two rows of the matrix applied to (x, y, 0, 1), for `count` points of x, y.
void transformLandmarks(const float* points, int count, const Matrix4& transform, float* out);

}  // namespace lumetra::netrun
