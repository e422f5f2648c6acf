#pragma once
// A synthetic, plausible frontal face as the landmark tracker hands it out: every
// landmark group filled in the order and with the point counts the face mesh produces,
// at sensible pixel positions in a 640 x 480 frame. The face is mirror-symmetric about
// x = 320 unless turned.
//
// Layout (pixels): face oval 200 wide and 260 high around (320, 235); eyes 40 wide
// centred at (278, 205) and (362, 205); brows about 20 above them; nose from y 215 to
// 258; lips 60 wide around (320, 300), the upper lip's top centre at (320, 291).

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/core/shading_types.h"
#include "engine/face/landmarks.h"

namespace plab::face::fixtures {

struct SyntheticFaceOptions {
    // Half the height of the mouth opening at its centre, pixels; 0 is a closed mouth.
    float mouthOpening = 0.0f;
    // 0 for a frontal face; t in 0..1 squeezes the image-right half of the face toward
    // the centre line by the factor 1 - t, as a head turned to that side shows it (the
    // image-left half when mirrored).
    float turn = 0.0f;
    // Mirror the whole face left to right (x -> 640 - x), as a mirrored camera would: the
    // oval then runs counter-clockwise in the image. Groups stay image-left/right.
    bool mirrored = false;
    float visibility = 1.0f;
};

inline constexpr plsh::float2 kSyntheticFrame{640.0f, 480.0f};
inline constexpr float kSyntheticCentreX = 320.0f;

namespace synthetic_detail {

using plsh::float2;
using Points = std::vector<float2>;

inline constexpr float kPi = std::numbers::pi_v<float>;

inline float2 mirror(float2 p) { return {2.0f * kSyntheticCentreX - p.x, p.y}; }

inline Points mirrored(const Points& points) {
    Points out;
    for (const float2 p : points) out.push_back(mirror(p));
    return out;
}

// 36 points clockwise in the image from the top of the forehead: 9 at the image right,
// 18 at the chin, 27 at the image left.
inline Points faceOval() {
    Points oval;
    for (int i = 0; i < 36; ++i) {
        const float angle = 2.0f * kPi * static_cast<float>(i) / 36.0f;
        oval.push_back({320.0f + 100.0f * std::sin(angle), 235.0f - 130.0f * std::cos(angle)});
    }
    return oval;
}

// One lid of the image-left eye, outer corner (x 258) to inner corner (x 298), 9 points;
// bulge is negative for the upper lid (up the image).
inline Points leftLid(float bulge) {
    Points lid;
    for (int j = 0; j < 9; ++j) {
        const float u = static_cast<float>(j) / 8.0f;
        lid.push_back({258.0f + 40.0f * u, 205.0f + bulge * std::sin(kPi * u)});
    }
    return lid;
}

// Upper lid 0..8, then the lower lid walked back without its corners.
inline Points eyeOutline(const Points& upper, const Points& lower) {
    Points eye = upper;
    for (int j = 7; j >= 1; --j) eye.push_back(lower[static_cast<std::size_t>(j)]);
    return eye;
}

// One brow edge of the image-left brow, outer end (x 252) to inner end (x 302), 5 points.
inline Points leftBrowEdge(float baseline) {
    Points edge;
    for (int j = 0; j < 5; ++j) {
        const float u = static_cast<float>(j) / 4.0f;
        edge.push_back({252.0f + 50.0f * u, baseline - 5.0f * std::sin(kPi * u) + 2.0f * u});
    }
    return edge;
}

// A closed lip contour of 20 points: 0 the image-left corner, 5 the bottom centre, 10 the
// image-right corner, 15 the top centre.
inline Points lipContour(float halfWidth, float centreY, float lowerHeight, float upperHeight) {
    Points lips;
    for (int i = 0; i < 20; ++i) {
        const float angle = kPi * static_cast<float>(i) / 10.0f;
        const float height = i <= 10 ? lowerHeight : upperHeight;
        lips.push_back({320.0f - halfWidth * std::cos(angle), centreY + height * std::sin(angle)});
    }
    return lips;
}

inline Points iris(float2 centre) {
    return {centre, {centre.x + 7.0f, centre.y}, {centre.x, centre.y - 7.0f}, {centre.x - 7.0f, centre.y},
            {centre.x, centre.y + 7.0f}};
}

}  // namespace synthetic_detail

inline LandmarkFrame syntheticFace(const SyntheticFaceOptions& options = {}) {
    using namespace synthetic_detail;
    LandmarkFrame frame;
    auto set = [&](LandmarkGroup g, Points points) { group(frame.groups, g) = std::move(points); };

    set(LandmarkGroup::FaceOval, faceOval());

    const Points upperLid = leftLid(-9.0f);
    const Points lowerLid = leftLid(6.0f);
    set(LandmarkGroup::LeftUpperLid, upperLid);
    set(LandmarkGroup::LeftLowerLid, lowerLid);
    set(LandmarkGroup::RightUpperLid, mirrored(upperLid));
    set(LandmarkGroup::RightLowerLid, mirrored(lowerLid));
    set(LandmarkGroup::LeftEye, eyeOutline(upperLid, lowerLid));
    set(LandmarkGroup::RightEye, eyeOutline(mirrored(upperLid), mirrored(lowerLid)));

    const float2 leftIrisCentre{278.0f, 204.0f};
    set(LandmarkGroup::LeftIrisCentre, {leftIrisCentre});
    set(LandmarkGroup::RightIrisCentre, {mirror(leftIrisCentre)});
    set(LandmarkGroup::LeftIris, iris(leftIrisCentre));
    set(LandmarkGroup::RightIris, iris(mirror(leftIrisCentre)));

    const Points browUpper = leftBrowEdge(178.0f);
    const Points browLower = leftBrowEdge(186.0f);
    set(LandmarkGroup::LeftBrowUpper, browUpper);
    set(LandmarkGroup::LeftBrowLower, browLower);
    set(LandmarkGroup::RightBrowUpper, mirrored(browUpper));
    set(LandmarkGroup::RightBrowLower, mirrored(browLower));

    // Left bridge side, left wing, right bridge side, right wing.
    set(LandmarkGroup::Nose, {{310.0f, 215.0f}, {306.0f, 258.0f}, {330.0f, 215.0f}, {334.0f, 258.0f}});

    set(LandmarkGroup::OuterLips, lipContour(30.0f, 300.0f, 12.0f, 9.0f));
    set(LandmarkGroup::InnerLips, lipContour(22.0f, 300.0f, options.mouthOpening, options.mouthOpening));

    for (std::vector<float2>& points : frame.groups) {
        for (float2& p : points) {
            if (p.x > kSyntheticCentreX) p.x = kSyntheticCentreX + (p.x - kSyntheticCentreX) * (1.0f - options.turn);
            if (options.mirrored) p = mirror(p);
        }
    }
    if (options.mirrored) {
        // Image-left and image-right groups trade places so that "left" stays the smaller x.
        using G = LandmarkGroup;
        const G pairs[][2] = {{G::LeftEye, G::RightEye},           {G::LeftIrisCentre, G::RightIrisCentre},
                              {G::LeftUpperLid, G::RightUpperLid}, {G::LeftLowerLid, G::RightLowerLid},
                              {G::LeftBrowUpper, G::RightBrowUpper}, {G::LeftBrowLower, G::RightBrowLower},
                              {G::LeftIris, G::RightIris}};
        for (const auto& pair : pairs) std::swap(group(frame.groups, pair[0]), group(frame.groups, pair[1]));
        Points& nose = group(frame.groups, G::Nose);
        nose = {nose[2], nose[3], nose[0], nose[1]};
    }

    // Face size as the mesh reduction measures it: 1.24 x the oval's width at points 8 and 28.
    const Points& oval = group(frame.groups, LandmarkGroup::FaceOval);
    frame.scale = 1.24f * std::hypot(oval[8].x - oval[28].x, oval[8].y - oval[28].y);
    frame.visibility = options.visibility;
    return frame;
}

}  // namespace plab::face::fixtures
