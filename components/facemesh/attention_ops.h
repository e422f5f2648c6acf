#pragma once
// The three custom operators between the attention network's trunk and heads graphs. OpenCV
// cannot run them, so the landmark runner computes them here, on the trunk's outputs.

#include <span>
#include <vector>

#include "components/facemesh/geometry.h"

namespace lumetra::facemesh {

// Options of one region (lips, an eye), as the network's converter wrote them down.
struct RegionTransform {
    int leftRotationIndex = 0;   // mesh point at one end of the line that sets the rotation
    int rightRotationIndex = 0;  // ... and at the other end
    int patchWidth = 16;
    int patchHeight = 16;
    float scaleX = 1.5f;
    float scaleY = 1.5f;
    float targetRotation = 0;          // radians
    std::vector<int> subset;           // mesh points whose bounding box the patch covers
};

// The matrix from patch coordinates to feature-map coordinates that frames the region's
// points: turned so that the rotation points lie level, scaled so that the patch covers the
// points' bounding box enlarged by scaleX, scaleY. `mesh` is in feature-map units.
Matrix4 landmarksToTransformMatrix(std::span<const Point3> mesh, const RegionTransform& region);

// Samples a patch of an NCHW feature map (1 x channels x height x width) through the matrix:
// patch pixel (u, v) reads the map at T (u + 0.5, v + 0.5) - 0.5, bilinearly; a sample outside
// the map gives 0, and so does a neighbour outside it. Writes 1 x channels x patchHeight x patchWidth.
void transformTensorBilinear(std::span<const float> features, int channels, int height, int width,
                             const Matrix4& transform, int patchWidth, int patchHeight, std::span<float> patch);

// The first two rows of the matrix applied to (x, y, 0, 1).
Point2 transformLandmark(Point2 point, const Matrix4& transform);

}  // namespace lumetra::facemesh
