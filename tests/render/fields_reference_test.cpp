// The fast fields (planar blurs over the worker pool, 8-bit frames decoded a row at a
// time, dark pixels skipped by a luminance bound) against a plain reference written
// straight from the definitions: cell by cell, pixel by pixel, one float3 at a time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/chain/pixel_stages.h"
#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/render/fields.h"
#include "engine/render/worker_pool.h"

namespace plab::pipeline {
namespace {

using plsh::float2;
using plsh::float3;
using plsh::PipelineUniforms;

// ---- reference -----------------------------------------------------------------------------

struct Frame {
    // Row-major: pixel (x, y) sits at y * width + x in linear and luma, so both need width *
    // height entries before a reference function reads them.
    std::int32_t width, height;
    std::vector<float3> linear;  // decoded with the exact curve
    std::vector<float> luma;     // of the encoded bytes
    // The bytes that linear and luma are derived from; makeFrame fills this first.
    Image8 image;
};

// Clamps at the far edges alone, so x and y must not be negative and the frame must not be empty.
// On a frame 5 wide, x = 7 reads column 4.
float3 referencePixel(const Frame& f, std::int32_t x, std::int32_t y) {
    return f.linear[static_cast<std::size_t>(std::min(y, f.height - 1) * f.width + std::min(x, f.width - 1))];
}

// Clamps before forming p, so a position past the edge repeats the edge pixel's vignette as well
// as its colour. Unclamped, the same pixel would be graded as if it lay outside the frame.
float3 referenceStageFour(const Frame& f, std::int32_t x, std::int32_t y, const PipelineUniforms& u) {
    const std::int32_t cx = std::min(x, f.width - 1);
    const std::int32_t cy = std::min(y, f.height - 1);
    const float2 p{static_cast<float>(cx) + 0.5f, static_cast<float>(cy) + 0.5f};
    const float2 size{static_cast<float>(f.width), static_cast<float>(f.height)};
    // White balance with negative terms can push a channel below zero; the floor keeps such light
    // out of the sums and ratios built on this result.
    return plsh::max(plsh::stagesThreeFour(referencePixel(f, cx, cy), p, size, u), 0.0f);
}

// Separable blur: rows first into a scratch grid, then columns of that grid. The weights hold the
// centre and one side of the kernel, which is mirrored here; at() repeats the edge cell for reads
// outside.
GlowImage referenceBlur(const GlowImage& in, float sigma) {
    const std::vector<float> w = gaussianWeights(sigma);
    const auto r = static_cast<std::int32_t>(w.size()) - 1;
    // Copied for its size and cell count. The sums keep reading the untouched input, since a cell
    // already blurred must not feed its neighbours.
    GlowImage across = in;
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            float3 sum = w[0] * in.at(x, y);
            // The two mirrored neighbours are added before weighting. Regrouping this changes the
            // rounding, which matters against a tolerance of about one part in a million.
            for (std::int32_t i = 1; i <= r; ++i) sum = sum + w[static_cast<std::size_t>(i)] * (in.at(x - i, y) + in.at(x + i, y));
            across.cells[static_cast<std::size_t>(y * in.width + x)] = sum;
        }
    }
    GlowImage out = in;
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            float3 sum = w[0] * across.at(x, y);
            for (std::int32_t i = 1; i <= r; ++i) {
                sum = sum + w[static_cast<std::size_t>(i)] * (across.at(x, y - i) + across.at(x, y + i));
            }
            out.cells[static_cast<std::size_t>(y * in.width + x)] = sum;
        }
    }
    return out;
}

// Calls cell(i, k) for each cell of the quarter-size grid. Rows must stay the outer loop, because
// push_back has to produce the k * width + i order that the blur indexes.
template <typename Cell>
GlowImage referenceCells(const Frame& f, Cell cell) {
    GlowImage grid{glowSize(f.width), glowSize(f.height), {}};
    for (std::int32_t k = 0; k < grid.height; ++k)
        for (std::int32_t i = 0; i < grid.width; ++i) grid.cells.push_back(cell(i, k));
    return grid;
}

// The four {x, y} positions sampled in a 4x4 block. Block 1 of a row reads columns 5 and 7; the
// users clamp these at the frame edge.
constexpr std::int32_t kOffsets[4][2] = {{1, 1}, {3, 1}, {1, 3}, {3, 3}};

// Averages the thresholded light of 4x4 blocks, then blurs that one base grid at up to three
// widths.
GlowImages referenceGlow(const Frame& f, const PipelineUniforms& u) {
    const GlowImage base = referenceCells(f, [&](std::int32_t i, std::int32_t k) {
        float3 sum{};
        for (std::int32_t dy = 0; dy < 4; ++dy) {
            for (std::int32_t dx = 0; dx < 4; ++dx) {
                const float3 c = referenceStageFour(f, 4 * i + dx, 4 * k + dy, u);
                // A soft threshold on luminance: 0.5 or less gives nothing, 0.75 gives half the
                // colour, 1.0 and above gives all of it.
                sum = sum + plsh::smoothstep((plsh::luminance(c) - 0.5f) * 2.0f) * c;
            }
        }
        // The divisor stays 16 for blocks that overhang the frame, because clamped reads repeat
        // edge pixels instead of dropping out.
        return sum * (1.0f / 16.0f);
    });
    const GlowSigmas s = glowSigmas(u, f.width);
    GlowImages glow{referenceBlur(base, s.bloom), referenceBlur(base, s.core)};
    // Halation starts as the core blur and stays so unless its own sigma is wider; otherwise it
    // becomes the mean of the core and wide blurs.
    if (s.core < s.halation) {
        const GlowImage wide = referenceBlur(base, s.halation);
        for (std::size_t n = 0; n < wide.cells.size(); ++n) {
            glow.halation.cells[n] = (glow.halation.cells[n] + wide.cells[n]) * 0.5f;
        }
    }
    return glow;
}

// Each cell holds a highlight weight in x, and the red and blue to luminance ratios, scaled by
// that weight, in y and z.
GlowImage referenceRecovery(const Frame& f, const PipelineUniforms& u) {
    return referenceBlur(referenceCells(f,
                                        [&](std::int32_t i, std::int32_t k) {
                                            float3 sum{};
                                            for (const auto& o : kOffsets) {
                                                const float3 c = referenceStageFour(f, 4 * i + o[0], 4 * k + o[1], u);
                                                const float Y = plsh::luminance(c);
                                                // Keeps the divisions below finite for black pixels.
                                                const float Yd = std::max(Y, 0.001f);
                                                // The weight rises from 0 at luminance 0.7 through
                                                // 0.5 at 0.85 to 1 at 1.0.
                                                const float s = plsh::smoothstep((Y - 0.7f) / 0.3f);
                                                // Ratios are capped at 3 and scaled by s, so a dim
                                                // pixel adds nothing to the cell. A grey pixel of
                                                // luminance 0.85 adds (0.5, 0.5, 0.5).
                                                sum = sum + float3{s, s * std::min(c.x / Yd, 3.0f),
                                                                   s * std::min(c.z / Yd, 3.0f)};
                                            }
                                            return sum * 0.25f;
                                        }),
                         recoverySigma(u, f.width));
}

// Works on the luma of the encoded bytes, not on graded colour, so exposure, white balance and
// vignette do not enter; u serves the blur's sigma alone.
GlowImage referenceDetail(const Frame& f, const PipelineUniforms& u) {
    return referenceBlur(referenceCells(f,
                                        [&](std::int32_t i, std::int32_t k) {
                                            float sum = 0.0f;
                                            for (const auto& o : kOffsets) {
                                                // Indexes luma directly, so it clamps here. On a
                                                // frame 5 wide, block 1 asks for columns 5 and 7 and
                                                // reads column 4 for both.
                                                const std::int32_t x = std::min(4 * i + o[0], f.width - 1);
                                                const std::int32_t y = std::min(4 * k + o[1], f.height - 1);
                                                sum += f.luma[static_cast<std::size_t>(y * f.width + x)];
                                            }
                                            const float mean = sum / 4.0f;
                                            return float3{mean, mean, mean};
                                        }),
                         detailSigma(u, f.width));
}

// ---- fixtures ---------------------------------------------------------------------------------

// Hash noise over a bright-to-dark ramp with a clipped, coloured patch: every cell sees a
// mix of pixels below and above the glow and recovery thresholds.
Frame makeFrame(std::int32_t width, std::int32_t height) {
    Frame f{width, height, {}, {}, Image8(width, height)};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // The factor gives pixels distinct seeds as long as the width stays at or below 7919.
            const std::uint32_t h = plsh::pcgHash(static_cast<std::uint32_t>(y * 7919 + x));
            // Strict bounds with integer division: 37x23 gets columns 13 to 17 of rows 0 to 10,
            // while 1x1 and 5x3 get no patch.
            const bool patch = x > width / 3 && x < width / 2 && y < height / 2;
            const float ramp = 255.0f * (1.0f - static_cast<float>(y) / static_cast<float>(height));
            for (std::uint32_t c = 0; c < 3; ++c) {
                // Six bits from a separate byte of the hash per channel, giving noise from -32 to
                // 31.
                const float noise = static_cast<float>((h >> (8 * c)) & 0x3f) - 32.0f;
                const float value = patch ? (c == 0 ? 255.0f : 200.0f + noise) : ramp + noise;
                // The clamp must precede the cast: converting a float outside 0 to 255 to a byte
                // is undefined.
                f.image.at(x, y)[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
            }
        }
    }
    // Derived from the stored bytes, after truncation, so the plane and image paths start from the
    // same values.
    for (std::size_t i = 0; i < f.image.pixels().size(); i += 3) {
        const std::uint8_t* p = &f.image.pixels()[i];
        const float3 encoded{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
        f.linear.push_back(plsh::srgbDecode(encoded));
        f.luma.push_back(plsh::luminance(encoded));
    }
    return f;
}

struct UniformCase {
    const char* name;
    void (*adjust)(PipelineUniforms&);
};

// Entry 0 must stay free of adjustments, since later tests take it as their plain base.
const UniformCase kUniformCases[] = {
    {"neutral", [](PipelineUniforms&) {}},
    {"wide glow, darkening vignette",
     [](PipelineUniforms& u) {
         u.glowRadius = {0.1f, 0.05f};
         u.vignetteAmount = -0.6f;
         u.vignetteStart = 0.4f;
     }},
    {"brightening square vignette, exposure",
     [](PipelineUniforms& u) {
         u.vignetteAmount = 0.8f;
         u.vignettePower = 6.0f;
         u.exposureGain = 2.5f;
     }},
    {"halation narrower than the core, tinted white balance with negative terms",
     [](PipelineUniforms& u) {
         // At width 160 this halation sigma is 0.04 cells, below the core's 0.125, so the wide
         // blur is skipped.
         u.glowRadius = {0.02f, 0.001f};
         u.sceneWhiteBalance = {{1.3f, -0.05f, 0.01f}, {-0.1f, 1.0f, -0.02f}, {0.02f, -0.08f, 0.7f}};
     }},
    {"dark exposure", [](PipelineUniforms& u) { u.exposureGain = 0.3f; }},
    {"rotated off-centre oval vignette",
     [](PipelineUniforms& u) {
         u.vignetteAmount = 0.7f;
         u.vignettePower = 4.5f;
         u.vignetteOval = 0.6f;
         u.vignetteCenter = {0.3f, 0.65f};
         u.vignetteRotation = {0.8660254f, 0.5f};
         u.exposureGain = 1.8f;
     }},
};

// Relative, with a floor: 2.0 allows 2e-6, while anything below 0.001, zero included, allows 1e-9.
float tolerance(float expected) { return 1e-6f * std::max(std::abs(expected), 1e-3f); }

// A failed ASSERT leaves this helper, not the calling test. Reporting stops after five bad cells,
// and a NaN counts as bad because its comparisons are false.
void expectSameField(const GlowImage& actual, const GlowImage& expected, const std::string& what) {
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    ASSERT_EQ(actual.cells.size(), expected.cells.size()) << what;
    int reported = 0;
    for (std::size_t n = 0; n < expected.cells.size() && reported < 5; ++n) {
        const float3 a = actual.cells[n];
        const float3 e = expected.cells[n];
        const bool close = std::abs(a.x - e.x) <= tolerance(e.x) && std::abs(a.y - e.y) <= tolerance(e.y) &&
                           std::abs(a.z - e.z) <= tolerance(e.z);
        if (!close) {
            ++reported;
            ADD_FAILURE() << what << " cell " << n << ": (" << a.x << ", " << a.y << ", " << a.z << ") expected ("
                          << e.x << ", " << e.y << ", " << e.z << ")";
        }
    }
}

// The vectorised rows of 8-bit frames promise the scalar rows' sums to the bit.
void expectIdenticalField(const GlowImage& actual, const GlowImage& expected, const std::string& what) {
    ASSERT_EQ(actual.cells.size(), expected.cells.size()) << what;
    std::size_t differing = 0;
    for (std::size_t n = 0; n < expected.cells.size(); ++n) {
        const float3 a = actual.cells[n];
        const float3 e = expected.cells[n];
        if (a.x != e.x || a.y != e.y || a.z != e.z) ++differing;
    }
    EXPECT_EQ(differing, 0u) << what << ": cells not identical to the bit";
}

// Order matters: the radii come before adjust so a case can replace them, the amounts after it so
// no case can switch a field off. Bloom alone is enough to build both glow grids.
PipelineUniforms everyFieldOn(const UniformCase& c) {
    PipelineUniforms u = buildUniforms(style::Style{}, style::SceneCorrection{});
    u.glowRadius = {0.04f, 0.025f};
    c.adjust(u);
    u.bloomAmount = 0.5f;
    u.highlightRecovery = 0.5f;
    u.sharpness = 0.5f;
    u.textureDetail = 0.5f;
    return u;
}

// ---- tests ---------------------------------------------------------------------------------------

TEST(FieldsAgainstReference, PlaneAndImagePathsMatchThePlainDefinitions) {
    WorkerPool pool(3);  // more blocks than rows on the small frames, several per thread on the large
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{37, 23}, std::pair{160, 90}}) {
        const Frame f = makeFrame(width, height);
        for (const UniformCase& c : kUniformCases) {
            const std::string what = std::string(c.name) + " at " + std::to_string(width) + "x" + std::to_string(height);
            const PipelineUniforms u = everyFieldOn(c);
            const GlowImages glow = referenceGlow(f, u);
            const GlowImage recovery = referenceRecovery(f, u);
            const GlowImage detail = referenceDetail(f, u);

            const GlowImages planeGlow = computeGlow(f.linear, width, height, u);
            expectSameField(planeGlow.bloom, glow.bloom, "plane bloom, " + what);
            expectSameField(planeGlow.halation, glow.halation, "plane halation, " + what);
            expectSameField(computeRecoveryField(f.linear, width, height, u), recovery, "plane recovery, " + what);
            expectSameField(computeDetailField(f.luma, width, height, u), detail, "plane detail, " + what);

            const FrameFields fields = computeFrameFields(f.image, u, pool);
            expectSameField(fields.glow.bloom, glow.bloom, "image bloom, " + what);
            expectSameField(fields.glow.halation, glow.halation, "image halation, " + what);
            // Bit equality is asked between the two fast paths for glow; against the reference,
            // rounding may differ within the tolerance.
            expectIdenticalField(fields.glow.bloom, planeGlow.bloom, "image against plane bloom, " + what);
            expectIdenticalField(fields.glow.halation, planeGlow.halation, "image against plane halation, " + what);
            expectSameField(fields.recovery, recovery, "image recovery, " + what);
            expectSameField(fields.detailBlur, detail, "image detail, " + what);
            // Exact comparison, so the image path must compute luma with the same float results as
            // makeFrame.
            EXPECT_EQ(fields.luma, f.luma) << what;
        }
    }
}

TEST(FieldsAgainstReference, LargeKernelsOnAPhotoSizedGrid) {
    // A kernel far wider than the grid, and rows split over the pool.
    WorkerPool pool(2);
    const Frame f = makeFrame(601, 203);
    PipelineUniforms u = everyFieldOn(kUniformCases[0]);
    // Bloom sigma is about 45 cells, a kernel radius of 136 on a 151x51 grid, so each column sum
    // reads past both the top and the bottom.
    u.glowRadius = {0.3f, 0.12f};
    const GlowImages glow = referenceGlow(f, u);
    const FrameFields fields = computeFrameFields(f.image, u, pool);
    expectSameField(fields.glow.bloom, glow.bloom, "bloom");
    expectSameField(fields.glow.halation, glow.halation, "halation");
}

TEST(ComputeFrameFields, BuildsOnlyWhatTheGradeUses) {
    WorkerPool pool(2);
    const Frame f = makeFrame(20, 12);
    const struct {
        const char* name;
        // Either glow amount builds both glow grids. Sharpness needs luma alone; texture needs
        // luma and its blur.
        float bloom, halation, recovery, sharpness, texture;
        bool glow, hasRecovery, luma, detail;
    } cases[] = {
        {"nothing", 0, 0, 0, 0, 0, false, false, false, false},
        {"bloom", 0.5f, 0, 0, 0, 0, true, false, false, false},
        {"halation", 0, 0.5f, 0, 0, 0, true, false, false, false},
        {"recovery", 0, 0, 0.5f, 0, 0, false, true, false, false},
        {"sharpness", 0, 0, 0, -0.5f, 0, false, false, true, false},
        {"texture", 0, 0, 0, 0, -0.5f, false, false, true, true},
    };
    for (const auto& c : cases) {
        PipelineUniforms u = buildUniforms(style::Style{}, style::SceneCorrection{});
        u.bloomAmount = c.bloom;
        u.halationAmount = c.halation;
        u.highlightRecovery = c.recovery;
        // The table's sharpness and texture amounts are negative, so a field must be built for any
        // nonzero amount, not just a positive one.
        u.sharpness = c.sharpness;
        u.textureDetail = c.texture;
        const FrameFields fields = computeFrameFields(f.image, u, pool);
        EXPECT_EQ(!fields.glow.bloom.empty(), c.glow) << c.name;
        EXPECT_EQ(!fields.glow.halation.empty(), c.glow) << c.name;
        EXPECT_EQ(!fields.recovery.empty(), c.hasRecovery) << c.name;
        EXPECT_EQ(!fields.luma.empty(), c.luma) << c.name;
        EXPECT_EQ(!fields.detailBlur.empty(), c.detail) << c.name;
    }
}

TEST(ComputeFrameFields, EmptyImagesGiveNoFields) {
    WorkerPool pool(2);
    const PipelineUniforms u = everyFieldOn(kUniformCases[0]);
    // Covers zero in both dimensions and in one at a time. The uniforms ask for the fields checked
    // below, so their absence comes from the image.
    for (const Image8& empty : {Image8{}, Image8(0, 7), Image8(9, 0)}) {
        const FrameFields fields = computeFrameFields(empty, u, pool);
        EXPECT_TRUE(fields.glow.bloom.empty());
        EXPECT_TRUE(fields.recovery.empty());
        EXPECT_TRUE(fields.detailBlur.empty());
        EXPECT_TRUE(fields.luma.empty());
    }
}

}  // namespace
}  // namespace plab::pipeline
