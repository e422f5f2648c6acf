#include "engine/face/face_mesh.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace plab::face {
namespace {

using Indices = std::vector<int>;

constexpr float kMirrorWidth = 1000.0f;

// Mesh point i sits at y = i, so every output point names the mesh point it came from.
// x = i puts the person's right eye (outer corner 33) left of their left eye (263), as a
// camera that does not mirror sees it; mirrored, x = width - i, it is the other way round.
std::vector<plsh::float2> indexedMesh(std::size_t count, bool mirrored) {
    std::vector<plsh::float2> mesh(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float index = static_cast<float>(i);
        mesh[i] = {mirrored ? kMirrorWidth - index : index, index};
    }
    return mesh;
}

Indices meshIndices(const Landmarks& landmarks, std::size_t g) {
    Indices indices;
    for (const plsh::float2 p : landmarks.groups[g]) indices.push_back(static_cast<int>(p.y));
    return indices;
}

// Written out from the face-mesh numbering for a face whose right eye is on the image's
// left; mirrored images swap every left/right pair.
const Indices kExpected[kLandmarkGroupCount] = {
    /* 0 face oval */ {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                       397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                       172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109},
    /* 1 left eye */ {33, 246, 161, 160, 159, 158, 157, 173, 133, 155, 154, 153, 145, 144, 163, 7},
    /* 2 right eye */ {263, 466, 388, 387, 386, 385, 384, 398, 362, 382, 381, 380, 374, 373, 390, 249},
    /* 3 */ {},
    /* 4 */ {},
    /* 5 nose */ {193, 129, 417, 358},
    /* 6 outer lips */ {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185},
    /* 7 inner lips */ {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191},
    /* 8 left iris centre */ {468},
    /* 9 right iris centre */ {473},
    /* 10 left upper lid */ {33, 246, 161, 160, 159, 158, 157, 173, 133},
    /* 11 right upper lid */ {263, 466, 388, 387, 386, 385, 384, 398, 362},
    /* 12 left lower lid */ {33, 7, 163, 144, 145, 153, 154, 155, 133},
    /* 13 right lower lid */ {263, 249, 390, 373, 374, 380, 381, 382, 362},
    /* 14 left brow upper */ {70, 63, 105, 66, 107},
    /* 15 right brow upper */ {300, 293, 334, 296, 336},
    /* 16 left brow lower */ {46, 53, 52, 65, 55},
    /* 17 right brow lower */ {276, 283, 282, 295, 285},
    /* 18 left iris */ {468, 469, 470, 471, 472},
    /* 19 right iris */ {473, 474, 475, 476, 477},
};

// The image-side partner of each group: left and right groups swap, the rest stay.
std::size_t mirrorPartner(std::size_t g) {
    if (g == 1 || g == 2) return 3 - g;
    if (g >= 8) return g % 2 == 0 ? g + 1 : g - 1;
    return g;
}

// ---- Mesh size -------------------------------------------------------------------------

TEST(MeshLandmarks, TooSmallMeshGivesNoFaceAndFullMeshFillsEighteenGroups) {
    const std::size_t kSizes[kLandmarkGroupCount] = {36, 16, 16, 0, 0, 4, 20, 20, 1, 1,
                                                     9,  9,  9,  9, 5, 5, 5,  5,  5, 5};
    struct Case {
        std::size_t meshPoints;
        bool face;
    };
    for (const Case c : {Case{0, false}, Case{477, false}, Case{478, true}, Case{479, true}}) {
        SCOPED_TRACE(c.meshPoints);
        const Landmarks landmarks = meshLandmarks(indexedMesh(c.meshPoints, false));
        if (c.face) {
            EXPECT_GT(landmarks.scale, 0.0f);
        } else {
            EXPECT_EQ(landmarks.scale, 0.0f);
        }
        std::size_t total = 0, nonEmpty = 0;
        for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) {
            EXPECT_EQ(landmarks.groups[g].size(), c.face ? kSizes[g] : 0) << "group " << g;
            total += landmarks.groups[g].size();
            nonEmpty += landmarks.groups[g].empty() ? 0 : 1;
        }
        EXPECT_EQ(total, c.face ? 180u : 0u);
        EXPECT_EQ(nonEmpty, c.face ? 18u : 0u);
    }
}

// ---- Which mesh points fill which group ---------------------------------------------------

TEST(MeshLandmarks, EveryGroupTakesItsMeshPointsInOrder) {
    const Landmarks landmarks = meshLandmarks(indexedMesh(478, false));
    for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) {
        EXPECT_EQ(meshIndices(landmarks, g), kExpected[g]) << "group " << g;
    }
}

TEST(MeshLandmarks, MirroredMeshSwapsTheSidesAndReversesTheNose) {
    const Landmarks landmarks = meshLandmarks(indexedMesh(478, true));
    for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) {
        if (g == static_cast<std::size_t>(LandmarkGroup::Nose)) continue;
        EXPECT_EQ(meshIndices(landmarks, g), kExpected[mirrorPartner(g)]) << "group " << g;
    }
    EXPECT_EQ(meshIndices(landmarks, static_cast<std::size_t>(LandmarkGroup::Nose)),
              (Indices{417, 358, 193, 129}));
}

TEST(MeshLandmarks, EyeCornersOnOneVerticalCountThePersonsLeftEyeAsImageLeft) {
    std::vector<plsh::float2> mesh = indexedMesh(478, false);
    mesh[33].x = 50.0f;
    mesh[263].x = 50.0f;
    const Landmarks landmarks = meshLandmarks(mesh);
    EXPECT_EQ(meshIndices(landmarks, 1), kExpected[2]);
    EXPECT_EQ(meshIndices(landmarks, 8), Indices{473});
    EXPECT_EQ(meshIndices(landmarks, 5), (Indices{417, 358, 193, 129}));
}

// ---- Face size --------------------------------------------------------------------------

TEST(MeshLandmarks, ScaleIsTheOvalWidthTimesOnePointTwoFour) {
    struct Case {
        const char* name;
        plsh::float2 p234, p454;
        float expected;
    };
    const Case kCases[] = {
        {"level face", {100, 200}, {300, 200}, 248.0f},
        {"tilted face", {10, 10}, {40, 50}, 62.0f},
        {"sides swapped by mirroring", {300, 200}, {100, 200}, 248.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<plsh::float2> mesh = indexedMesh(478, false);
        mesh[234] = c.p234;
        mesh[454] = c.p454;
        EXPECT_FLOAT_EQ(meshLandmarks(mesh).scale, c.expected);
    }
}

}  // namespace
}  // namespace plab::face
