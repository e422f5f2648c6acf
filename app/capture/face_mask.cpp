#include "app/capture/face_mask.h"

#include <algorithm>

#include "engine/core/color_math.h"

namespace lumetra {

namespace {

constexpr float kEdgeWithoutProtection = 0.01f;
constexpr float kMaxFeather = 0.4f;

}  // namespace

void buildFaceMask(std::int32_t width, std::int32_t height, const FaceBox& box, const plsh::PipelineUniforms& uniforms,
                   std::vector<std::uint8_t>& mask) {
    if (width <= 0 || height <= 0) {
        mask.clear();
        return;
    }
    mask.assign(std::size_t(width) * std::size_t(height), 0);
    if (box.right <= box.left || box.bottom <= box.top) return;

    const float rx = static_cast<float>(box.width()) / 2.0f;
    const float ry = static_cast<float>(box.height()) / 2.0f;
    const float cx = static_cast<float>(box.left) + rx;
    const float cy = static_cast<float>(box.top) + ry;
    const float edge = uniforms.skinProtection > 0.0f ? uniforms.skinProtectionEdge : kEdgeWithoutProtection;
    const float feather = std::min(kMaxFeather, static_cast<float>(width) * edge / std::min(rx, ry));
    const float inner = (1.0f - feather) * (1.0f - feather);

    const std::int32_t x0 = std::max(box.left, 0);
    const std::int32_t x1 = std::min(box.right, width);
    const std::int32_t y0 = std::max(box.top, 0);
    const std::int32_t y1 = std::min(box.bottom, height);
    for (std::int32_t y = y0; y < y1; ++y) {
        const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
        const float rowTerm = dy * dy;
        std::uint8_t* row = mask.data() + std::size_t(y) * std::size_t(width);
        for (std::int32_t x = x0; x < x1; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            const float d2 = dx * dx + rowTerm;
            if (feather > 0.0f) {
                const float v = plsh::clamp((d2 - inner) / (1.0f - inner), 0.0f, 1.0f);
                row[x] = static_cast<std::uint8_t>(255.0f * (1.0f - v * v * (3.0f - 2.0f * v)) + 0.5f);
            } else {
                row[x] = d2 < 1.0f ? 255 : 0;
            }
        }
    }
}

}  // namespace lumetra
