// The vectorised frame renderer against the reference renderer: every output byte within
// one code value, for every built-in style and for grades that switch on what the
// built-ins leave off, on the astronaut photograph and on synthetic pictures, with and
// without a skin model and face mask, with a LUT, with makeup, over several frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/builtin_styles.h"
#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"
#include "engine/lut/cube.h"
#include "engine/makeup/makeup_pass.h"
#include "engine/makeup/makeup_shape.h"
#include "engine/render/renderer.h"
#include "engine/render/worker_pool.h"
#include "engine/skin/skin_model.h"
#include "engine/skin/skin_uniforms.h"
#include "tests/render_equivalence/test_pictures.h"
#include "tests/support/synthetic_face.h"

namespace lumetra::testing {
namespace {

using plab::pipeline::Image8;
using plab::pipeline::RenderPath;
using plsh::PipelineUniforms;

struct Grade {
    std::string name;
    PipelineUniforms uniforms;
};

Grade builtinGrade(int resource) {
    const LoadedStyle loaded = loadBuiltinStyle(resource);
    return {"style " + std::to_string(resource), plab::pipeline::buildUniforms(loaded.document.style, {})};
}

std::vector<Grade> builtinGrades() {
    std::vector<Grade> grades;
    for (int resource = kFirstBuiltinStyle; resource <= kLastBuiltinStyle; ++resource) grades.push_back(builtinGrade(resource));
    return grades;
}

// What no built-in style uses, all at once: highlight recovery, sharpening, a negative
// texture (softening), halation mode 1, positive highlights and blacks, negative density,
// a squarish rotated-power vignette, one-pixel grain on every frame, zones with the skin
// shield, undertone, and every HSL channel moved.
Grade everythingGrade() {
    plab::style::Style s;
    s.contrast = 35;
    s.highlights = 60;
    s.shadows = 40;
    s.blacks = 30;
    s.saturation = 45;
    s.density = -70;
    s.toning = {200, 60, 40, 45, -30};
    for (int c = 0; c < plab::style::kHslChannelCount; ++c) {
        s.hsl[static_cast<std::size_t>(c)] = {(c % 2 == 0 ? 1 : -1) * (30 + 10 * c), 60 - 20 * c, 40 - 15 * c};
    }
    s.vignette = {-70, 35, 20, 60};
    s.bloom = {70, 80};
    s.halation = {80, 60, 1};
    s.grain = {100, 0, false};
    s.zones.skin = {20, -30, 25, 40};
    s.zones.rest = {-25, 40, -10, -50};
    s.highlightRecovery = 90;
    s.sharpness = 80;
    s.textureDetail = -60;
    s.skinTone = {70, 60, 50, 40};
    return {"everything on", plab::pipeline::buildUniforms(s, {35, -40, 30})};
}

// Saturation, density and HSL saturation at their limits: most colours leave the gamut
// and the final gamut mapping does the work. Texture detail is positive here.
Grade outOfGamutGrade() {
    plab::style::Style s;
    s.contrast = 100;
    s.saturation = 100;
    s.density = 100;
    for (auto& channel : s.hsl) channel = {-100, 100, -100};
    s.sharpness = -50;
    s.textureDetail = 90;
    s.grain = {60, 100, true};
    s.highlights = -100;
    s.shadows = -100;
    s.blacks = -100;
    return {"out of gamut", plab::pipeline::buildUniforms(s, {100, 100, -100})};
}

PipelineUniforms withSkinModel(PipelineUniforms u, const plab::skin::SkinModel& model) {
    plab::skin::applySkinModel(u, model);
    return u;
}

// The astronaut's skin as the skin model sees it: Oklab samples of her face.
plab::skin::SkinModel astronautSkin() {
    const Image8& photo = astronaut();
    std::vector<plsh::float3> samples;
    for (std::int32_t y = 90; y < 170; y += 2) {
        for (std::int32_t x = 190; x < 260; x += 2) {
            const std::uint8_t* p = &photo.pixels()[(static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 3];
            const plsh::float3 encoded{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            samples.push_back(plsh::oklabFromLinear(plsh::srgbDecode(encoded)));
        }
    }
    const std::optional<plab::skin::SkinModel> model = plab::skin::estimateSkinModel(samples);
    return model ? *model : plab::skin::genericSkinModel();
}

plab::lut::CubeLut testLut(const char* name) {
    std::ifstream file(std::string(LUMETRA_TEST_DATA) + "/cube/" + name);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    plab::lut::CubeLoadResult result = plab::lut::parseCube(text);
    EXPECT_TRUE(result.lut.has_value()) << name << ": " << result.error;
    return result.lut ? *result.lut : plab::lut::CubeLut{};
}

plsh::MakeupShape fullMakeup(const plab::face::fixtures::SyntheticFaceOptions& face = {}) {
    plab::face::MakeupSettings s;
    s.lipColor = {0.75f, 0.2f, 0.3f};
    s.lipstick = 0.7f;
    s.feather = 0.5f;
    s.blushColor = {0.9f, 0.45f, 0.45f};
    s.blush = 0.5f;
    s.brows = 0.6f;
    s.eyeliner = 0.6f;
    s.lashes = 0.6f;
    s.wingLength = 0.5f;
    s.wingLift = 0.5f;
    s.wingWidth = 0.5f;
    s.contouring = 0.6f;
    return plab::face::makeMakeupShape(plab::face::fixtures::syntheticFace(face), s);
}

// Every layer at full strength, with long thick wings.
plsh::MakeupShape strongestMakeup(const plab::face::fixtures::SyntheticFaceOptions& face) {
    plab::face::MakeupSettings s;
    s.lipColor = {0.55f, 0.05f, 0.35f};
    s.lipstick = s.blush = s.brows = s.eyeliner = s.lashes = s.contouring = 1.0f;
    s.feather = 1.0f;
    s.blushColor = {1.0f, 0.3f, 0.2f};
    s.wingLength = s.wingLift = s.wingWidth = 1.0f;
    return plab::face::makeMakeupShape(plab::face::fixtures::syntheticFace(face), s);
}

// Colour_Correct with every entry times 2.5: a table beyond -2..2.
plab::lut::CubeLut overdrivenLut(const plab::lut::CubeLut& colourCorrect) {
    plab::lut::CubeLut overdriven = colourCorrect;
    for (plsh::float3& entry : overdriven.table) entry = entry * 2.5f;
    overdriven.title = "Colour_Correct times 2.5";
    return overdriven;
}

struct Extras {
    const plab::lut::CubeLut* lut = nullptr;
    std::span<const std::uint8_t> mask;
    const plsh::MakeupShape* makeup = nullptr;
};

// Renders image both ways and expects every byte of the vectorised result within one code
// value of the reference; also that rounding does not lean one way (a systematic offset
// would hide inside the one-code tolerance).
void expectWithinOneCodeValue(const Image8& image, const PipelineUniforms& u, std::uint32_t frame, const Extras& extras,
                              const std::string& what) {
    auto& pool = plab::pipeline::WorkerPool::shared();
    const Image8 reference =
        renderSrgbImage(image, u, frame, extras.lut, extras.mask, extras.makeup, pool, RenderPath::reference);
    const Image8 fast = renderSrgbImage(image, u, frame, extras.lut, extras.mask, extras.makeup, pool, RenderPath::automatic);
    ASSERT_EQ(fast.pixels().size(), reference.pixels().size()) << what;

    std::size_t beyondOne = 0;
    std::size_t firstBeyond = 0;
    long long signedSum = 0;
    for (std::size_t i = 0; i < reference.pixels().size(); ++i) {
        const int difference = int{fast.pixels()[i]} - int{reference.pixels()[i]};
        signedSum += difference;
        if (std::abs(difference) > 1 && beyondOne++ == 0) firstBeyond = i;
    }
    if (beyondOne > 0) {
        const std::size_t pixel = firstBeyond / 3;
        ADD_FAILURE() << what << ", frame " << frame << ": " << beyondOne << " bytes differ by more than one; first at x "
                      << pixel % static_cast<std::size_t>(image.width()) << ", y " << pixel / static_cast<std::size_t>(image.width())
                      << ", channel " << firstBeyond % 3 << ": reference " << int{reference.pixels()[firstBeyond]}
                      << ", vectorised " << int{fast.pixels()[firstBeyond]} << ", source (" << int{image.pixels()[3 * pixel]}
                      << ", " << int{image.pixels()[3 * pixel + 1]} << ", " << int{image.pixels()[3 * pixel + 2]} << ")";
    }
    const double meanDifference = static_cast<double>(signedSum) / static_cast<double>(reference.pixels().size());
    EXPECT_LT(std::abs(meanDifference), 0.02) << what << ", frame " << frame;
}

class RenderEquivalence : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plab::pipeline::fastRenderingAvailable()) GTEST_SKIP() << "no AVX2 and FMA: only the reference loop runs here";
    }
};

TEST_F(RenderEquivalence, BuiltinStylesOnSyntheticPictures) {
    const std::vector<TestPicture> pictures = syntheticPictures(160, 120);
    for (const Grade& grade : builtinGrades()) {
        for (const TestPicture& picture : pictures) {
            for (const std::uint32_t frame : {0u, 4u}) {
                expectWithinOneCodeValue(picture.image, grade.uniforms, frame, {}, grade.name + " on " + picture.name);
            }
        }
    }
}

TEST_F(RenderEquivalence, BuiltinStylesOnThePhotoWithAndWithoutSkinModelAndMask) {
    // A 256 x 256 crop around the face, with a face mask over it.
    const Image8 image = crop(astronaut(), 96, 0, 256, 256);
    const std::vector<std::uint8_t> mask = ellipseMask(256, 256, 129.0f, 120.0f, 60.0f, 78.0f);
    const plab::skin::SkinModel skin = astronautSkin();
    for (const Grade& grade : builtinGrades()) {
        expectWithinOneCodeValue(image, grade.uniforms, 3, {}, grade.name + " on the photo");
        expectWithinOneCodeValue(image, withSkinModel(grade.uniforms, skin), 3, {nullptr, mask, nullptr},
                                 grade.name + " on the photo with skin model and mask");
    }
}

TEST_F(RenderEquivalence, GradesBeyondTheBuiltinStyles) {
    std::vector<TestPicture> pictures = syntheticPictures(160, 120);
    pictures.push_back({"photo", resampled(astronaut(), 160, 120)});
    const std::vector<std::uint8_t> mask = ellipseMask(160, 120, 70.0f, 30.0f, 20.0f, 28.0f);
    const plab::skin::SkinModel skin = astronautSkin();
    for (const Grade& grade : {everythingGrade(), outOfGamutGrade()}) {
        for (const TestPicture& picture : pictures) {
            for (const std::uint32_t frame : {1u, 2u}) {
                const std::string what = grade.name + " on " + picture.name;
                expectWithinOneCodeValue(picture.image, grade.uniforms, frame, {}, what);
                expectWithinOneCodeValue(picture.image, withSkinModel(grade.uniforms, skin), frame, {nullptr, mask, nullptr},
                                         what + " with skin model and mask");
            }
        }
    }
}

TEST_F(RenderEquivalence, LutAfterTheGradeWithLateGrain) {
    const plab::lut::CubeLut colourCorrect = testLut("Colour_Correct.cube");
    const plab::lut::CubeLut scaling = testLut("RGB_1_0.5_0.25.cube");
    // Entries beyond -2..2 are interpolated in double, one pixel at a time.
    const plab::lut::CubeLut overdriven = overdrivenLut(colourCorrect);
    const Image8 photo = crop(astronaut(), 160, 40, 160, 120);
    const Image8 saturated = syntheticPictures(160, 120).front().image;
    const struct {
        const plab::lut::CubeLut* table;
        float amount;
        int style;
    } cases[] = {{&colourCorrect, 1.0f, 200}, {&colourCorrect, 0.45f, 208}, {&scaling, 0.8f, 203}, {&scaling, 1.0f, 211},
                 {&overdriven, 0.7f, 205}};
    for (const auto& c : cases) {
        PipelineUniforms u = builtinGrade(c.style).uniforms;
        u.lutAmount = c.amount;
        for (const std::uint32_t frame : {2u, 3u}) {  // the grain seed changes between these
            const std::string what = "style " + std::to_string(c.style) + " with " + c.table->title + " at " +
                                     std::to_string(c.amount);
            expectWithinOneCodeValue(photo, u, frame, {c.table, {}, nullptr}, what + " on the photo");
            expectWithinOneCodeValue(saturated, u, frame, {c.table, {}, nullptr}, what + " on saturated colours");
        }
    }
}

TEST_F(RenderEquivalence, CameraFrameWithMakeupSkinModelMaskAndLut) {
    // One full camera-sized frame with everything the live path can pass: the synthetic
    // face's makeup (drawn around 320, 235), the face mask, the skin model and a LUT.
    const Image8 frame = resampled(astronaut(), 640, 480);
    const std::vector<std::uint8_t> mask = ellipseMask(640, 480, 320.0f, 235.0f, 100.0f, 130.0f);
    const plsh::MakeupShape makeup = fullMakeup();
    const plab::lut::CubeLut table = testLut("Colour_Correct.cube");
    PipelineUniforms u = withSkinModel(builtinGrade(204).uniforms, astronautSkin());
    u.lutAmount = 0.6f;
    expectWithinOneCodeValue(frame, u, 10, {&table, mask, &makeup}, "style 204 with makeup, mask, skin model and LUT");
}

// Under an identity grade the makeup is all that is drawn: every pixel whose centre lies
// outside the makeup's region box keeps its source bytes exactly (a dithered re-encoding
// would be off by one now and then, which the one-code tolerance would not notice).
void expectSourceBytesOutsideTheRegion(const Image8& image, const PipelineUniforms& identity, const Extras& extras,
                                       const std::string& what) {
    const Image8 out = renderSrgbImage(image, identity, 7, extras.lut, extras.mask, extras.makeup,
                                       plab::pipeline::WorkerPool::shared(), RenderPath::automatic);
    const plsh::float4 region = plsh::makeupRegionBox(*extras.makeup);
    std::size_t changed = 0;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            if (plsh::insideMakeupRegion(region, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f})) continue;
            const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) + static_cast<std::size_t>(x));
            for (std::size_t c = 0; c < 3; ++c) changed += out.pixels()[i + c] != image.pixels()[i + c] ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 0u) << what << ": bytes changed outside the makeup region";
}

TEST_F(RenderEquivalence, MakeupOnFacesOfEveryPoseUnderIdentityAndStyledGrades) {
    // The identity grade draws nothing but the makeup; with the skin model and mask the
    // contour draws too. Frames cut at 400 x 300 leave part of the face outside the frame.
    const Image8 full = resampled(astronaut(), 640, 480);
    const Image8 cut = crop(full, 0, 0, 400, 300);
    const plab::skin::SkinModel skin = astronautSkin();
    const PipelineUniforms identity = plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{});
    const struct {
        const char* name;
        plab::face::fixtures::SyntheticFaceOptions face;
    } poses[] = {{"frontal", {}},
                 {"open mouth, turned", {.mouthOpening = 9.0f, .turn = 0.5f}},
                 {"mirrored, half faded", {.mouthOpening = 4.0f, .mirrored = true, .visibility = 0.5f}}};
    for (const auto& pose : poses) {
        for (const plsh::MakeupShape& makeup : {fullMakeup(pose.face), strongestMakeup(pose.face)}) {
            for (const Image8* image : {&full, &cut}) {
                const std::vector<std::uint8_t> mask = ellipseMask(image->width(), image->height(), 320.0f, 235.0f, 100.0f, 130.0f);
                const std::string what = std::string(pose.name) + " at " + std::to_string(image->width()) + "x" +
                                         std::to_string(image->height());
                expectWithinOneCodeValue(*image, identity, 7, {nullptr, {}, &makeup}, what + ", identity");
                expectSourceBytesOutsideTheRegion(*image, withSkinModel(identity, skin), {nullptr, mask, &makeup}, what);
                expectWithinOneCodeValue(*image, withSkinModel(identity, skin), 7, {nullptr, mask, &makeup},
                                         what + ", identity with skin model and mask");
                expectWithinOneCodeValue(*image, withSkinModel(builtinGrade(200).uniforms, skin), 8,
                                         {nullptr, mask, &makeup}, what + ", style 200 with skin model and mask");
            }
        }
    }
}

// A grade that holds nothing but a LUT takes the bytes straight through the lattice, and
// blocks with colours on the edge of the RGB cube (where the neutral chain's gamut mapping
// clips) through the whole chain. Against the whole vectorised chain with the same LUT,
// every byte stays within one code value, at every amount, with a table beyond -2..2
// (which keeps the chain), on rows that end inside a block and with a mask the neutral
// chain ignores; against the reference too, away from the cube's edge. (There the
// vectorised chain itself strays from the reference by up to four code values under a
// steep LUT.)
TEST_F(RenderEquivalence, LutOnlyGrades) {
    const plab::lut::CubeLut colourCorrect = testLut("Colour_Correct.cube");
    const plab::lut::CubeLut scaling = testLut("RGB_1_0.5_0.25.cube");
    const plab::lut::CubeLut overdriven = overdrivenLut(colourCorrect);
    std::vector<TestPicture> pictures = syntheticPictures(160, 120);
    pictures.push_back({"photo", crop(astronaut(), 160, 40, 160, 120)});
    pictures.push_back({"photo 9x5", resampled(astronaut(), 9, 5)});
    pictures.push_back({"photo 33x19", resampled(astronaut(), 33, 19)});
    // The surface of the RGB cube.
    std::vector<std::uint8_t> edge;
    for (const int fixed : {0, 1, 2, 238, 239, 253, 254, 255}) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int u = 0; u < 256; u += 15) {
                for (int v = 0; v < 256; v += 15) {
                    std::uint8_t rgb[3] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v), 0};
                    rgb[2] = rgb[channel];
                    rgb[channel] = static_cast<std::uint8_t>(fixed);
                    edge.insert(edge.end(), rgb, rgb + 3);
                }
            }
        }
    }
    const auto edgeWidth = static_cast<std::int32_t>(edge.size() / 3 / 24);
    pictures.push_back({"the cube's surface", Image8(edgeWidth, 24, std::move(edge))});
    const auto onTheEdge = [](const std::string& name) {
        return name == "saturated" || name == "near black" || name == "the cube's surface";
    };
    auto& pool = plab::pipeline::WorkerPool::shared();

    const struct {
        const plab::lut::CubeLut* table;
        int amount;
    } cases[] = {{&colourCorrect, 100}, {&colourCorrect, 35}, {&scaling, 100}, {&overdriven, 70}};
    for (const auto& c : cases) {
        plab::style::Style style;
        style.lut = plab::style::StyleLut{"look.cube", c.amount, {}};
        const PipelineUniforms u = plab::pipeline::buildUniforms(style, {});
        ASSERT_EQ(u.lutOnly, 1);
        PipelineUniforms wholeChain = u;
        wholeChain.lutOnly = 0;
        for (const TestPicture& picture : pictures) {
            const std::string what = c.table->title + " at " + std::to_string(c.amount) + " alone on " + picture.name;
            const std::vector<std::uint8_t> mask =
                ellipseMask(picture.image.width(), picture.image.height(), 4.0f, 3.0f, 30.0f, 20.0f);
            for (const std::span<const std::uint8_t> m : {std::span<const std::uint8_t>(), std::span<const std::uint8_t>(mask)}) {
                const Image8 direct = renderSrgbImage(picture.image, u, 3, c.table, m, nullptr, pool, RenderPath::automatic);
                const Image8 chained =
                    renderSrgbImage(picture.image, wholeChain, 3, c.table, m, nullptr, pool, RenderPath::automatic);
                std::size_t beyondOne = 0;
                for (std::size_t i = 0; i < direct.pixels().size(); ++i) {
                    beyondOne += std::abs(int{direct.pixels()[i]} - int{chained.pixels()[i]}) > 1 ? 1 : 0;
                }
                EXPECT_EQ(beyondOne, 0u) << what << (m.empty() ? "" : " with a mask") << ": bytes beyond one code value of the whole chain";
                if (!onTheEdge(picture.name)) {
                    expectWithinOneCodeValue(picture.image, u, 3, {c.table, m, nullptr}, what + (m.empty() ? "" : " with a mask"));
                }
            }
        }
    }
}

TEST_F(RenderEquivalence, PicturesThatDoNotFillWholeVectors) {
    // Widths below, at and just past the eight-pixel blocks; rows of one pixel; every
    // field on, so that sampling near the right and bottom edges is exercised.
    const Grade grade = everythingGrade();
    const plab::lut::CubeLut table = testLut("Colour_Correct.cube");
    PipelineUniforms u = withSkinModel(grade.uniforms, astronautSkin());
    u.lutAmount = 0.5f;
    const struct {
        std::int32_t width, height;
    } sizes[] = {{1, 1}, {7, 3}, {8, 2}, {9, 5}, {17, 1}, {1, 13}, {33, 19}};
    for (const auto& size : sizes) {
        const Image8 image = resampled(astronaut(), size.width, size.height);
        const std::vector<std::uint8_t> mask = ellipseMask(size.width, size.height, 0.5f * static_cast<float>(size.width),
                                                           0.5f * static_cast<float>(size.height), 0.6f * static_cast<float>(size.width),
                                                           0.6f * static_cast<float>(size.height));
        const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height);
        expectWithinOneCodeValue(image, u, 5, {nullptr, mask, nullptr}, what);
        expectWithinOneCodeValue(image, u, 6, {&table, mask, nullptr}, what + " with a LUT");
    }
}

}  // namespace
}  // namespace lumetra::testing
