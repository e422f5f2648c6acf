#pragma once
// A TFLite model as plain values: its tensors (shape, type, the constant data of weights as
// float32, fp16 widened once), its operators with their options, and the graph's inputs and
// outputs. Only what the face networks use is read; anything else is refused by name.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "components/netrun/flexbuffer.h"

namespace lumetra::netrun {

enum class OpCode {
    add, concatenation, conv2d, depthwiseConv2d, dequantize, logistic, maxPool2d, mul, relu, reshape, custom, pad,
    stridedSlice, prelu,
};

const char* opName(OpCode code);

enum class Activation { none, relu, relu6 };
enum class Padding { same, valid };

struct TensorInfo {
    std::string name;
    std::vector<std::int32_t> shape;
    bool isInt = false;           // INT32 (shapes, paddings); otherwise FLOAT32 or FLOAT16
    std::vector<float> values;    // a float constant's data
    std::vector<std::int32_t> ints;  // an int constant's data
    bool constant = false;

    std::size_t elements() const;
};

struct OperatorInfo {
    OpCode code = OpCode::add;
    std::string customCode;  // for custom operators
    std::vector<std::int32_t> inputs;   // tensor indices; -1 for an absent optional input
    std::vector<std::int32_t> outputs;
    // Builtin options (those that apply to the operator).
    Padding padding = Padding::same;
    int strideW = 1, strideH = 1;
    int filterW = 1, filterH = 1;  // pooling
    int dilationW = 1, dilationH = 1;
    int depthMultiplier = 1;
    int axis = 0;  // concatenation
    int beginMask = 0, endMask = 0, otherMasks = 0;  // strided slice
    Activation activation = Activation::none;
    FlexMap customOptions;
};

struct ModelInfo {
    std::vector<TensorInfo> tensors;
    std::vector<OperatorInfo> operators;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
};

// Parses a .tflite file's bytes. Throws ModelError naming what is wrong.
ModelInfo readTfliteModel(std::span<const std::uint8_t> bytes);

}  // namespace lumetra::netrun
