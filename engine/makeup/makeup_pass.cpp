#include "engine/makeup/makeup_pass.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/color_math.h"
#include "engine/makeup/makeup_geometry.h"
#include "engine/makeup/makeup_shading.h"
#include "engine/skin/skin_weight.h"

namespace plsh {

using namespace planar;

namespace {

bool drawsLiner(const MakeupShape& shape) { return shape.linerOpacity > 0.0f || shape.lashOpacity > 0.0f; }

// byte / 255 for every byte value, worked out by the compiler: the same floats as the
// division, without 39 divisions per hair-detail pixel.
constexpr std::array<float, 256> kByteUnits = [] {
    std::array<float, 256> units{};
    for (std::size_t b = 0; b < units.size(); ++b) units[b] = static_cast<float>(b) / 255.0f;
    return units;
}();

// Rec.709 luma of the sRGB-encoded bytes at (x, y), clamped to the image.
float lumaAt(const plab::pipeline::Image8& image, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = image.at(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
    const float3 encoded{kByteUnits[p[0]], kByteUnits[p[1]], kByteUnits[p[2]]};
    return luminance(encoded);
}

// Hair detail is only wanted where brows or lashes can darken something.
bool wantsHairDetail(float2 p, const MakeupShape& shape) {
    for (int side = 0; side < 2; ++side) {
        if (shape.browOpacity > 0.0f && shape.browCount[side] > 1 && boxContains(shape.browBounds[side], p)) return true;
        if (drawsLiner(shape) && shape.linerCount[side] > 1 && boxContains(shape.linerBounds[side], p)) return true;
    }
    return false;
}

}  // namespace

float4 makeupRegionBox(const MakeupShape& shape) {
    float4 region = emptyBox();
    if (shape.lipOpacity > 0.0f) region = unionBox(region, shape.lipBounds);
    if (shape.blushOpacity > 0.0f) {
        for (const MakeupEllipse& e : shape.blushEllipses) {
            region = includePoint(region, e.centre, std::fmax(e.radii.x, e.radii.y));
        }
    }
    if (shape.browOpacity > 0.0f) {
        region = unionBox(unionBox(region, shape.browBounds[0]), shape.browBounds[1]);
    }
    if (drawsLiner(shape)) region = unionBox(unionBox(region, shape.linerBounds[0]), shape.linerBounds[1]);
    if (shape.contourOpacity > 0.0f) region = unionBox(region, shape.contourBounds);
    return region;
}

float makeupHairDetail(const plab::pipeline::Image8& image, std::int32_t x, std::int32_t y, const MakeupShape& shape) {
    const float2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    if (image.empty() || !wantsHairDetail(p, shape)) return 0.0f;

    std::int32_t r = static_cast<std::int32_t>(std::lround(shape.hairDetailRadius));
    if (r < 4) r = 3;  // too small a ring sees only the hair itself
    const auto rd = static_cast<std::int32_t>(std::lround(0.7071f * static_cast<float>(r)));

    const float outer = (lumaAt(image, x + r, y) + lumaAt(image, x - r, y) + lumaAt(image, x, y + r) +
                         lumaAt(image, x, y - r) + lumaAt(image, x + rd, y + rd) + lumaAt(image, x + rd, y - rd) +
                         lumaAt(image, x - rd, y + rd) + lumaAt(image, x - rd, y - rd)) /
                        8.0f;
    const float inner = (lumaAt(image, x, y) + lumaAt(image, x + 1, y) + lumaAt(image, x - 1, y) +
                         lumaAt(image, x, y + 1) + lumaAt(image, x, y - 1)) /
                        5.0f;
    return smoothstep((outer - inner - 0.02f) / 0.06f);
}

float3 shadeMakeupPixel(float3 graded, float3 input, const plab::pipeline::Image8& image, std::int32_t x,
                        std::int32_t y, float maskValue, const MakeupShape& shape, const PipelineUniforms& renderUniforms) {
    const float2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    const float hair = makeupHairDetail(image, x, y, shape);
    // The skin weight only matters where a contour stroke reaches; most of the region box
    // (the face and its surroundings) is out of reach of every stroke.
    const float coverage = contourCoverage(p, shape);
    float contour = 0.0f;
    if (coverage != 0.0f) {
        const float2 size{static_cast<float>(image.width()), static_cast<float>(image.height())};
        contour = pixelSkinWeight(input, p, size, maskValue, renderUniforms) * shape.contourOpacity * coverage;
    }
    return applyMakeupWithContour(graded, p, shape, hair, contour);
}

}  // namespace plsh
