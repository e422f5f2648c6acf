#include "components/facemesh/onnx_net.h"

#include <string>

#include "components/facemesh/geometry.h"

namespace lumetra::facemesh {

cv::dnn::Net loadOnnx(std::span<const std::uint8_t> bytes, std::string_view what) {
    if (bytes.empty()) throw FaceMeshError(std::string(what) + ": the network is empty");
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (net.empty()) throw FaceMeshError(std::string(what) + ": the network has no layers");
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return net;
    } catch (const cv::Exception& e) {
        throw FaceMeshError(std::string(what) + " does not load: " + e.what());
    }
}

}  // namespace lumetra::facemesh
