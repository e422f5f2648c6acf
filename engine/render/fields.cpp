#include "engine/render/fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/chain/pixel_stages.h"
#include "engine/core/color_math.h"
#include "engine/render/exact_avx2/glow_rows_avx2.h"
#include "engine/render/grid_blur.h"
#include "engine/render/srgb_bytes.h"
#include "engine/render/worker_pool.h"

namespace plab::pipeline {

using plsh::float2;
using plsh::float3;
using plsh::PipelineUniforms;

namespace {

// Core glow sigma as a fraction of the frame width: 6 px at 1920, the halation radius at
// halation size 0, so a small halation is the core glow alone.
constexpr float kCoreRadius = 0.003125f;

// The four pixels a recovery or detail cell reads, (dx, dy) inside its 4x4 block, in the
// order their values are summed.
constexpr std::int32_t kSampleOffsets[4][2] = {{1, 1}, {3, 1}, {1, 3}, {3, 3}};

// Stage-4 luminance at or below which a pixel adds nothing to the glow, and to recovery.
constexpr float kGlowThreshold = 0.5f;
constexpr float kRecoveryThreshold = 0.7f;

float cellsPerWidthUnit(std::int32_t width) { return static_cast<float>(width) / 4.0f; }

std::size_t pixelCount(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void checkPlane(std::size_t length, std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0 || length != pixelCount(width, height)) {
        throw std::invalid_argument("effect field: the pixel plane does not match the frame size");
    }
}

float lumaOfBytes(const std::uint8_t* p) {
    return plsh::luminance({static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f,
                            static_cast<float>(p[2]) / 255.0f});
}

// ---- which pixels can matter -------------------------------------------------------------

// The stage-4 colour is max(W·(rgb·gain), 0), W the scene white balance and gain the
// vignette times exposure, which never exceeds max(1, |1 + vignetteAmount|)·|exposureGain|.
// So its luminance is at most Σ weight_j·|rgb_j|, weight_j being that gain bound times the
// luminance of column j of W taken in absolute values. A pixel whose bound stays under a
// threshold gets a smoothstep weight of exactly 0 and adds exactly nothing, so it can skip
// the stage-4 colour: most of a webcam frame lies far below the highlights. This leans on
// stagesThreeFour being that product; the fields' reference test fails if it stops being so.
struct LuminanceBound {
    float3 weights;
    bool usable = false;  // false when the uniforms give no finite bound: nothing is skipped

    // The margin covers the rounding of the few float operations behind the colour and
    // behind the bound itself.
    static constexpr float kMargin = 1.001f;

    explicit LuminanceBound(const PipelineUniforms& u) {
        const float gain = std::max(1.0f, std::abs(1.0f + u.vignetteAmount)) * std::abs(u.exposureGain);
        const auto columnWeight = [gain](float3 column) {
            return gain * (0.2126f * std::abs(column.x) + 0.7152f * std::abs(column.y) + 0.0722f * std::abs(column.z));
        };
        weights = {columnWeight(u.sceneWhiteBalance.c0), columnWeight(u.sceneWhiteBalance.c1),
                   columnWeight(u.sceneWhiteBalance.c2)};
        usable = std::isfinite(weights.x) && std::isfinite(weights.y) && std::isfinite(weights.z);
    }

    // False for NaN input, so such pixels take the full path.
    bool below(float3 rgb, float threshold) const {
        const float bound = weights.x * std::abs(rgb.x) + weights.y * std::abs(rgb.y) + weights.z * std::abs(rgb.z);
        return usable && bound * kMargin < threshold;
    }
};

// ---- the frame as linear light -------------------------------------------------------------

// A frame already decoded into a plane.
struct LinearPlanePixels {
    std::span<const float3> plane;
    std::int32_t width;
    std::int32_t height;
    LuminanceBound bound;

    float3 pixel(std::int32_t x, std::int32_t y) const {
        return plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    // hot[x] = 1 where pixel (x, y) may reach the threshold, 0 where it certainly does not.
    void markHot(std::int32_t y, float threshold, std::uint8_t* hot) const {
        for (std::int32_t x = 0; x < width; ++x) hot[x] = bound.below(pixel(x, y), threshold) ? 0 : 1;
    }
};

// An 8-bit frame, decoded pixel by pixel where needed, so no full-resolution linear plane
// (16 bytes a pixel) ever exists. Its bound comes straight from the bytes, through tables
// of weight times decoded value.
class EncodedImagePixels {
public:
    EncodedImagePixels(const Image8& image, const LuminanceBound& bound)
        : width(image.width()), height(image.height()), image_(image), bound_(bound) {
        for (std::size_t b = 0; b < decoded_.size(); ++b) {
            red_[b] = bound.weights.x * decoded_[b];
            green_[b] = bound.weights.y * decoded_[b];
            blue_[b] = bound.weights.z * decoded_[b];
        }
    }

    const std::int32_t width;
    const std::int32_t height;

    float3 pixel(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = bytes(x, y);
        return {decoded_[p[0]], decoded_[p[1]], decoded_[p[2]]};
    }

    void markHot(std::int32_t y, float threshold, std::uint8_t* hot) const {
        if (!bound_.usable) {
            std::fill(hot, hot + width, std::uint8_t{1});
            return;
        }
        const float limit = threshold / LuminanceBound::kMargin;
        const std::uint8_t* p = bytes(0, y);
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            hot[x] = red_[p[0]] + green_[p[1]] + blue_[p[2]] < limit ? 0 : 1;
        }
    }

    const std::uint8_t* row(std::int32_t y) const { return bytes(0, y); }
    // The largest byte b for which a pixel (b, b, b) has a bound under limit, worked out as
    // markHot does; as the decoded values rise with the byte and rounding keeps order, every
    // pixel with no byte above b stays under it too. -1 when none does or there is no bound.
    std::int32_t coldByte(float limit) const {
        std::int32_t cold = -1;
        for (std::int32_t b = 0; bound_.usable && b < 256; ++b) {
            const auto i = static_cast<std::size_t>(b);
            if (!(red_[i] + green_[i] + blue_[i] < limit)) break;
            cold = b;
        }
        return cold;
    }
    const float* decodeTable() const { return decoded_.data(); }
    // The bound's weight of a decoded red, green and blue value (the tables' factors).
    const LuminanceBound& bound() const { return bound_; }

private:
    const std::uint8_t* bytes(std::int32_t x, std::int32_t y) const { return image_.at(x, y); }

    const Image8& image_;
    LuminanceBound bound_;
    const std::array<float, 256>& decoded_ = decodedBytes();
    std::array<float, 256> red_{}, green_{}, blue_{};
};

// The colour the effects see: after vignette, exposure and scene white balance, at the
// pixel's centre, without negative light. An unrotated vignette uses column terms worked
// out once per frame and a row term per row (the same bits as stagesThreeFour, at a third
// of its pow calls); any other takes stagesThreeFour itself. The column terms live in
// storage the caller keeps between frames.
class StageFourColours {
public:
    StageFourColours(std::int32_t width, std::int32_t height, const PipelineUniforms& u, std::vector<float>& columnTerms)
        : u_(u),
          size_{static_cast<float>(width), static_cast<float>(height)},
          shape_(size_, u),
          split_(u.vignetteAmount != 0.0f && u.vignetteRotation.x == 1.0f && u.vignetteRotation.y == 0.0f),
          columnTerms_(columnTerms) {
        if (!split_) return;
        columnTerms_.resize(static_cast<std::size_t>(width));
        for (std::int32_t x = 0; x < width; ++x) {
            columnTerms_[static_cast<std::size_t>(x)] = shape_.columnTerm(static_cast<float>(x) + 0.5f);
        }
    }

    // The row term for row y; pass it to colour() for the pixels of that row.
    float rowTerm(std::int32_t y) const { return split_ ? shape_.rowTerm(static_cast<float>(y) + 0.5f) : 0.0f; }

    float3 colour(float3 rgb, std::int32_t x, std::int32_t y, float rowTerm) const {
        if (!split_) {
            const float2 position{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            return plsh::max(plsh::stagesThreeFour(rgb, position, size_, u_), 0.0f);
        }
        const float distance = shape_.distance(columnTerms_[static_cast<std::size_t>(x)], rowTerm);
        return plsh::max(plsh::mul(u_.sceneWhiteBalance, rgb * plsh::vignetteExposureGain(distance, u_)), 0.0f);
    }

    // The vectorised glow rows cover a vignette that is off (one gain for the frame) and an
    // unrotated round one (column terms, and square roots only); others stay scalar.
    bool vectorisable() const { return u_.vignetteAmount == 0.0f || (split_ && shape_.round); }
    bool split() const { return split_; }
    const plsh::VignetteShape& shape() const { return shape_; }

private:
    const PipelineUniforms& u_;
    float2 size_;
    plsh::VignetteShape shape_;
    bool split_;
    std::vector<float>& columnTerms_;
};

// ---- cells ----------------------------------------------------------------------------------

// Cell rows begin..end-1 of the glow base: the mean over each 4x4 block of the part above
// mid-grey, S·c with S = smoothstep((Y - 0.5)·2). Blocks past the right or bottom edge
// repeat the last column or row. Sums run row by row, left to right inside a block;
// pixels under the bound would add exactly +0 and are left out.
// hot (frame.width flags) and sums (base.width cells) are the block's scratch.
template <typename Pixels>
void glowBaseRows(const Pixels& frame, const StageFourColours& stageFour, GridPlanes& base, std::int32_t begin,
                  std::int32_t end, std::span<std::uint8_t> hot, std::span<float3> sums) {
    const std::int32_t width = frame.width;
    for (std::int32_t k = begin; k < end; ++k) {
        std::fill(sums.begin(), sums.end(), float3{});
        for (std::int32_t dy = 0; dy < 4; ++dy) {
            const std::int32_t y = std::min(4 * k + dy, frame.height - 1);
            frame.markHot(y, kGlowThreshold, hot.data());
            const float rowTerm = stageFour.rowTerm(y);
            for (std::int32_t i = 0; i < base.width; ++i) {
                float3& sum = sums[static_cast<std::size_t>(i)];
                for (std::int32_t dx = 0; dx < 4; ++dx) {
                    const std::int32_t x = std::min(4 * i + dx, width - 1);
                    if (hot[static_cast<std::size_t>(x)] == 0) continue;
                    const float3 c = stageFour.colour(frame.pixel(x, y), x, y, rowTerm);
                    sum = sum + plsh::smoothstep((plsh::luminance(c) - 0.5f) * 2.0f) * c;
                }
            }
        }
        for (std::int32_t i = 0; i < base.width; ++i) {
            const float3 cell = sums[static_cast<std::size_t>(i)] * (1.0f / 16.0f);
            base.row(0, k)[i] = cell.x;
            base.row(1, k)[i] = cell.y;
            base.row(2, k)[i] = cell.z;
        }
    }
}

// Rows of the vectorised glow work hold whole groups of 32 pixels (eight cells).
std::int32_t paddedWidth(std::int32_t width) { return (width + 31) / 32 * 32; }

// Floats of one block's scratch for the vectorised glow rows: S·c of each pixel and the
// sums of each cell, planar.
std::size_t glowRowFloats(std::int32_t width) {
    const auto padded = static_cast<std::size_t>(paddedWidth(width));
    return 3 * padded + 3 * (padded / 4);
}

// What the vectorised glow rows need of the frame and the grade, the same for every row;
// the caller adds the row, its scratch and the row term.
exact::GlowRow glowRowSetup(const EncodedImagePixels& frame, const StageFourColours& stageFour,
                            const PipelineUniforms& u, const std::vector<float>& columnTerms) {
    exact::GlowRow row;
    row.width = frame.width;
    row.decodeTable = frame.decodeTable();
    row.boundWeights[0] = frame.bound().weights.x;
    row.boundWeights[1] = frame.bound().weights.y;
    row.boundWeights[2] = frame.bound().weights.z;
    row.boundLimit = kGlowThreshold / LuminanceBound::kMargin;
    row.boundUsable = frame.bound().usable;
    row.coldByte = frame.coldByte(row.boundLimit);
    if (stageFour.split()) {
        row.columnTerms = columnTerms.data();
        row.cornerSize = stageFour.shape().cornerSize;
    }
    row.vignetteStart = u.vignetteStart;
    row.vignetteAmount = u.vignetteAmount;
    row.exposureGain = u.exposureGain;
    row.constantGain = plsh::vignetteExposureGain(0.0f, u);
    const plsh::float3 columns[3] = {u.sceneWhiteBalance.c0, u.sceneWhiteBalance.c1, u.sceneWhiteBalance.c2};
    for (int c = 0; c < 3; ++c) {
        row.whiteBalance[c][0] = columns[c].x;
        row.whiteBalance[c][1] = columns[c].y;
        row.whiteBalance[c][2] = columns[c].z;
    }
    return row;
}

// glowBaseRows for 8-bit frames with the per-pixel work and the sums vectorised: the same
// sums to the bit. row comes from glowRowSetup; rows holds glowRowFloats(frame.width)
// floats, hot a flag per group of eight pixels.
void glowBaseRowsAvx2(const EncodedImagePixels& frame, const StageFourColours& stageFour, exact::GlowRow row,
                      GridPlanes& base, std::int32_t begin, std::int32_t end, std::span<float> rows,
                      std::span<std::uint8_t> hot) {
    const auto padded = static_cast<std::size_t>(paddedWidth(frame.width));
    const std::size_t cells = padded / 4;
    float* sums[3];
    for (std::size_t c = 0; c < 3; ++c) {
        row.weighted[c] = rows.data() + c * padded;
        sums[c] = rows.data() + 3 * padded + c * cells;
    }
    row.hotGroups = hot.data();
    std::fill(hot.begin(), hot.end(), std::uint8_t{0});  // the padding's groups stay dark

    for (std::int32_t k = begin; k < end; ++k) {
        std::fill(sums[0], sums[0] + 3 * cells, 0.0f);
        for (std::int32_t dy = 0; dy < 4; ++dy) {
            const std::int32_t y = std::min(4 * k + dy, frame.height - 1);
            row.bytes = frame.row(y);
            row.rowTerm = stageFour.rowTerm(y);
            exact::addGlowRowAvx2(row, sums[0], sums[1], sums[2]);
        }
        for (std::int32_t c = 0; c < 3; ++c) {
            float* out = base.row(c, k);
            for (std::int32_t i = 0; i < base.width; ++i) out[i] = sums[c][static_cast<std::size_t>(i)] * (1.0f / 16.0f);
        }
    }
}

bool avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Cell rows begin..end-1 of the recovery cells: over the four sample pixels, the mean
// highlight weight s = smoothstep((Y - 0.7)/0.3) and s times the red/luminance and
// blue/luminance ratios.
template <typename Pixels>
void recoveryCellRows(const Pixels& frame, const PipelineUniforms& u, const StageFourColours& stageFour,
                      GridPlanes& cells, std::int32_t begin, std::int32_t end) {
    const LuminanceBound bound(u);
    for (std::int32_t k = begin; k < end; ++k) {
        for (std::int32_t i = 0; i < cells.width; ++i) {
            float3 sum{};
            for (const auto& offset : kSampleOffsets) {
                const std::int32_t x = std::min(4 * i + offset[0], frame.width - 1);
                const std::int32_t y = std::min(4 * k + offset[1], frame.height - 1);
                const float3 rgb = frame.pixel(x, y);
                if (bound.below(rgb, kRecoveryThreshold)) continue;  // would add exactly +0
                const float3 c = stageFour.colour(rgb, x, y, stageFour.rowTerm(y));
                const float Y = plsh::luminance(c);
                const float Yd = std::max(Y, 0.001f);
                const float weight = plsh::smoothstep((Y - 0.7f) / 0.3f);
                // Capped so that one deeply coloured highlight cannot push its surroundings'
                // colour far beyond anything a recovered pixel should take on.
                const float ratioR = std::min(c.x / Yd, 3.0f);
                const float ratioB = std::min(c.z / Yd, 3.0f);
                sum = sum + float3{weight, weight * ratioR, weight * ratioB};
            }
            const float3 cell = sum * 0.25f;
            cells.row(0, k)[i] = cell.x;
            cells.row(1, k)[i] = cell.y;
            cells.row(2, k)[i] = cell.z;
        }
    }
}

// Cell rows begin..end-1 of the detail cells: the mean luma of the four sample pixels.
void detailCellRows(std::span<const float> luma, std::int32_t width, std::int32_t height, GridPlanes& cells,
                    std::int32_t begin, std::int32_t end) {
    for (std::int32_t k = begin; k < end; ++k) {
        float* row = cells.row(0, k);
        for (std::int32_t i = 0; i < cells.width; ++i) {
            float sum = 0.0f;
            for (const auto& offset : kSampleOffsets) {
                const std::int32_t x = std::min(4 * i + offset[0], width - 1);
                const std::int32_t y = std::min(4 * k + offset[1], height - 1);
                sum += luma[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            }
            row[i] = sum / 4.0f;
        }
    }
}

// ---- blurred fields -------------------------------------------------------------------------

// field takes the grid's size, keeping its storage where it is large enough.
void reshapeField(GlowImage& field, const GridPlanes& planes) {
    field.width = planes.width;
    field.height = planes.height;
    field.cells.resize(pixelCount(planes.width, planes.height));
}

float3* cellRow(GlowImage& image, std::int32_t y) {
    return image.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
}

// The cells blurred with sigma into field, channel c of the grid into channel c of the
// field; a one-channel grid fills all three.
void blurredField(const GridPlanes& cells, float sigma, WorkerPool* pool, FieldScratch& scratch, GlowImage& field) {
    reshapeField(field, cells);
    gaussianWeights(sigma, scratch.weights);
    const bool grey = cells.channels == 1;
    blurPlanes(cells, scratch.weights, pool, scratch.blur, [&](std::int32_t y, const float* const* rows) {
        float3* out = cellRow(field, y);
        for (std::int32_t x = 0; x < field.width; ++x) {
            out[x] = grey ? float3{rows[0][x], rows[0][x], rows[0][x]} : float3{rows[0][x], rows[1][x], rows[2][x]};
        }
    });
}

void glowFromBase(const GridPlanes& base, const GlowSigmas& sigmas, WorkerPool* pool, FieldScratch& scratch,
                  GlowImages& glow) {
    blurredField(base, sigmas.bloom, pool, scratch, glow.bloom);
    blurredField(base, sigmas.core, pool, scratch, glow.halation);
    // A halation wider than the core glow mixes the two: a bright rim with a soft tail.
    if (sigmas.core < sigmas.halation) {
        gaussianWeights(sigmas.halation, scratch.weights);
        blurPlanes(base, scratch.weights, pool, scratch.blur, [&](std::int32_t y, const float* const* rows) {
            float3* out = cellRow(glow.halation, y);
            for (std::int32_t x = 0; x < glow.halation.width; ++x) {
                out[x] = (out[x] + float3{rows[0][x], rows[1][x], rows[2][x]}) * 0.5f;
            }
        });
    }
}

template <typename Pixels>
void glowOf(const Pixels& frame, const PipelineUniforms& u, WorkerPool* pool, FieldScratch& scratch,
            GlowImages& glow) {
    GridPlanes& base = scratch.cells;
    base.reshape(glowSize(frame.width), glowSize(frame.height), 3);
    const StageFourColours stageFour(frame.width, frame.height, u, scratch.columnTerms);
    const auto width = static_cast<std::size_t>(frame.width);
    const auto cells = static_cast<std::size_t>(base.width);
    const auto blocks = static_cast<std::size_t>(blockCount(pool, base.height));
    if constexpr (std::is_same_v<Pixels, EncodedImagePixels>) {
        if (avx2Available() && stageFour.vectorisable()) {
            const auto padded = static_cast<std::size_t>(paddedWidth(frame.width));
            scratch.columnTerms.resize(padded);  // the padding's terms are never used
            const std::size_t groups = padded / 8;
            const std::size_t floats = glowRowFloats(frame.width);
            scratch.glowRows.resize(blocks * floats);
            scratch.hot.resize(blocks * groups);
            const exact::GlowRow setup = glowRowSetup(frame, stageFour, u, scratch.columnTerms);
            forEachBlock(pool, base.height, [&](std::int32_t begin, std::int32_t end, std::size_t block) {
                glowBaseRowsAvx2(frame, stageFour, setup, base, begin, end,
                                 std::span(scratch.glowRows).subspan(block * floats, floats),
                                 std::span(scratch.hot).subspan(block * groups, groups));
            });
            glowFromBase(base, glowSigmas(u, frame.width), pool, scratch, glow);
            return;
        }
    }
    scratch.hot.resize(blocks * width);
    scratch.sums.resize(blocks * cells);
    forEachBlock(pool, base.height, [&](std::int32_t begin, std::int32_t end, std::size_t block) {
        glowBaseRows(frame, stageFour, base, begin, end, std::span(scratch.hot).subspan(block * width, width),
                     std::span(scratch.sums).subspan(block * cells, cells));
    });
    glowFromBase(base, glowSigmas(u, frame.width), pool, scratch, glow);
}

template <typename Pixels>
void recoveryOf(const Pixels& frame, const PipelineUniforms& u, WorkerPool* pool, FieldScratch& scratch,
                GlowImage& recovery) {
    GridPlanes& cells = scratch.cells;
    cells.reshape(glowSize(frame.width), glowSize(frame.height), 3);
    const StageFourColours stageFour(frame.width, frame.height, u, scratch.columnTerms);
    forEachBlock(pool, cells.height, [&](std::int32_t begin, std::int32_t end, std::size_t) {
        recoveryCellRows(frame, u, stageFour, cells, begin, end);
    });
    blurredField(cells, recoverySigma(u, frame.width), pool, scratch, recovery);
}

void detailOf(std::span<const float> luma, std::int32_t width, std::int32_t height, const PipelineUniforms& u,
              WorkerPool* pool, FieldScratch& scratch, GlowImage& detail) {
    GridPlanes& cells = scratch.cells;
    cells.reshape(glowSize(width), glowSize(height), 1);
    forEachBlock(pool, cells.height, [&](std::int32_t begin, std::int32_t end, std::size_t) {
        detailCellRows(luma, width, height, cells, begin, end);
    });
    blurredField(cells, detailSigma(u, width), pool, scratch, detail);
}

}  // namespace

GlowSigmas glowSigmas(const PipelineUniforms& uniforms, std::int32_t width) {
    const float q = cellsPerWidthUnit(width);
    return {uniforms.glowRadius.x * q, kCoreRadius * q, uniforms.glowRadius.y * q};
}

float recoverySigma(const PipelineUniforms& uniforms, std::int32_t width) {
    return uniforms.recoveryRadius * cellsPerWidthUnit(width);
}

float detailSigma(const PipelineUniforms& uniforms, std::int32_t width) {
    return uniforms.detailRadius * cellsPerWidthUnit(width);
}

GlowImages computeGlow(std::span<const float3> linear, std::int32_t width, std::int32_t height,
                       const PipelineUniforms& uniforms) {
    checkPlane(linear.size(), width, height);
    GlowImages glow;
    if (linear.empty()) return glow;
    FieldScratch scratch;
    glowOf(LinearPlanePixels{linear, width, height, LuminanceBound(uniforms)}, uniforms, &WorkerPool::shared(), scratch,
           glow);
    return glow;
}

GlowImage computeRecoveryField(std::span<const float3> linear, std::int32_t width, std::int32_t height,
                               const PipelineUniforms& uniforms) {
    checkPlane(linear.size(), width, height);
    GlowImage recovery;
    if (linear.empty()) return recovery;
    FieldScratch scratch;
    recoveryOf(LinearPlanePixels{linear, width, height, LuminanceBound(uniforms)}, uniforms, &WorkerPool::shared(),
               scratch, recovery);
    return recovery;
}

GlowImage computeDetailField(std::span<const float> luma, std::int32_t width, std::int32_t height,
                             const PipelineUniforms& uniforms) {
    checkPlane(luma.size(), width, height);
    GlowImage detail;
    if (luma.empty()) return detail;
    FieldScratch scratch;
    detailOf(luma, width, height, uniforms, &WorkerPool::shared(), scratch, detail);
    return detail;
}

std::vector<float> lumaPlane(const Image8& image, WorkerPool& pool) {
    std::vector<float> luma;
    lumaPlane(image, pool, luma);
    return luma;
}

void lumaPlane(const Image8& image, WorkerPool& pool, std::vector<float>& luma) {
    luma.resize(image.pixelCount());
    const auto width = static_cast<std::size_t>(image.width());
    forEachBlock(&pool, image.height(), [&](std::int32_t begin, std::int32_t end, std::size_t) {
        for (std::size_t i = static_cast<std::size_t>(begin) * width; i < static_cast<std::size_t>(end) * width; ++i) {
            luma[i] = lumaOfBytes(image.data() + 3 * i);
        }
    });
}

FrameFields computeFrameFields(const Image8& image, const PipelineUniforms& u, WorkerPool& pool) {
    FrameFields fields;
    computeFrameFields(image, u, pool, fields);
    return fields;
}

void computeFrameFields(const Image8& image, const PipelineUniforms& u, WorkerPool& pool, FrameFields& fields) {
    const bool glowWanted = u.bloomAmount > 0.0f || u.halationAmount > 0.0f;
    const bool lumaWanted = u.sharpness != 0.0f || u.textureDetail != 0.0f;
    // A field the grade does not use is left empty, its storage kept for a later frame.
    fields.glow.bloom.cells.clear();
    fields.glow.halation.cells.clear();
    fields.recovery.cells.clear();
    fields.detailBlur.cells.clear();
    fields.luma.clear();
    if (image.empty()) return;
    if (lumaWanted) lumaPlane(image, pool, fields.luma);

    const EncodedImagePixels frame(image, LuminanceBound(u));
    if (glowWanted) glowOf(frame, u, &pool, fields.scratch, fields.glow);
    if (u.highlightRecovery > 0.0f) recoveryOf(frame, u, &pool, fields.scratch, fields.recovery);
    if (u.textureDetail != 0.0f) {
        detailOf(fields.luma, image.width(), image.height(), u, &pool, fields.scratch, fields.detailBlur);
    }
}

}  // namespace plab::pipeline
