// Cost of one face-landmarker call on a 640x360 camera frame: the detector, the crop and the
// 478-point attention network, on one core as the makeup worker runs it; and the two networks
// alone. The frame is the astronaut portrait scaled into a 16:9 frame on grey.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "components/facemesh/face_landmarker.h"

namespace {

namespace fm = lumetra::facemesh;

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

const cv::Mat& frame() {
    static const cv::Mat rgb = [] {
        cv::Mat photo = cv::imread(std::string(LUMETRA_TEST_DATA) + "/astronaut.png", cv::IMREAD_COLOR);
        if (photo.empty()) throw std::runtime_error("astronaut.png is missing");
        cv::cvtColor(photo, photo, cv::COLOR_BGR2RGB);
        cv::Mat out(360, 640, CV_8UC3, cv::Scalar::all(110));
        cv::resize(photo, out(cv::Rect(140, 0, 360, 360)), cv::Size(360, 360), 0, 0, cv::INTER_AREA);
        return out;
    }();
    return rgb;
}

fm::RgbImageView view(const cv::Mat& m) { return {m.data, m.cols, m.rows, m.step[0]}; }

fm::Bundle& bundle() {
    static std::vector<std::uint8_t> bytes = readFile(LUMETRA_FACE_BUNDLE);
    static fm::Bundle parsed = [] {
        fm::BundleParse p = fm::parseBundle(bytes);
        if (!p.bundle) throw std::runtime_error(p.error);
        return *p.bundle;
    }();
    return parsed;
}

void landmarker640x360(benchmark::State& state) {
    auto landmarker = fm::FaceLandmarker::fromBundle(readFile(LUMETRA_FACE_BUNDLE));
    const fm::RgbImageView image = view(frame());
    for (auto _ : state) {
        const auto faces = landmarker->detect(image, {});
        if (faces.size() != 1) state.SkipWithError("no face found");
        benchmark::DoNotOptimize(faces.data());
    }
}

void detector640x360(benchmark::State& state) {
    fm::FaceDetector detector = fm::FaceDetector::fromBundle(bundle());
    const fm::RgbImageView image = view(frame());
    for (auto _ : state) {
        const auto faces = detector.detect(image, 0.5f);
        benchmark::DoNotOptimize(faces.data());
    }
}

void landmarkNetwork(benchmark::State& state) {
    fm::LandmarkNetwork network = fm::LandmarkNetwork::fromBundle(bundle());
    fm::FaceDetector detector = fm::FaceDetector::fromBundle(bundle());
    const auto faces = detector.detect(view(frame()), 0.5f);
    if (faces.empty()) {
        state.SkipWithError("no face found");
        return;
    }
    std::vector<std::uint8_t> crop(fm::kLandmarkInputSize * fm::kLandmarkInputSize * 3);
    fm::cropFace(view(frame()), fm::faceRegion(faces.front()), crop);
    const fm::RgbImageView cropView{crop.data(), fm::kLandmarkInputSize, fm::kLandmarkInputSize,
                                    fm::kLandmarkInputSize * 3};
    for (auto _ : state) {
        const auto out = network.run(cropView);
        benchmark::DoNotOptimize(out.points.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);  // as libmediapipe.so runs: one core
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("face_landmarker/640x360", landmarker640x360)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("face_detector/640x360", detector640x360)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("landmark_network/192x192", landmarkNetwork)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
