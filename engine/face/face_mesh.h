#pragma once
// Reduces a dense face mesh (468 face points and 10 iris points, MediaPipe face-mesh
// numbering) to the landmark groups the tracker smooths and makeup draws from, deciding
// which of the person's eyes is on the image's left so that later steps think in image
// sides only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/shading_types.h"
#include "engine/face/landmarks.h"

namespace plab::face {

inline constexpr std::size_t kMeshPointCount = 478;

// Mesh indices of one side of the person's face.
struct MeshSide {
    std::array<std::int32_t, 9> upperLid;   // outer corner to inner corner
    std::array<std::int32_t, 9> lowerLid;   // outer corner to inner corner
    std::array<std::int32_t, 5> browUpper;  // upper brow edge, outer to inner
    std::array<std::int32_t, 5> browLower;  // lower brow edge, outer to inner
    std::array<std::int32_t, 5> iris;       // centre first, then four edge points
};

// The person's right side.
inline constexpr MeshSide kModelRight{
    {33, 246, 161, 160, 159, 158, 157, 173, 133},
    {33, 7, 163, 144, 145, 153, 154, 155, 133},
    {70, 63, 105, 66, 107},
    {46, 53, 52, 65, 55},
    {468, 469, 470, 471, 472},
};

// The person's left side.
inline constexpr MeshSide kModelLeft{
    {263, 466, 388, 387, 386, 385, 384, 398, 362},
    {263, 249, 390, 373, 374, 380, 381, 382, 362},
    {300, 293, 334, 296, 336},
    {276, 283, 282, 295, 285},
    {473, 474, 475, 476, 477},
};

// Closed contours; the same whichever way the face is turned.
inline constexpr std::array<std::int32_t, 36> kFaceOval{
    10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
    152, 148, 176, 149, 150, 136, 172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109,
};
inline constexpr std::array<std::int32_t, 20> kOuterLips{
    61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185,
};
inline constexpr std::array<std::int32_t, 20> kInnerLips{
    78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191,
};

// The landmark groups of a mesh in frame pixels. A mesh of fewer than kMeshPointCount
// points gives empty groups and scale 0, which the tracker takes as "no face".
Landmarks meshLandmarks(const std::vector<plsh::float2>& mesh);

}  // namespace plab::face
