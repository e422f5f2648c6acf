#pragma once
// Loading an ONNX graph from memory into OpenCV's dnn module, with OpenCV's exceptions turned
// into FaceMeshError (they must not travel further than this component).

#include <cstdint>
#include <span>
#include <string_view>

#include <opencv2/dnn.hpp>

namespace lumetra::facemesh {

cv::dnn::Net loadOnnx(std::span<const std::uint8_t> bytes, std::string_view what);

}  // namespace lumetra::facemesh
