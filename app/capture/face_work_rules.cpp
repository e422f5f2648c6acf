#include "app/capture/face_work_rules.h"

#include <algorithm>
#include <limits>

#include "engine/core/color_math.h"

namespace lumetra {

namespace {

float amount(std::int32_t value) { return static_cast<float>(std::clamp(value, 0, 100)) / 100.0f; }

plsh::float3 colour(const plab::style::StyleColor& c) { return {c.r, c.g, c.b}; }

// a after b: the matrix of applying b first.
plsh::float3x3 product(const plsh::float3x3& a, const plsh::float3x3& b) {
    return {plsh::mul(a, b.c0), plsh::mul(a, b.c1), plsh::mul(a, b.c2)};
}

}  // namespace

plab::face::MakeupSettings makeupSettings(const plab::style::StyleMakeup& m, const plsh::PipelineUniforms& u) {
    plab::face::MakeupSettings s;
    s.lipColor = colour(m.lips.color);
    s.blushColor = colour(m.blush.color);
    s.lipstick = amount(m.lips.strength);
    s.feather = amount(m.lips.feather);
    s.blush = amount(m.blush.strength);
    s.brows = amount(m.brows);
    s.eyeliner = amount(m.liner);
    s.lashes = amount(m.lashes);
    s.wingLength = amount(m.wingLength);
    s.wingLift = amount(m.wingLift);
    s.wingWidth = amount(m.wingWidth);
    s.contouring = amount(m.contour);
    s.lightMatrix = product(u.skinZoneMatrix, u.sceneWhiteBalance);
    return s;
}

std::optional<FaceBox> faceOvalBox(const plab::face::LandmarkFrame& face, std::int32_t width, std::int32_t height) {
    const std::vector<plsh::float2>& oval = plab::face::group(face.groups, plab::face::LandmarkGroup::FaceOval);
    if (oval.empty()) return std::nullopt;
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    for (const plsh::float2 p : oval) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const auto clampTo = [](float v, std::int32_t limit) {
        return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    const FaceBox box{clampTo(minX, width), clampTo(minY, height), clampTo(maxX, width), clampTo(maxY, height)};
    if (box.right <= box.left || box.bottom <= box.top) return std::nullopt;
    return box;
}

}  // namespace lumetra
