/*
 * Paints a skin preview over a copy of the rendered frame. Whether a pixel is skin is judged on
 * the input image through PixelReader's weight, while the output supplies the colours that are
 * tinted or judged. In check mode skinShiftScore compares the graded colour with the input's scene
 * colour, and checkColour turns that score and the weight into the painted pixel. Both images and
 * the mask share one row-by-row pixel index, so unequal image sizes end the work before a pixel is
 * read.
 */
#include "app/capture/skin_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/capture/cheek_grid.h"
#include "engine/core/color_math.h"
#include "engine/render/srgb_bytes.h"
#include "engine/skin/skin_weight.h"

namespace lumetra {

namespace {

using plsh::float3;
using plsh::smoothstep;

constexpr float3 kPink{1.0f, 0.15f, 0.8f};
constexpr float kPinkAmount = 0.6f;
// Weights at or below this are not skin for the check overlay; the summary asks for 0.5.
constexpr float kCheckSkinWeight = 0.35f;
constexpr float kSummarySkinWeight = 0.5f;
// The skin model estimated from this face has strength 1, the generic fallback 0.5: only
// a measured face is worth a summary.
constexpr float kMeasuredSkinStrength = 0.5f;
// The hue the overlay calls skin, degrees of Oklab hue.
constexpr float kSkinHue = 45.0f;

// Clamps, then adds half a step so that the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
// The clamp must come first, as converting an out-of-range float to a byte is undefined.
std::uint8_t toByte(float c) { return static_cast<std::uint8_t>(255.0f * plsh::clamp(c, 0.0f, 1.0f) + 0.5f); }

// Keeps references to the image and uniforms and a view of the mask, so all three must outlive it.
class PixelReader {
public:
    PixelReader(const plab::pipeline::Image8& image, std::span<const std::uint8_t> mask,
                const plsh::PipelineUniforms& uniforms)
        : image_(image), mask_(mask), uniforms_(uniforms),
          size_{static_cast<float>(image.width()), static_cast<float>(image.height())} {}

    std::size_t index(std::int32_t x, std::int32_t y) const { return std::size_t(y) * std::size_t(image_.width()) + std::size_t(x); }

    float3 linear(const plab::pipeline::Image8& image, std::size_t i) const {
        const std::uint8_t* p = image.data() + i * 3;
        return {decode_[p[0]], decode_[p[1]], decode_[p[2]]};
    }

    // The pixel's skin weight against the frame's model, 0 outside the mask.
    float weight(std::int32_t x, std::int32_t y) const {
        const std::size_t i = index(x, y);
        // The index test makes a short or empty mask read as no skin, and the negated comparison
        // also turns away a NaN strength.
        if (i >= mask_.size() || mask_[i] == 0 || !(uniforms_.skinStrength > 0.0f)) return 0.0f;
        const plsh::float2 position{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        return plsh::pixelSkinWeight(linear(image_, i), position, size_, static_cast<float>(mask_[i]) / 255.0f,
                                     uniforms_);
    }

private:
    const plab::pipeline::Image8& image_;
    std::span<const std::uint8_t> mask_;
    const plsh::PipelineUniforms& uniforms_;
    plsh::float2 size_;
    const std::array<float, 256>& decode_ = plab::pipeline::decodedBytes();
};

float3 display(const plab::pipeline::Image8& image, std::size_t i) {
    const std::uint8_t* p = image.data() + i * 3;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

void store(plab::pipeline::Image8& image, std::size_t i, float3 c) {
    std::uint8_t* p = image.data() + i * 3;
    p[0] = toByte(c.x);
    p[1] = toByte(c.y);
    p[2] = toByte(c.z);
}

}  // namespace

float skinShiftScore(float3 outputLinear, float3 inputLab) {
    const float3 lab = plsh::oklabFromLinear(outputLinear);
    const float chromaOut = plsh::chroma(lab.y, lab.z);
    const float offset = plsh::hueDegrees(lab.y, lab.z) - kSkinHue;
    // Folds the hue difference into -180..180 before taking its size, so hues on either side of 0
    // count as close: hue 350 has offset 305, becomes -55 and yields 55.
    const float wrapped = std::abs(offset - 360.0f * std::floor((offset + 180.0f) / 360.0f));
    const float ratio = chromaOut / std::max(plsh::chroma(inputLab.y, inputLab.z), 0.0001f);

    // Hue means little near grey, so this rises from 0 at chroma 0.012 to 1 at 0.018 and fades the
    // hue and chroma terms out below that, while greyTerm takes over with up to 2.
    const float coloured = smoothstep((chromaOut - 0.012f) / 0.006f);
    const float hueTerm = coloured * (smoothstep((wrapped - 5.5f) / 3.0f) + smoothstep((wrapped - 12.5f) / 3.0f));
    // Two steps up for too much colour, two for too little: a ratio of 1 gives max(0, 2 - 1 - 1) =
    // 0, while 0.6 gives 2 - 0 - 1 = 1.
    const float chromaTerm =
        coloured * std::max(smoothstep((ratio - 1.35f) / 0.1f) + smoothstep((ratio - 1.65f) / 0.1f),
                            2.0f - smoothstep((ratio - 0.65f) / 0.1f) - smoothstep((ratio - 0.45f) / 0.1f));
    const float greyTerm = 2.0f * (1.0f - coloured);
    const float clipTerm = 2.0f * smoothstep((plsh::luminance(outputLinear) - 0.97f) / 0.02f);
    // The worst term decides rather than a sum, which keeps the score within 0..2.
    return std::max({hueTerm, chromaTerm, greyTerm, clipTerm});
}

float3 checkColour(float3 pixel, float score, float weight) {
    float3 heat;
    // Both branches give {1, 0.85, 0.1} at score 1, so the scale has no jump; scores above 2 stay
    // at the red end.
    if (score <= 1.0f) {
        heat = {0.2f + 0.8f * score, 0.85f, 0.3f - 0.2f * score};  // green to yellow
    } else {
        const float u = std::min(score - 1.0f, 1.0f);
        heat = {1.0f, 0.85f - 0.7f * u, 0.1f + 0.02f * u};  // yellow to red
    }
    const float luma = plsh::luminance(pixel);
    const float grey = 0.75f * luma;
    const float brightness = 0.3f + 0.7f * luma;
    // Starts from 0 at the weight up to which paintSkinPreview leaves the score at 0, so unscored
    // pixels come out grey, not green; from weight 0.65 the heat colour is full.
    const float blend = smoothstep((weight - kCheckSkinWeight) / 0.3f);
    const float3 greys{grey, grey, grey};
    return greys + (heat * brightness - greys) * blend;
}

SkinPreviewImage paintSkinPreview(const plab::pipeline::Image8& input, const plab::pipeline::Image8& output,
                                  const FaceBox& box, std::span<const std::uint8_t> mask,
                                  const plsh::PipelineUniforms& uniforms, SkinPreview mode) {
    SkinPreviewImage preview{output, std::nullopt};
    if (mode == SkinPreview::none || input.width() != output.width() || input.height() != output.height()) {
        return preview;
    }
    const PixelReader reader(input, mask, uniforms);
    const std::int32_t width = output.width();
    const std::int32_t height = output.height();

    if (mode == SkinPreview::mask) {
        // Clipping the box to the frame keeps the indices valid; a box wholly outside gives empty
        // loops.
        for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y) {
            for (std::int32_t x = std::max(box.left, 0); x < std::min(box.right, width); ++x) {
                const std::size_t i = reader.index(x, y);
                if (i >= mask.size() || mask[i] == 0) continue;
                const float a = kPinkAmount * reader.weight(x, y);
                const float3 c = display(output, i);
                store(preview.image, i, c + (kPink - c) * a);
            }
        }
        return preview;
    }

    if (uniforms.skinStrength > kMeasuredSkinStrength) {
        std::vector<plab::skin::SkinOutputSample> samples;
        forEachCheekPixel(box, width, height, [&](std::int32_t x, std::int32_t y) {
            const std::size_t i = reader.index(x, y);
            if (i >= mask.size() || mask[i] == 0 || reader.weight(x, y) < kSummarySkinWeight) return;
            samples.push_back({sceneOklab(input, x, y, uniforms), reader.linear(output, i)});
        });
        preview.summary = plab::skin::summarizeSkin(samples);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = reader.index(x, y);
            const float w = reader.weight(x, y);
            float score = 0.0f;
            if (w > kCheckSkinWeight) score = skinShiftScore(reader.linear(output, i), sceneOklab(input, x, y, uniforms));
            store(preview.image, i, checkColour(display(output, i), score, w));
        }
    }
    return preview;
}

}  // namespace lumetra
