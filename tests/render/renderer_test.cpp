#include "engine/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/makeup/makeup_shape.h"

#include "engine/chain/pixel_stages.h"
#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/lut/cube.h"
#include "engine/render/worker_pool.h"

namespace plab::pipeline {
namespace {

using plsh::float3;
using plsh::PipelineUniforms;

// A small frame with gradients, a bright patch and a skin-like patch. Values stay within
// 40..240 so that a mild grade never produces a black pixel.
Image8 testImage(std::int32_t width, std::int32_t height) {
    Image8 image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &image.bytes()[static_cast<std::size_t>((y * width + x) * 3)];
            p[0] = static_cast<std::uint8_t>(40 + (x * 200) / std::max(width - 1, 1));
            p[1] = static_cast<std::uint8_t>(40 + (y * 200) / std::max(height - 1, 1));
            p[2] = static_cast<std::uint8_t>(40 + ((x * 7 + y * 13) % 200));
            if (x < width / 3 && y < height / 3) p[0] = p[1] = p[2] = 240;  // highlight
            if (x > width / 2 && y > height / 2) {                            // skin-like tone
                p[0] = 200;
                p[1] = 150;
                p[2] = 120;
            }
        }
    }
    return image;
}

Image8 uniformImage(std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Image8 image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return image;
}

PipelineUniforms neutralUniforms() { return buildUniforms(style::Style{}, style::SceneCorrection{}); }

// A grade that builds every field and runs grain inside the pixel chain.
PipelineUniforms fullGrade() {
    style::Style s;
    s.contrast = 20;
    s.saturation = 15;
    s.vignette.amount = -40;
    s.bloom.amount = 60;
    s.halation.amount = 50;
    s.halation.size = 40;
    s.highlightRecovery = 50;
    s.sharpness = 40;
    s.textureDetail = 30;
    s.grain.amount = 60;
    s.grain.size = 0;  // a one-pixel lattice makes the grain vary from pixel to pixel
    return buildUniforms(s, style::SceneCorrection{10, 0, 0});
}

// A 2x2x2 table that inverts every colour.
lut::CubeLut invertingLut() {
    lut::CubeLut table;
    table.size = 2;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                table.table.push_back({1.0f - static_cast<float>(r), 1.0f - static_cast<float>(g), 1.0f - static_cast<float>(b)});
            }
    return table;
}

Image8 render(const Image8& image, const PipelineUniforms& u, std::uint32_t frame, const lut::CubeLut* table = nullptr,
              std::span<const std::uint8_t> mask = {}) {
    return renderSrgbImage(image, u, frame, table, mask, nullptr);
}

double meanByte(const Image8& image) {
    double sum = 0;
    for (const std::uint8_t v : image.pixels()) sum += v;
    return sum / static_cast<double>(image.pixels().size());
}

// ---- row partition and worker pool ----------------------------------------------------------

TEST(RowBlocks, SplitsRowsIntoEqualBlocksAndDropsEmptyOnes) {
    const struct {
        std::int32_t height, workers;
        std::vector<RowRange> blocks;
    } cases[] = {
        {5, 16, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},  // one row per worker, eleven idle
        {10, 4, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
        {9, 4, {{0, 3}, {3, 6}, {6, 9}}},                    // a fourth block would be empty
        {8, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
        {100, 1, {{0, 100}}},
        {3, 0, {{0, 3}}},                                      // at least one worker
        // At most sixteen workers: two rows each rather than one.
        {20, 64, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 12}, {12, 14}, {14, 16}, {16, 18}, {18, 20}}},
        {0, 4, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rowBlocks(c.height, c.workers), c.blocks) << c.height << " rows, " << c.workers << " workers";
    }
}

TEST(WorkerPool, RunsEveryTaskExactlyOnce) {
    for (const std::int32_t concurrency : {0, 1, 2, 5}) {
        WorkerPool pool(concurrency);
        EXPECT_EQ(pool.concurrency(), std::max(concurrency, 1));
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            std::vector<std::atomic<int>> runs(count);
            pool.run(count, [&](std::size_t i) { runs[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << concurrency << "/" << i;
        }
    }
}

TEST(WorkerPool, RethrowsAFailureAfterTheOtherTasksFinished) {
    WorkerPool pool(3);
    std::atomic<int> finished{0};
    const auto task = [&](std::size_t i) {
        if (i == 2) throw std::runtime_error("task 2 failed");
        finished.fetch_add(1);
    };
    EXPECT_THROW(pool.run(8, task), std::runtime_error);
    EXPECT_EQ(finished.load(), 7);
    // The pool is still usable afterwards.
    finished = 0;
    pool.run(4, [&](std::size_t) { finished.fetch_add(1); });
    EXPECT_EQ(finished.load(), 4);
}

TEST(WorkerPool, SeveralCallersShareOnePool) {
    WorkerPool pool(3);
    std::vector<std::thread> callers;
    std::vector<std::vector<int>> results(4);
    for (std::size_t c = 0; c < results.size(); ++c) {
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round) {
                std::vector<int> values(16, 0);
                pool.run(values.size(), [&](std::size_t i) { values[i] = static_cast<int>(c * 100 + i); });
                results[c] = values;
            }
        });
    }
    for (std::thread& t : callers) t.join();
    for (std::size_t c = 0; c < results.size(); ++c)
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(results[c][i], static_cast<int>(c * 100 + i));
}

// ---- short-cuts and input checks ------------------------------------------------------------

TEST(RenderSrgbImage, IdentityGradeCopiesTheBytesForAnyFrame) {
    const PipelineUniforms u = neutralUniforms();
    ASSERT_EQ(u.identity, 1);
    const Image8 image = testImage(13, 7);
    const lut::CubeLut table = invertingLut();  // lutAmount is 0 in an identity grade
    const std::vector<std::uint8_t> mask(13 * 7, 255);
    for (const std::uint32_t frame : {0u, 1u, 2u, 12345u, 0xFFFFFFFFu}) {
        const Image8 out = renderSrgbImage(image, u, frame, &table, mask, nullptr);
        EXPECT_EQ(out.width(), 13);
        EXPECT_EQ(out.height(), 7);
        EXPECT_EQ(out.pixels(), image.pixels()) << "frame " << frame;
    }
}

TEST(RenderSrgbImage, IdentityGradeWithAMakeupShapeStillCopiesUntouchedPixels) {
    // The all-zero shape draws nothing, so an identity grade still copies every pixel.
    const plsh::MakeupShape shape{};
    const Image8 image = testImage(11, 6);
    const Image8 out = renderSrgbImage(image, neutralUniforms(), 7, nullptr, {}, &shape);
    EXPECT_EQ(out.pixels(), image.pixels());
}

TEST(RenderSrgbImage, EmptyImagesGiveEmptyResults) {
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{3, 0}}) {
        const Image8 out = render(Image8(w, h), fullGrade(), 1);
        EXPECT_EQ(out.width(), w);
        EXPECT_EQ(out.height(), h);
        EXPECT_TRUE(out.pixels().empty());
    }
}

// ---- mask -------------------------------------------------------------------------------------

TEST(RenderSrgbImage, MaskOfTheWrongLengthIsIgnored) {
    // A skin model centred on the patch's colour, and an undertone that turns skin hues.
    const Image8 image = uniformImage(8, 6, 200, 150, 120);
    const float3 skin = plsh::oklabFromLinear(plsh::srgbDecode(float3{200 / 255.0f, 150 / 255.0f, 120 / 255.0f}));
    style::Style s;
    s.skinTone.undertone = 100;
    PipelineUniforms u = buildUniforms(s, {});
    u.skinStrength = 1.0f;
    u.skinCenter = {skin.y, skin.z};
    u.skinInverseCovariance[0] = 400.0f;
    u.skinInverseCovariance[2] = 400.0f;
    u.skinHue = plsh::hueDegrees(skin.y, skin.z);
    u.skinChroma = plsh::chroma(skin.y, skin.z);

    const std::size_t n = 8 * 6;
    const Image8 withoutMask = render(image, u, 3);
    const std::vector<std::uint8_t> fullMask(n, 255);
    ASSERT_NE(render(image, u, 3, nullptr, fullMask).pixels(), withoutMask.pixels()) << "the mask must matter here";

    for (const std::size_t length : {n - 1, n + 1, 3 * n, std::size_t{1}}) {
        const std::vector<std::uint8_t> mask(length, 255);
        EXPECT_EQ(render(image, u, 3, nullptr, mask).pixels(), withoutMask.pixels()) << "mask length " << length;
    }
}

// ---- LUT and grain ----------------------------------------------------------------------------

TEST(RenderSrgbImage, LutAtAmountZeroIsIgnoredAndGrainStaysInTheChain) {
    PipelineUniforms u = fullGrade();
    ASSERT_GT(u.grainAmount, 0.0f);
    u.lutAmount = 0.0f;
    const Image8 image = testImage(24, 16);
    const lut::CubeLut table = invertingLut();
    // With the LUT ignored, grain is applied inside the chain exactly as without a LUT.
    EXPECT_EQ(render(image, u, 5, &table).pixels(), render(image, u, 5).pixels());
}

TEST(RenderSrgbImage, ActiveLutIsAppliedByItsAmount) {
    const Image8 dark = uniformImage(6, 4, 50, 50, 50);
    PipelineUniforms u = neutralUniforms();
    u.identity = 0;
    const lut::CubeLut table = invertingLut();
    const struct {
        float amount;
        double mean;  // expected mean byte, within the dither
    } cases[] = {{0.0f, 50.0}, {1.0f, 205.0}, {0.5f, 127.5}};
    for (const auto& c : cases) {
        u.lutAmount = c.amount;
        EXPECT_NEAR(meanByte(render(dark, u, 0, &table)), c.mean, 0.6) << c.amount;
    }
}

// Bytes of the grain render minus bytes of the grain-free render of the same frame.
std::vector<int> grainPattern(const Image8& image, PipelineUniforms u, std::uint32_t frame, const lut::CubeLut* table) {
    const Image8 grained = render(image, u, frame, table);
    u.grainAmount = 0.0f;
    const Image8 plain = render(image, u, frame, table);
    std::vector<int> pattern;
    for (std::size_t i = 0; i < plain.pixels().size(); ++i) pattern.push_back(grained.pixels()[i] - plain.pixels()[i]);
    return pattern;
}

TEST(RenderSrgbImage, WithAnActiveLutANewGrainSeedChangesTheOutput) {
    PipelineUniforms u = fullGrade();
    u.lutAmount = 1.0f;
    const lut::CubeLut table = invertingLut();
    const Image8 image = testImage(32, 24);

    const std::vector<int> frame0 = grainPattern(image, u, 0, &table);
    const std::vector<int> frame1 = grainPattern(image, u, 1, &table);
    EXPECT_NE(frame0, std::vector<int>(frame0.size(), 0)) << "grain applied after the LUT";
    EXPECT_NE(frame0, frame1) << "the grain pattern follows the frame number";
}

// ---- dither -----------------------------------------------------------------------------------

TEST(RenderSrgbImage, DitherStaysWithinOneCodeValueAndAveragesToTheGradedValue) {
    const PipelineUniforms u = buildUniforms(style::Style{}, style::SceneCorrection{10, 0, 0});
    ASSERT_EQ(u.identity, 0);
    const Image8 image = uniformImage(64, 64, 128, 128, 128);

    // Without vignette and fields every pixel grades to the same colour.
    const float3 input = plsh::srgbDecode(float3{128 / 255.0f, 128 / 255.0f, 128 / 255.0f});
    const float3 balanced = plsh::stagesThreeFour(input, {0.5f, 0.5f}, {64, 64}, u);
    const float3 graded = plsh::processFromStage4(input, balanced, 0.0f, {}, u);
    const float expected[3] = {255 * plsh::srgbEncode(graded.x), 255 * plsh::srgbEncode(graded.y),
                               255 * plsh::srgbEncode(graded.z)};

    const Image8 frame0 = render(image, u, 0);
    const Image8 frame1 = render(image, u, 1);
    EXPECT_NE(frame0.pixels(), frame1.pixels()) << "the dither changes every frame";
    for (const Image8* out : {&frame0, &frame1}) {
        double sums[3] = {0, 0, 0};
        for (std::size_t i = 0; i < out->pixels().size(); ++i) {
            const std::size_t channel = i % 3;
            EXPECT_LT(std::abs(out->pixels()[i] - expected[channel]), 1.5f) << "byte " << i;
            sums[channel] += out->pixels()[i];
        }
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(sums[channel] / (64 * 64), expected[channel], 0.05) << "channel " << channel;
        }
    }
}

// ---- threads and determinism ----------------------------------------------------------------

TEST(RenderSrgbImage, SameFrameGivesTheSameBytesOnAnyWorkerCount) {
    PipelineUniforms u = fullGrade();
    u.lutAmount = 0.7f;
    const lut::CubeLut table = invertingLut();
    const struct {
        std::int32_t width, height;
    } sizes[] = {{9, 1}, {9, 5}, {17, 33}, {3, 40}};
    WorkerPool one(1), two(2), three(3), sixteen(16);
    for (const auto& size : sizes) {
        const Image8 image = testImage(size.width, size.height);
        const std::vector<std::uint8_t> mask(static_cast<std::size_t>(size.width * size.height), 200);
        const Image8 reference = renderSrgbImage(image, u, 77, &table, mask, nullptr, one);
        // Every row was written: the zero-filled output would show a black row.
        for (std::int32_t y = 0; y < size.height; ++y) {
            const auto row = reference.pixels().begin() + y * size.width * 3;
            EXPECT_TRUE(std::any_of(row, row + size.width * 3, [](std::uint8_t v) { return v != 0; })) << "row " << y;
        }
        for (WorkerPool* pool : {&one, &two, &three, &sixteen, &WorkerPool::shared()}) {
            EXPECT_EQ(renderSrgbImage(image, u, 77, &table, mask, nullptr, *pool).pixels(), reference.pixels())
                << size.width << "x" << size.height << " on " << pool->concurrency() << " workers";
        }
    }
}

// Rendering into the picture and the scratch of the frame before gives the bytes of a
// fresh render, whatever they held: through a run of grades (identity, full, LUT only, full
// with a LUT), so that fields one grade built are stale for the next, and sizes that grow
// and shrink, on both loops; a picture cannot be its own output.
TEST(RenderSrgbImageInto, MatchesAFreshRenderWhateverTheOutputHeld) {
    const lut::CubeLut table = invertingLut();
    style::Style lutOnlyStyle;
    lutOnlyStyle.lut = style::StyleLut{"invert.cube", 60, {}};
    PipelineUniforms fullWithLut = fullGrade();
    fullWithLut.lutAmount = 0.5f;
    const struct {
        const char* name;
        PipelineUniforms uniforms;
        const lut::CubeLut* lut;
    } grades[] = {{"identity", neutralUniforms(), nullptr},
                  {"full", fullGrade(), nullptr},
                  {"LUT only", buildUniforms(lutOnlyStyle, {}), &table},
                  {"full with a LUT", fullWithLut, &table}};
    const struct {
        std::int32_t width, height;
    } sizes[] = {{64, 48}, {64, 48}, {33, 7}, {80, 60}, {1, 1}, {64, 48}};
    for (const RenderPath path : {RenderPath::automatic, RenderPath::reference}) {
        Image8 kept(5, 5);
        std::fill(kept.bytes().begin(), kept.bytes().end(), std::uint8_t{0xA5});
        RenderScratch keptScratch;
        std::uint32_t frame = 0;
        for (const auto& size : sizes) {
            const Image8 image = testImage(size.width, size.height);
            for (const auto& grade : grades) {
                const Image8 fresh = renderSrgbImage(image, grade.uniforms, frame, grade.lut, {}, nullptr, WorkerPool::shared(), path);
                renderSrgbImageInto(image, grade.uniforms, frame, grade.lut, {}, nullptr, WorkerPool::shared(), path, kept,
                                    keptScratch);
                EXPECT_EQ(kept, fresh) << grade.name << " at " << size.width << "x" << size.height
                                       << (path == RenderPath::reference ? " on the reference loop" : "");
                ++frame;
            }
        }
    }
    Image8 image = testImage(8, 8);
    EXPECT_THROW(renderSrgbImageInto(image, fullGrade(), 0, nullptr, {}, nullptr, WorkerPool::shared(), RenderPath::automatic,
                                     image),
                 std::invalid_argument);
}

TEST(RenderSrgbImage, ConcurrentRendersGetTheirOwnResults) {
    const PipelineUniforms u = fullGrade();
    const Image8 image = testImage(21, 19);
    std::vector<Image8> expected;
    for (std::uint32_t frame = 0; frame < 4; ++frame) expected.push_back(render(image, u, frame));
    ASSERT_NE(expected[0].pixels(), expected[1].pixels());

    std::vector<std::thread> callers;
    std::atomic<int> mismatches{0};
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        callers.emplace_back([&, frame] {
            for (int round = 0; round < 5; ++round) {
                if (render(image, u, frame).pixels() != expected[frame].pixels()) mismatches.fetch_add(1);
            }
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace plab::pipeline
