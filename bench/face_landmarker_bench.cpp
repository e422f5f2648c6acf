// Cost of the face networks on one core, as the makeup worker runs them: a face found afresh
// (detector, crop, 478-point attention network) and a face followed from the last frame's
// points (no detector) on a 640x360 camera frame; each network's run alone, for comparison
// with XNNPACK (../shared/tools/xnnpack-reference/run.sh); and the component's start (read the
// bundle, load and plan both networks). The frame is the astronaut portrait scaled into a
// 16:9 frame on grey.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/facemesh/face_landmarker.h"
#include "components/netrun/network.h"
#include "tests/support/face_pictures.h"

namespace {

namespace fm = lumetra::facemesh;
namespace lt = lumetra::testing;

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

const lt::Image8& frame() {
    static const lt::Image8 rgb = [] {
        const lt::Image8 photo = lt::loadPicture(std::string(LUMETRA_TEST_DATA) + "/astronaut.png");
        lt::Image8 out = lt::plain(640, 360, 110);
        const lt::Image8 face = lt::warped(photo, lt::Affine{512.0 / 360, 0, 0, 0, 512.0 / 360, 0}, 360, 360);
        for (int y = 0; y < 360; ++y) std::copy_n(face.at(0, y), 360 * 3, out.at(140, y));
        return out;
    }();
    return rgb;
}

fm::RgbImageView view(const lt::Image8& m) {
    return {m.data(), m.width(), m.height(), static_cast<std::size_t>(m.width()) * 3};
}

const std::vector<std::uint8_t>& bundleBytes() {
    static const std::vector<std::uint8_t> bytes = readFile(LUMETRA_FACE_BUNDLE);
    return bytes;
}

void foundAfresh(benchmark::State& state) {
    auto landmarker = fm::FaceLandmarker::fromBundle(bundleBytes());
    const fm::RgbImageView image = view(frame());
    for (auto _ : state) {
        landmarker->forgetFaces();
        const auto faces = landmarker->detect(image, {});
        if (faces.size() != 1) state.SkipWithError("no face found");
        benchmark::DoNotOptimize(faces.data());
    }
}

void followed(benchmark::State& state) {
    auto landmarker = fm::FaceLandmarker::fromBundle(bundleBytes());
    const fm::RgbImageView image = view(frame());
    landmarker->detect(image, {});
    const long detectorRuns = landmarker->runCounts().detector;
    for (auto _ : state) {
        const auto faces = landmarker->detect(image, {});
        if (faces.size() != 1) state.SkipWithError("the face was lost");
        benchmark::DoNotOptimize(faces.data());
    }
    if (landmarker->runCounts().detector != detectorRuns) state.SkipWithError("the detector ran again");
}

void detector640x360(benchmark::State& state) {
    fm::FaceDetector detector = fm::FaceDetector::fromBundle(*fm::parseBundle(bundleBytes()).bundle);
    const fm::RgbImageView image = view(frame());
    for (auto _ : state) {
        const auto faces = detector.detect(image, 0.5f);
        benchmark::DoNotOptimize(faces.data());
    }
}

// One network's run alone, on a mid-grey input, as XNNPACK's reference measures it.
void network(benchmark::State& state, const char* file) {
    lumetra::netrun::Network net(readFile(std::string(LUMETRA_FACE_TFLITE_DIR) + "/" + file));
    for (float& v : net.input(0)) v = 0.5f;
    for (auto _ : state) {
        net.run();
        benchmark::DoNotOptimize(net.output(0).data());
    }
}

void componentStart(benchmark::State& state) {
    for (auto _ : state) {
        auto landmarker = fm::FaceLandmarker::fromBundle(readFile(LUMETRA_FACE_BUNDLE));
        benchmark::DoNotOptimize(landmarker.get());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("face_landmarker/found_afresh/640x360", foundAfresh)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("face_landmarker/followed/640x360", followed)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("face_detector/640x360", detector640x360)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("network/detector", network, "face_detection_short_range.tflite")->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("network/mesh_468", network, "face_landmark.tflite")->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("network/attention_478", network, "face_landmark_with_attention.tflite")->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("component_start", componentStart)->UseRealTime()->Unit(ms);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
