// Helper of bench/lut3d_vs_ffmpeg.sh: writes the camera-sized test frames as raw RGB24,
// times Lumetra's LUT path on them, and compares two raw outputs byte by byte.
//
//   lumetra_lut3d_frames write N FRAMES.rgb
//   lumetra_lut3d_frames time LOOK.cube FRAMES.rgb [OUT.rgb]
//   lumetra_lut3d_frames compare A.rgb B.rgb

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runtime/allocator_tuning.h"
#include "bench/synthetic_frame.h"
#include "engine/grade/build_uniforms.h"
#include "engine/lut/cube.h"
#include "engine/render/renderer.h"

namespace {

using plab::pipeline::Image8;

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 3;

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// N different frames: the synthetic camera picture shifted one column further each frame,
// so that no two frames are the same bytes.
int writeFrames(int count, const std::string& path) {
    const Image8 base = lumetra::bench::syntheticFrame(kWidth, kHeight);
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint8_t> frame(kFrameBytes);
    for (int k = 0; k < count; ++k) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const std::size_t from = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>((x + k) % kWidth)) * 3;
                std::copy_n(&base.pixels()[from], 3, &frame[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3]);
            }
        }
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    return out ? 0 : 1;
}

// The renderer with a grade that does nothing but the LUT at amount 100: a default style
// holding the look.
int timeFrames(const std::string& cubePath, const std::string& framesPath, const std::string& outPath) {
    const std::vector<std::uint8_t> cubeText = readAll(cubePath);
    const plab::lut::CubeLoadResult look = plab::lut::parseCube({reinterpret_cast<const char*>(cubeText.data()), cubeText.size()});
    if (!look.lut) {
        std::fprintf(stderr, "%s: %s\n", cubePath.c_str(), look.error.c_str());
        return 1;
    }
    plab::style::Style style;
    style.lut = plab::style::StyleLut{cubePath, 100, {}};
    const plsh::PipelineUniforms uniforms = plab::pipeline::buildUniforms(style, plab::style::SceneCorrection{});

    const std::vector<std::uint8_t> all = readAll(framesPath);
    const std::size_t count = all.size() / kFrameBytes;
    std::vector<Image8> frames;
    for (std::size_t k = 0; k < count; ++k) {
        frames.push_back({kWidth, kHeight, {all.begin() + static_cast<std::ptrdiff_t>(k * kFrameBytes),
                                            all.begin() + static_cast<std::ptrdiff_t>((k + 1) * kFrameBytes)}});
    }
    // Timed like a camera loop: each graded frame is dropped before the next one.
    std::size_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < count; ++k) {
        const Image8 graded = plab::pipeline::renderSrgbImage(frames[k], uniforms, static_cast<std::uint32_t>(k),
                                                              &*look.lut, {}, nullptr);
        checksum += graded.pixels()[k % graded.pixels().size()];
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu %.4f %zu\n", count, ms / static_cast<double>(count), checksum);
    if (!outPath.empty()) {
        // The same renders again, untimed, for the byte comparison.
        std::ofstream out(outPath, std::ios::binary);
        for (std::size_t k = 0; k < count; ++k) {
            const Image8 graded = plab::pipeline::renderSrgbImage(frames[k], uniforms, static_cast<std::uint32_t>(k),
                                                                  &*look.lut, {}, nullptr);
            out.write(reinterpret_cast<const char*>(graded.data()), static_cast<std::streamsize>(graded.pixels().size()));
        }
    }
    return 0;
}

int compare(const std::string& a, const std::string& b) {
    const std::vector<std::uint8_t> x = readAll(a);
    const std::vector<std::uint8_t> y = readAll(b);
    if (x.size() != y.size() || x.empty()) {
        std::fprintf(stderr, "sizes differ: %zu and %zu bytes\n", x.size(), y.size());
        return 1;
    }
    int largest = 0;
    double total = 0;
    std::size_t within1 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int d = std::abs(static_cast<int>(x[i]) - static_cast<int>(y[i]));
        largest = std::max(largest, d);
        total += d;
        within1 += d <= 1;
    }
    std::printf("mean |difference| %.3f code values, largest %d, within one code value %.2f %%\n",
                total / static_cast<double>(x.size()), largest, 100.0 * static_cast<double>(within1) / static_cast<double>(x.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    lumetra::keepFrameBuffersAllocated();  // as the programs do
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "write") return writeFrames(std::stoi(args[1]), args[2]);
        if ((args.size() == 3 || args.size() == 4) && args[0] == "time") return timeFrames(args[1], args[2], args.size() == 4 ? args[3] : "");
        if (args.size() == 3 && args[0] == "compare") return compare(args[1], args[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumetra_lut3d_frames: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: lumetra_lut3d_frames write N FRAMES.rgb | time LOOK.cube FRAMES.rgb [OUT.rgb] | compare A.rgb B.rgb\n");
    return 2;
}
