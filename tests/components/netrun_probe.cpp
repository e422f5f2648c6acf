// Helper of network_reference_test.py: runs the face networks on the runtime, on inputs the
// Python test writes, so that their outputs can be compared with the NumPy reference.
//
//   netrun_probe run MODEL.tflite INPUT.f32 OUTPUT.f32 [scalar]
//       one float32 NHWC input in; every output of the model, in the model's order, out
//       (float32, one after the other); "scalar" picks the reference kernels;
//   netrun_probe inputs BUNDLE PHOTO SQUARE.f32 CROP.u8
//       the photo's letterboxed detector input (128 x 128 x 3 floats, -1 to 1) and the crop
//       of its best face (192 x 192 RGB bytes), as the landmarker makes them;
//   netrun_probe landmarks BUNDLE CROP.u8 OUTPUT.f32
//       the landmark network on a crop: every point's x, y, z, then the presence (float32);
//   netrun_probe points BUNDLE PHOTO OUTPUT.txt
//       the landmarker on a photo, as the component runs it: its first face's points in
//       picture pixels, one "x y z" line each (for comparing the Linux and Windows builds).

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/photo/photo_decode.h"
#include "components/facemesh/bundle.h"
#include "components/facemesh/face_detector.h"
#include "components/facemesh/face_landmarker.h"
#include "components/facemesh/landmark_network.h"
#include "components/facemesh/picture_sampling.h"
#include "components/netrun/network.h"

namespace fm = lumetra::facemesh;

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const void* data, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    if (!out) throw std::runtime_error("cannot write " + path);
}

fm::Bundle bundleOf(const std::vector<std::uint8_t>& bytes) {
    fm::BundleParse parsed = fm::parseBundle(bytes);
    if (!parsed.bundle) throw std::runtime_error(parsed.error);
    return *parsed.bundle;
}

int runModel(char** argv, bool scalar) {
    const std::vector<std::uint8_t> model = readFile(argv[2]);
    lumetra::netrun::Network net(model, scalar ? lumetra::netrun::scalarKernels() : lumetra::netrun::bestKernels());
    const std::vector<std::uint8_t> input = readFile(argv[3]);
    const std::span<float> in = net.input(0);
    if (input.size() != in.size_bytes()) throw std::runtime_error("the input file has the wrong size");
    std::memcpy(in.data(), input.data(), input.size());
    net.run();
    std::vector<float> values;
    for (int i = 0; i < net.outputCount(); ++i) {
        const std::span<const float> out = net.output(i);
        values.insert(values.end(), out.begin(), out.end());
    }
    writeFile(argv[4], values.data(), values.size() * sizeof(float));
    return 0;
}

int writeInputs(char** argv) {
    const std::vector<std::uint8_t> bytes = readFile(argv[2]);
    const fm::Bundle bundle = bundleOf(bytes);
    const plab::pipeline::Image8 photo = lumetra::decodePhoto(argv[3]).image;
    const fm::RgbImageView view{photo.data(), photo.width(), photo.height(), static_cast<std::size_t>(photo.width()) * 3};

    std::vector<float> square(fm::kDetectorInputSize * fm::kDetectorInputSize * 3);
    fm::letterbox(view, fm::kDetectorInputSize, {1.0f / 127.5f, -1.0f}, square);
    writeFile(argv[4], square.data(), square.size() * sizeof(float));

    fm::FaceDetector detector = fm::FaceDetector::fromBundle(bundle);
    const auto faces = detector.detect(view, 0.5f);
    if (faces.empty()) throw std::runtime_error("no face in the photo");
    std::vector<float> crop(fm::kLandmarkInputSize * fm::kLandmarkInputSize * 3);
    fm::cropRegion(view, fm::faceRegion(faces.front()), fm::kLandmarkInputSize, {1.0f, 0.0f}, crop);
    std::vector<std::uint8_t> bytesOut(crop.size());
    for (std::size_t i = 0; i < crop.size(); ++i) bytesOut[i] = static_cast<std::uint8_t>(std::lround(crop[i]));
    writeFile(argv[5], bytesOut.data(), bytesOut.size());
    return 0;
}

int runLandmarks(char** argv) {
    const std::vector<std::uint8_t> bytes = readFile(argv[2]);
    fm::LandmarkNetwork network = fm::LandmarkNetwork::fromBundle(bundleOf(bytes));
    const std::vector<std::uint8_t> crop = readFile(argv[3]);
    constexpr int side = fm::kLandmarkInputSize;
    if (crop.size() != static_cast<std::size_t>(side) * side * 3) throw std::runtime_error("crop size");
    // The crop as a picture, and the region that samples it pixel for pixel.
    const fm::RgbImageView view{crop.data(), side, side, static_cast<std::size_t>(side) * 3};
    const fm::LandmarkOutput& out = network.run(view, {side / 2.0f, side / 2.0f, static_cast<float>(side), 0.0f});
    std::vector<float> values;
    for (const fm::Point3& p : out.points) values.insert(values.end(), {p.x, p.y, p.z});
    values.push_back(out.presence);
    writeFile(argv[4], values.data(), values.size() * sizeof(float));
    return 0;
}

int writePoints(char** argv) {
    auto landmarker = fm::FaceLandmarker::fromBundle(readFile(argv[2]));
    const plab::pipeline::Image8 photo = lumetra::decodePhoto(argv[3]).image;
    const fm::RgbImageView view{photo.data(), photo.width(), photo.height(), static_cast<std::size_t>(photo.width()) * 3};
    const std::vector<fm::FaceLandmarks> faces = landmarker->detect(view, {});
    if (faces.empty()) throw std::runtime_error("no face in the photo");
    std::ofstream out(argv[4]);
    out.precision(9);
    for (const fm::Point3& p : faces.front().points) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "run" && (argc == 5 || argc == 6)) return runModel(argv, argc == 6 && std::string(argv[5]) == "scalar");
        if (command == "inputs" && argc == 6) return writeInputs(argv);
        if (command == "landmarks" && argc == 5) return runLandmarks(argv);
        if (command == "points" && argc == 5) return writePoints(argv);
        std::cerr << "usage: see the comment at the top of netrun_probe.cpp\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "netrun_probe: " << e.what() << '\n';
        return 1;
    }
}
