#pragma once
// The makeup of one frame as precomputed geometry. Once per camera frame the landmark
// frame and the user's makeup settings become a MakeupShape: lip contours, brow
// polygons, eyeliner curves and wings, blush ellipses and contour strokes, with colours
// already in Oklab and every opacity already faded by the tracker's visibility. The
// per-pixel shader reads only this record, so nothing per pixel allocates, walks
// landmark lists or converts makeup colours.

#include <cstdint>
#include <optional>

#include "engine/core/shading_types.h"
#include "engine/face/landmarks.h"

namespace plsh {

struct MakeupEllipse {
    float2 centre;
    float2 radii;  // along and across the eye axis
};

struct MakeupSegment {
    float2 a, b;
};

struct MakeupStrokeWeight {
    float width = 0;     // pixels
    float strength = 0;  // 0..1
};

// A flat record without heap members: copied into a frame's render state and read
// concurrently by every render worker. All coordinates are frame pixels; a box is
// (min x, min y, max x, max y). The all-zero record draws nothing.
struct MakeupShape {
    static constexpr std::int32_t kLipCapacity = 64;
    static constexpr std::int32_t kBrowCapacity = 16;
    static constexpr std::int32_t kLinerCapacity = 16;
    static constexpr std::int32_t kWingPoints = 7;
    static constexpr std::int32_t kContourStrokes = 5;  // per side

    // Lips
    float4 lipBounds;        // outer lip curve grown by 2 * lipFeather
    float3 lipColor;         // Oklab
    float lipOpacity = 0;
    float lipFeather = 0;    // lip edge width, pixels
    float mouthOpen = 0;     // 0..1
    std::int32_t outerLipCount = 0;
    std::int32_t innerLipCount = 0;
    float2 outerLip[kLipCapacity];  // closed
    float2 innerLip[kLipCapacity];  // closed

    // Blush
    MakeupEllipse blushEllipses[2];  // image-left, image-right
    float3 blushColor;               // Oklab
    float blushOpacity = 0;

    // Brows
    float4 browBounds[2];        // brow polygons grown by browSoftness
    float2 eyeAxis;              // unit, image-left eye centre to image-right eye centre
    float browOpacity = 0;
    float hairDetailRadius = 0;  // pixels; the renderer's hair-detail neighbourhood
    float browSoftness = 0;      // brow edge width, pixels
    std::int32_t browCount[2] = {};
    float innerLipSoftness = 0;  // edge width of the mouth opening, pixels
    float2 browPolygons[2][kBrowCapacity];  // closed; image-left, image-right

    // Eyeliner and lashes
    float4 linerBounds[2];       // liner curves and wings grown by their margin
    float2 linerNormal;          // unit, perpendicular to the outer eye corners' line, up the face
    float linerOpacity = 0;
    float linerInnerWidth = 0;   // pixels at the inner eye corner
    float linerWidth = 0;        // pixels at the outer eye corner
    float linerSoftness = 0;     // liner and lash edge width, pixels
    float lashLength = 0;        // lash band reach above the lid line, pixels
    std::int32_t linerCount[2] = {};
    float lashOpacity = 0;
    float2 linerCurves[2][kLinerCapacity];  // along the upper lids, inner to outer corner
    float eyeFacing[2] = {};     // 0..1, how fully each eye faces the camera
    float2 upperLipTop;          // (-1e6, -1e6) when the lip landmarks are not the usual 20
    float2 mouthCorners[2];      // outer-lip points of smallest and largest x
    float2 wingCurves[2][kWingPoints];
    float2 wingVector[2];        // outer end of each liner to its wing tip
    float wingAmount = 0;        // 0..1; 0 draws no wings

    // Contour
    MakeupSegment contourStrokes[2][kContourStrokes];
    float4 contourBounds;        // every stroke grown by its width
    MakeupStrokeWeight contourWeights[2][kContourStrokes];
    float contourSide[2] = {};   // how fully each half of the face faces the camera
    float contourOpacity = 0;
};

}  // namespace plsh

namespace plab::face {

// The user's makeup for one frame. Amounts are the style's 0..100 values divided by 100.
struct MakeupSettings {
    plsh::float3 lipColor;   // sRGB-encoded 0..1
    float lipstick = 0;
    float feather = 0;       // lip edge softness
    plsh::float3 blushColor; // sRGB-encoded 0..1
    float blush = 0;
    float brows = 0;
    float eyeliner = 0;
    float lashes = 0;
    float wingLength = 0;
    float wingLift = 0;      // how far the wing turns toward the brow tail
    float wingWidth = 0;     // eyeliner thickness
    float contouring = 0;
    // The frame's skin-zone matrix times its scene white balance (scene applied first).
    // Identity by default, so settings built without a grade leave colours as picked.
    plsh::float3x3 lightMatrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// A makeup colour (sRGB-encoded) to Oklab under the frame's light: the colour takes on
// 70 % of the light matrix's cast, so lipstick sits in the scene instead of on top of it.
plsh::float3 lit(plsh::float3 srgb, const plsh::float3x3& lightMatrix);

// The frame's makeup geometry. No face, or a face that has faded out, gives the
// all-zero shape; a missing landmark group leaves only its own layer empty.
plsh::MakeupShape makeMakeupShape(const std::optional<LandmarkFrame>& frame, const MakeupSettings& settings);

}  // namespace plab::face
