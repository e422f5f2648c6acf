// Cost of the stream camera's own work per 1280x720 frame in `lumetra-cli live`: splitting a
// YUV4MPEG2 stream into frames (in the 256 KiB reads the device makes) and encoding a graded
// picture to BT.709 4:2:0 for the output.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/cameras/stream/bt709_encoder.h"
#include "app/cameras/stream/y4m_stream_parser.h"

namespace {

constexpr std::int32_t kWidth = 1280;
constexpr std::int32_t kHeight = 720;

void BM_Bt709EncodeFrame(benchmark::State& state) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<std::uint8_t> planes(static_cast<std::size_t>(kWidth) * kHeight * 3 / 2);
    for (auto _ : state) {
        lumetra::xrgbToBt709I420(picture, kWidth, kHeight, planes);
        benchmark::DoNotOptimize(planes.data());
    }
}
BENCHMARK(BM_Bt709EncodeFrame)->Unit(benchmark::kMillisecond);

void BM_Y4mParseFrames(benchmark::State& state) {
    constexpr int kFrames = 10;
    const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 3 / 2;
    std::string stream = "YUV4MPEG2 W1280 H720 F30:1 C420jpeg\n";
    for (int i = 0; i < kFrames; ++i) stream += "FRAME\n" + std::string(frameBytes, static_cast<char>(i));
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    constexpr std::size_t kRead = std::size_t{256} << 10;
    for (auto _ : state) {
        lumetra::Y4mStreamParser parser;
        for (std::size_t at = 0; at < bytes.size(); at += kRead) {
            std::span<const std::uint8_t> chunk = bytes.subspan(at, std::min(kRead, bytes.size() - at));
            while (!chunk.empty()) {
                std::size_t used = 0;
                parser.consume(chunk, used);
                chunk = chunk.subspan(used);
            }
        }
        benchmark::DoNotOptimize(parser.frames());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Y4mParseFrames)->Unit(benchmark::kMillisecond);

}  // namespace
