// Helper of face_converter_test.py: runs converted graphs and the landmark runner on inputs
// the Python test writes, so that their outputs can be compared with the NumPy reference.
//
//   facemesh_probe onnx MODEL.onnx [--input NAME FILE N C H W]... [--output NAME FILE]...
//       float32 NCHW inputs in, each named output's float32 values out;
//   facemesh_probe inputs BUNDLE PHOTO DETECTOR_FILE CROP_FILE
//       the photo's letterboxed detector input (128x128 RGB bytes) and the crop of its best
//       face (192x192 RGB bytes), as the landmarker makes them;
//   facemesh_probe landmarks BUNDLE CROP_FILE OUT_FILE
//       the landmark runner on a crop: every point's x, y, z, then the presence (float32).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "components/facemesh/bundle.h"
#include "components/facemesh/face_detector.h"
#include "components/facemesh/face_landmarker.h"
#include "components/facemesh/landmark_network.h"

namespace fm = lumetra::facemesh;

namespace {

std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const void* data, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::span<const std::uint8_t> asBytes(const std::vector<char>& v) {
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size()};
}

int runOnnx(int argc, char** argv) {
    const std::vector<char> model = readFile(argv[2]);
    cv::dnn::Net net = cv::dnn::readNetFromONNX(model.data(), model.size());
    std::vector<cv::Mat> inputs;
    std::vector<std::pair<std::string, std::string>> outputs;
    for (int i = 3; i < argc;) {
        const std::string flag = argv[i];
        if (flag == "--input" && i + 6 < argc) {
            const int shape[] = {std::atoi(argv[i + 3]), std::atoi(argv[i + 4]), std::atoi(argv[i + 5]), std::atoi(argv[i + 6])};
            cv::Mat blob(4, shape, CV_32F);
            const std::vector<char> data = readFile(argv[i + 2]);
            if (data.size() != blob.total() * sizeof(float)) throw std::runtime_error("input size mismatch");
            std::memcpy(blob.ptr<float>(), data.data(), data.size());
            inputs.push_back(blob);
            net.setInput(blob, argv[i + 1]);
            i += 7;
        } else if (flag == "--output" && i + 2 < argc) {
            outputs.emplace_back(argv[i + 1], argv[i + 2]);
            i += 3;
        } else {
            throw std::runtime_error("bad argument " + flag);
        }
    }
    std::vector<cv::String> names;
    for (const auto& o : outputs) names.push_back(o.first);
    std::vector<cv::Mat> blobs;
    net.forward(blobs, names);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        writeFile(outputs[k].second, blobs[k].ptr<float>(), blobs[k].total() * sizeof(float));
    }
    return 0;
}

int writeInputs(char** argv) {
    const std::vector<char> bundleBytes = readFile(argv[2]);
    const fm::BundleParse parsed = fm::parseBundle(asBytes(bundleBytes));
    if (!parsed.bundle) throw std::runtime_error(parsed.error);
    cv::Mat rgb = cv::imread(argv[3], cv::IMREAD_COLOR);
    if (rgb.empty()) throw std::runtime_error(std::string("cannot read ") + argv[3]);
    cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
    const fm::RgbImageView view{rgb.data, rgb.cols, rgb.rows, rgb.step[0]};

    std::vector<std::uint8_t> square(fm::kDetectorInputSize * fm::kDetectorInputSize * 3);
    fm::letterbox(view, square);
    writeFile(argv[4], square.data(), square.size());

    fm::FaceDetector detector = fm::FaceDetector::fromBundle(*parsed.bundle);
    const auto faces = detector.detect(view, 0.5f);
    if (faces.empty()) throw std::runtime_error("no face in the photo");
    std::vector<std::uint8_t> crop(fm::kLandmarkInputSize * fm::kLandmarkInputSize * 3);
    fm::cropFace(view, fm::faceRegion(faces.front()), crop);
    writeFile(argv[5], crop.data(), crop.size());
    return 0;
}

int runLandmarks(char** argv) {
    const std::vector<char> bundleBytes = readFile(argv[2]);
    const fm::BundleParse parsed = fm::parseBundle(asBytes(bundleBytes));
    if (!parsed.bundle) throw std::runtime_error(parsed.error);
    fm::LandmarkNetwork network = fm::LandmarkNetwork::fromBundle(*parsed.bundle);
    const std::vector<char> crop = readFile(argv[3]);
    if (crop.size() != fm::kLandmarkInputSize * fm::kLandmarkInputSize * 3) throw std::runtime_error("crop size");
    const fm::LandmarkOutput out = network.run({reinterpret_cast<const std::uint8_t*>(crop.data()),
                                                fm::kLandmarkInputSize, fm::kLandmarkInputSize,
                                                fm::kLandmarkInputSize * 3});
    std::vector<float> values;
    for (const fm::Point3& p : out.points) values.insert(values.end(), {p.x, p.y, p.z});
    values.push_back(out.presence);
    writeFile(argv[4], values.data(), values.size() * sizeof(float));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        cv::setNumThreads(1);
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "onnx" && argc >= 3) return runOnnx(argc, argv);
        if (command == "inputs" && argc == 6) return writeInputs(argv);
        if (command == "landmarks" && argc == 5) return runLandmarks(argv);
        std::cerr << "usage: see the comment at the top of facemesh_probe.cpp\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "facemesh_probe: " << e.what() << '\n';
        return 1;
    }
}
