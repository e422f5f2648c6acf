#include "app/tracking/landmarker_runtime.h"

#include <cmath>

#include "engine/face/face_mesh.h"

namespace lumetra {

namespace {

constexpr float kMaxCoordinate = 2.0f;

bool plausible(float v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }

}  // namespace

std::optional<std::vector<plsh::float2>> plausibleMesh(const NormalisedFaces& faces, std::int32_t width,
                                                       std::int32_t height) {
    if (faces.size() != 1 || faces.front().size() != plab::face::kMeshPointCount) return std::nullopt;
    std::vector<plsh::float2> mesh;
    mesh.reserve(plab::face::kMeshPointCount);
    for (const plsh::float2 p : faces.front()) {
        if (!plausible(p.x) || !plausible(p.y)) return std::nullopt;
        mesh.push_back({p.x * static_cast<float>(width), p.y * static_cast<float>(height)});
    }
    return mesh;
}

}  // namespace lumetra
