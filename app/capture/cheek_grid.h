#pragma once
// The cheek grid: where the skin of a face box is sampled, both to fit the skin model and
// to check what the grade does to the skin. Cheeks are skin in almost every face, away
// from eyes, brows, lips and beards.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/tracking/face_box.h"
#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"
#include "engine/core/shading_types.h"

namespace lumetra {

// Calls visit(x, y) for each grid pixel inside the image, in order: the band from 20 % of
// the box width, then the band from 58 %, each 22 % wide, over the rows from 52 % to 71 % of
// the box height, about 28 steps across the box's shorter side. Integer divisions.
template <typename Visit>
void forEachCheekPixel(const FaceBox& box, std::int32_t width, std::int32_t height, Visit&& visit) {
    const std::int32_t bw = box.width();
    const std::int32_t bh = box.height();
    if (bw <= 0 || bh <= 0) return;
    std::int32_t step = std::min(bw, bh) / 28;
    if (step < 2) step = 1;
    for (const std::int32_t band : {20, 58}) {
        for (std::int32_t y = box.top + bh * 52 / 100; y < box.top + bh * 71 / 100; y += step) {
            for (std::int32_t x = box.left + bw * band / 100; x < box.left + bw * (band + 22) / 100; x += step) {
                if (x >= 0 && y >= 0 && x < width && y < height) visit(x, y);
            }
        }
    }
}

// A pixel as the skin model sees it: Oklab (L, a, b) in the scene colour space (after the
// grade's exposure, vignette and scene white balance), at the pixel's centre.
plsh::float3 sceneOklab(const plab::pipeline::Image8& image, std::int32_t x, std::int32_t y,
                        const plsh::PipelineUniforms& uniforms);

// The skin samples of the cheek grid, for estimateSkinModel.
std::vector<plsh::float3> cheekSamples(const plab::pipeline::Image8& image, const FaceBox& box,
                                       const plsh::PipelineUniforms& uniforms);

}  // namespace lumetra
