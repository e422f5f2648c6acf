// Frames after the first allocate nothing: a live picture is graded thirty times a second
// for hours, and every allocation on that path costs time (a great deal of it under some
// allocators) and spreads the heap.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/files/builtin_styles.h"
#include "engine/grade/build_uniforms.h"
#include "engine/makeup/makeup_shape.h"
#include "engine/render/renderer.h"
#include "engine/render/worker_pool.h"
#include "tests/steady_frames/allocation_counter.h"
#include "tests/support/synthetic_face.h"
#include "tests/capture/capture_harness.h"
#include "app/capture_api/preview_grade.h"

namespace plab::pipeline {
namespace {

using lumetra::testing::AllocationWindow;

// A frame with something for every effect: skin-like and saturated areas, a gradient and
// highlights above the glow and recovery thresholds.
Image8 testFrame(std::int32_t width, std::int32_t height) {
    Image8 image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            const bool highlight = (x / 16 + y / 16) % 5 == 0;
            p[0] = highlight ? 250 : static_cast<std::uint8_t>(180 + (x * 3 + y) % 60);
            p[1] = highlight ? 245 : static_cast<std::uint8_t>(120 + (x + 2 * y) % 90);
            p[2] = highlight ? 240 : static_cast<std::uint8_t>((x * y) % 200);
        }
    }
    return image;
}

}  // namespace

std::string sizesOf(const AllocationWindow& window);
std::string sizesOf(const AllocationWindow& window) {
    std::ostringstream text;
    for (std::size_t k = 0; k < AllocationWindow::kSizesKept && k < static_cast<std::size_t>(window.count()); ++k) {
        text << (k ? ", " : "") << window.sizeOf(k);
    }
    return text.str();
}

namespace {

TEST(AllocationCounter, SeesAllocationsOfEveryThreadAndOnlyInsideTheWindow) {
    std::vector<int> reserved;
    std::vector<std::unique_ptr<std::size_t>> kept(6);
    WorkerPool pool(3);
    pool.run(kept.size(), [](std::size_t) {});  // the pool's own first-use storage
    const auto outside = std::make_unique<int>(1);
    {
        AllocationWindow window;
        EXPECT_EQ(window.count(), 0) << "allocations before the window are not counted";
        reserved.reserve(64);
        for (int i = 0; i < 64; ++i) reserved.push_back(i);
        EXPECT_EQ(window.count(), 1) << "one allocation for the reserve, none for the pushes";
        EXPECT_EQ(window.sizeOf(0), 64 * sizeof(int));
        pool.run(kept.size(), [&](std::size_t k) { kept[k] = std::make_unique<std::size_t>(k); });
        EXPECT_EQ(window.count(), 7) << "allocations on the pool's threads count too";
    }
    const auto afterwards = std::make_unique<int>(2);
    const AllocationWindow next;
    EXPECT_EQ(next.count(), 0) << "nothing is counted between windows";
}

struct SteadyCase {
    const char* name;
    std::int32_t width, height;
    int style;                 // a built-in style; 0 for the grade below
    bool everyEffect = false;  // bloom, halation, recovery, sharpness, texture, grain, vignette, a LUT
    bool mask = false;
    bool makeup = false;
    RenderPath path = RenderPath::automatic;
    std::int32_t workers = 0;  // 0: the shared pool
    int frames = 100;
};

// A grade with every field and every per-pixel step the renderer has.
plsh::PipelineUniforms everyEffect() {
    style::Style s;
    s.bloom.amount = 60;
    s.halation.amount = 50;
    s.halation.size = 80;
    s.highlightRecovery = 70;
    s.sharpness = 40;
    s.textureDetail = -30;
    s.grain.amount = 30;
    s.vignette.amount = -40;
    return buildUniforms(s, {});
}

TEST(SteadyFrames, FramesOfOneSizeAllocateNothingOnceTheFirstIsDone) {
    // Small pictures keep the sanitizer build's run short: what a frame allocates does not
    // depend on its size, and the sizes of a camera are covered below.
    const SteadyCase cases[] = {
        {"style 200", 160, 120, 200},
        {"every effect with a LUT, a skin mask and makeup", 320, 240, 0, true, true, true, RenderPath::automatic, 0, 20},
        {"style 204 on the reference loop", 160, 120, 204, false, false, false, RenderPath::reference, 0, 5},
        {"style 208 on five workers", 160, 120, 208, false, false, false, RenderPath::automatic, 5, 20},
        {"style 211, 1280x720", 1280, 720, 211, false, false, false, RenderPath::automatic, 0, 3},
    };
    const auto loadedLut = lumetra::loadBuiltinStyle(208).lut;
    face::MakeupSettings settings;
    settings.lipstick = settings.blush = settings.brows = settings.eyeliner = settings.lashes = 1;
    const plsh::MakeupShape shape = face::makeMakeupShape(face::fixtures::syntheticFace(), settings);
    for (const SteadyCase& c : cases) {
        plsh::PipelineUniforms uniforms;
        std::shared_ptr<const lut::CubeLut> lut;
        if (c.style != 0) {
            const lumetra::LoadedStyle loaded = lumetra::loadBuiltinStyle(c.style);
            uniforms = buildUniforms(loaded.document.style, {});
            lut = loaded.lut;
        } else {
            uniforms = everyEffect();
            uniforms.lutAmount = 0.6f;
            lut = loadedLut;
        }
        const Image8 image = testFrame(c.width, c.height);
        const std::vector<std::uint8_t> mask(c.mask ? image.pixelCount() : 0, 180);
        std::unique_ptr<WorkerPool> ownPool = c.workers > 0 ? std::make_unique<WorkerPool>(c.workers) : nullptr;
        WorkerPool& pool = ownPool ? *ownPool : WorkerPool::shared();
        const plsh::MakeupShape* makeup = c.makeup ? &shape : nullptr;

        RenderScratch scratch;
        Image8 output;
        const auto render = [&](std::uint32_t frame) {
            renderSrgbImageInto(image, uniforms, frame, lut.get(), mask, makeup, pool, c.path, output, scratch);
        };
        render(0);  // the first frame sizes everything
        AllocationWindow window;
        for (int frame = 1; frame <= c.frames; ++frame) render(static_cast<std::uint32_t>(frame));
        window.close();
        EXPECT_EQ(window.count(), 0) << c.name << ": allocations of " << sizesOf(window) << " bytes";
    }
}

// A new size takes one frame to settle; from then on the new size allocates nothing either,
// and a smaller one keeps the larger one's storage.
TEST(SteadyFrames, AfterASizeChangeTheNextFramesAllocateNothing) {
    const lumetra::LoadedStyle loaded = lumetra::loadBuiltinStyle(200);
    const plsh::PipelineUniforms uniforms = buildUniforms(loaded.document.style, {});
    RenderScratch scratch;
    Image8 output;
    const struct {
        std::int32_t width, height;
    } sizes[] = {{320, 240}, {640, 360}, {160, 120}, {320, 240}};
    for (const auto& size : sizes) {
        const Image8 image = testFrame(size.width, size.height);
        const auto render = [&](std::uint32_t frame) {
            renderSrgbImageInto(image, uniforms, frame, loaded.lut.get(), {}, nullptr, WorkerPool::shared(),
                                RenderPath::automatic, output, scratch);
        };
        render(0);
        AllocationWindow window;
        for (std::uint32_t frame = 1; frame <= 3; ++frame) render(frame);
        window.close();
        EXPECT_EQ(window.count(), 0) << size.width << "x" << size.height << ": allocations of " << sizesOf(window)
                                     << " bytes";
    }
}

}  // namespace
}  // namespace plab::pipeline

namespace lumetra {
namespace {

using lumetra::testing::AllocationWindow;
using namespace std::chrono_literals;

// Face networks that never find a face and allocate nothing doing so (the scripted ones of
// the other tests keep a log of every call).
struct NoFaceDetector : FaceDetectorNetwork {
    std::vector<BitmapFace> detect(const GreyBitmap&) override { return {}; }
};

struct NoFaceLandmarker : LandmarkerRuntime {
    std::optional<NormalisedFaces> detect(const std::uint8_t*, std::int32_t, std::int32_t) override {
        return std::nullopt;
    }
};

CaptureOptions quietFaceNetworks() {
    CaptureOptions options = testing::CaptureHarness::shortStall();
    options.faceDetector = [] { return std::make_unique<NoFaceDetector>(); };
    options.landmarker = [] { return std::make_unique<NoFaceLandmarker>(); };
    return options;
}

// The live engine on a scripted 320x240 YUYV camera at its own pace: converting, fitting,
// grading, face work and publishing frame after frame allocate nothing once warm.
TEST(SteadyFrames, TheLiveEngineAllocatesNothingPerFrame) {
    const struct {
        const char* name;
        int style;
    } cases[] = {{"style 200", 200}, {"style 204 (skin and makeup)", 204}};
    for (const auto& c : cases) {
        testing::CaptureHarness h({testing::camera("a", {testing::nativeType(PixelFormat::yuyv, 320, 240)})},
                                  quietFaceNetworks());
        const LoadedStyle loaded = loadBuiltinStyle(c.style);
        h.capture->setGrade(makePreviewGrade(loaded.document.style, {},
                                             loaded.document.style.makeup.value_or(plab::style::StyleMakeup{}),
                                             loaded.lut));
        h.waitForLive();
        // Read as a window reads: a snapshot into the kept state after each notification,
        // which asks for the next one. Frames that come in between are folded into one. The
        // count is read before the snapshot: a notification posted in between is then seen
        // as a change, and none is left unanswered (which would stop them for good).
        CameraState state;
        const auto waitForFrames = [&](int frames, std::chrono::milliseconds atLeast) {
            int seen = h.notifications();
            h.capture->snapshotInto(state);
            const int until = seen + frames;
            const auto notBefore = std::chrono::steady_clock::now() + atLeast;
            // Only against a hang: frames come every few milliseconds.
            const auto giveUp = std::chrono::steady_clock::now() + 120s;
            while (seen < until || std::chrono::steady_clock::now() < notBefore) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    ADD_FAILURE() << c.name << ": the engine stopped publishing frames";
                    return;
                }
                if (const int now = h.notifications(); now != seen) {
                    seen = now;
                    h.capture->snapshotInto(state);
                }
                std::this_thread::sleep_for(1ms);
            }
        };
        // Long enough for a few face detections (one every 150 ms at most): their bitmaps go
        // round three places.
        waitForFrames(40, 1s);
        AllocationWindow window;
        waitForFrames(30, 0ms);
        window.close();
        EXPECT_EQ(window.count(), 0) << c.name << ": " << window.count() << " allocations, of "
                                     << plab::pipeline::sizesOf(window) << " bytes";
    }
}

}  // namespace
}  // namespace lumetra
