// The whole live path: reading, conversion to BGRX, fitting to 640 x 480, the per-frame work,
// rendering and publication. The camera either sends frames as fast as they are asked for
// (pace 0: the loop's throughput; a frame then waits in the reader while the one before it
// renders) or at a camera's pace (pace 30: a frame arrives to an idle loop, as from a real
// webcam). Reported per run: frames published per second, and the time from a frame's
// arrival to its publication (mean, 50th and 95th percentile). The camera sends a
// webcam-like picture (bench/synthetic_frame) encoded once in its format.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/capture/camera_capture.h"
#include "app/capture_api/capture_codes.h"
#include "app/capture/frame_conversion.h"
#include "app/files/builtin_styles.h"
#include "app/runtime/allocator_tuning.h"
#include "bench/synthetic_frame.h"
#include "engine/grade/build_uniforms.h"

namespace {

using namespace lumetra;
using Clock = std::chrono::steady_clock;

// When each frame left the camera, in order: the reader asks for one frame at a time, so
// the n-th published frame is the n-th frame sent.
struct Departures {
    std::mutex mutex;
    std::deque<Clock::time_point> times;
};

class FastDevice : public VideoDevice {
public:
    FastDevice(NativeType type, int pace, std::shared_ptr<Departures> departures)
        : type_(type), pace_(pace), departures_(std::move(departures)) {
        const plab::pipeline::Image8 picture = bench::syntheticFrame(type.width, type.height);
        std::vector<std::uint8_t> bgrx(picture.pixels().size() / 3 * 4);
        for (std::size_t i = 0, j = 0; i < picture.pixels().size(); i += 3, j += 4) {
            bgrx[j] = picture.pixels()[i + 2];
            bgrx[j + 1] = picture.pixels()[i + 1];
            bgrx[j + 2] = picture.pixels()[i];
        }
        FrameEncoder encoder(85);
        stride_ = encoder.encode(bgrx.data(), type.width, type.height, type.format, bytes_);
    }

    std::vector<NativeType> nativeTypes() override { return {type_}; }
    NativeType currentType() override { return type_; }
    void setType(const NativeType&) override {}
    void start() override {}
    FrameWait nextFrame(std::chrono::milliseconds, RawFrame& frame) override {
        frame.format = type_.format;
        frame.width = type_.width;
        frame.height = type_.height;
        frame.stride = stride_;
        frame.bytes = bytes_;
        Clock::time_point arrival = Clock::now();
        if (pace_ > 0) {
            // The frame arrives at its slot; a reader that comes late finds it waiting.
            if (nextArrival_ == Clock::time_point{}) nextArrival_ = arrival;
            std::this_thread::sleep_until(nextArrival_);
            arrival = nextArrival_;
            nextArrival_ += std::chrono::nanoseconds(1'000'000'000 / pace_);
        }
        std::lock_guard lock(departures_->mutex);
        departures_->times.push_back(arrival);
        return FrameWait::frame;
    }

private:
    NativeType type_;
    int pace_ = 0;
    Clock::time_point nextArrival_{};
    std::shared_ptr<Departures> departures_;
    std::vector<std::uint8_t> bytes_;
    std::int32_t stride_ = 0;
};

class FastBackend : public CameraBackend {
public:
    FastBackend(NativeType type, int pace, std::shared_ptr<Departures> departures)
        : type_(type), pace_(pace), departures_(std::move(departures)) {}
    std::vector<CameraDevice> enumerate() override { return {{"bench", "bench"}}; }
    std::unique_ptr<VideoDevice> open(const std::string&) override {
        return std::make_unique<FastDevice>(type_, pace_, departures_);
    }

private:
    NativeType type_;
    int pace_ = 0;
    std::shared_ptr<Departures> departures_;
};

PreviewGrade gradeFor(int style) {
    PreviewGrade grade;
    if (style == 0) {
        grade.uniforms = plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{});
    } else {
        const LoadedStyle loaded = loadBuiltinStyle(style);
        grade.uniforms = plab::pipeline::buildUniforms(loaded.document.style, plab::style::SceneCorrection{});
        grade.lut = loaded.lut;
    }
    return grade;
}

// Arguments: pixel format, width, height, style (0 = identity), pace (frames a second, 0 = as
// fast as asked for).
void liveFrames(benchmark::State& state) {
    NativeType type;
    type.format = static_cast<PixelFormat>(state.range(0));
    type.width = static_cast<std::int32_t>(state.range(1));
    type.height = static_cast<std::int32_t>(state.range(2));
    type.fpsNumerator = 30;
    type.fpsDenominator = 1;
    const int style = static_cast<int>(state.range(3));
    const int pace = static_cast<int>(state.range(4));
    constexpr int kWarmUp = 30;
    const int kMeasured = pace > 0 ? 150 : 300;

    for (auto _ : state) {
        auto departures = std::make_shared<Departures>();
        std::mutex mutex;
        std::condition_variable done;
        int published = 0;
        std::vector<double> latencies;
        Clock::time_point firstMeasured{}, last{};
        CaptureOptions options;
        options.onFramePublished = [&](const PreviewFrame&, const CameraMode&) {
            const Clock::time_point now = Clock::now();
            Clock::time_point sent;
            {
                std::lock_guard lock(departures->mutex);
                sent = departures->times.front();
                departures->times.pop_front();
            }
            std::lock_guard lock(mutex);
            ++published;
            if (published == kWarmUp) firstMeasured = now;
            if (published > kWarmUp) latencies.push_back(std::chrono::duration<double, std::milli>(now - sent).count());
            if (published == kWarmUp + kMeasured) {
                last = now;
                done.notify_all();
            }
        };
        {
            CameraCapture capture([] {}, std::make_shared<FastBackend>(type, pace, departures), options);
            capture.setGrade(gradeFor(style));
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return published >= kWarmUp + kMeasured; });
        }
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (const double l : latencies) sum += l;
        const double seconds = std::chrono::duration<double>(last - firstMeasured).count();
        state.SetIterationTime(seconds);
        state.counters["fps"] = kMeasured / seconds;
        state.counters["latency_ms"] = sum / static_cast<double>(latencies.size());
        state.counters["latency_p50_ms"] = latencies[latencies.size() / 2];
        state.counters["latency_p95_ms"] = latencies[latencies.size() * 95 / 100];
    }
}

constexpr auto kYuyv = static_cast<std::int64_t>(PixelFormat::yuyv);
constexpr auto kMjpg = static_cast<std::int64_t>(PixelFormat::mjpg);

BENCHMARK(liveFrames)
    ->ArgNames({"format", "width", "height", "style", "pace"})
    ->Args({kMjpg, 1280, 720, 200, 0})
    ->Args({kMjpg, 1280, 720, 0, 0})
    ->Args({kYuyv, 1280, 720, 200, 0})
    ->Args({kYuyv, 1280, 720, 0, 0})
    ->Args({kYuyv, 640, 480, 200, 0})
    ->Args({kYuyv, 640, 480, 0, 0})
    ->Args({kMjpg, 1280, 720, 200, 30})
    ->Args({kYuyv, 1280, 720, 200, 30})
    ->Args({kYuyv, 640, 480, 200, 30})
    ->Args({kYuyv, 640, 480, 0, 30})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    lumetra::keepFrameBuffersAllocated();  // as the programs do
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
