/*
 * Turns the bytes of a TFLite flatbuffer into a ModelInfo that holds tensors, operators and the
 * graph's input and output indices. readTfliteModel drives it in a fixed order: the operator code
 * table first, then tensors, then operators, because operators refer to both by index and those
 * indices are checked against what has already been read. The helpers above it translate schema
 * numbers into the program's enums and throw ModelError on a value they do not support. Weights
 * are copied out as 32-bit floats, with half precision widened on the way, so later code meets one
 * float format.
 */
#include "components/netrun/tflite_model.h"

#include <cstring>

#include "components/netrun/flatbuffer.h"

namespace lumetra::netrun {

namespace {

// TensorType values of the TFLite schema.
constexpr int kFloat32 = 0, kFloat16 = 1, kInt32 = 2;

// The largest tensor these networks hold has 1404 x 288 weights; a shape beyond this many
// elements is damage.
constexpr std::size_t kMaxTensorElements = std::size_t{1} << 26;
constexpr std::size_t kMaxRank = 6;

// Field numbers of the schema's tables.
namespace model {
constexpr int operatorCodes = 1, subgraphs = 2, buffers = 4;
}
namespace opcode {
constexpr int deprecatedBuiltin = 0, customCode = 1, builtin = 3;
}
namespace subgraph {
constexpr int tensors = 0, inputs = 1, outputs = 2, operators = 3;
}
namespace tensor {
constexpr int shape = 0, type = 1, buffer = 2, name = 3;
}
namespace op {
constexpr int opcodeIndex = 0, inputs = 1, outputs = 2, builtinOptions = 4, customOptions = 5;
}

// Returns false for a code outside this list and leaves out untouched, so the caller can put the
// number in its error message.
bool builtinCode(int code, OpCode& out) {
    switch (code) {
        case 0: out = OpCode::add; return true;
        case 2: out = OpCode::concatenation; return true;
        case 3: out = OpCode::conv2d; return true;
        case 4: out = OpCode::depthwiseConv2d; return true;
        case 6: out = OpCode::dequantize; return true;
        case 14: out = OpCode::logistic; return true;
        case 17: out = OpCode::maxPool2d; return true;
        case 18: out = OpCode::mul; return true;
        case 19: out = OpCode::relu; return true;
        case 22: out = OpCode::reshape; return true;
        case 32: out = OpCode::custom; return true;
        case 34: out = OpCode::pad; return true;
        case 45: out = OpCode::stridedSlice; return true;
        case 54: out = OpCode::prelu; return true;
        default: return false;
    }
}

// Code 2, the schema's clamp to -1..1, has no Activation value here and throws like an unknown
// number. Refusing at load keeps a network from running with its activation silently dropped.
Activation activation(int code, const std::string& where) {
    switch (code) {
        case 0: return Activation::none;
        case 1: return Activation::relu;
        case 3: return Activation::relu6;
        default: throw ModelError(where + ": fused activation " + std::to_string(code) + " is not supported");
    }
}

Padding padding(int code, const std::string& where) {
    if (code == 0) return Padding::same;
    if (code == 1) return Padding::valid;
    throw ModelError(where + ": padding " + std::to_string(code) + " is not supported");
}

// Bounds strides, dilations, filter sizes and depth multipliers to 1..64. Zero would break any
// output size calculation that divides by a stride, and the upper limit stops a damaged file from
// asking for huge windows.
int positive(std::int32_t value, const std::string& what) {
    if (value < 1 || value > 64) throw ModelError(what + " " + std::to_string(value) + " is out of range");
    return value;
}

// Field numbers are local to each operator's own options table, so the same number means different
// things from case to case. A pointer of null means the operator carries no options table.
void readOptions(OperatorInfo& o, const FlatTable* options, const std::string& where) {
    // Used by the operators that cannot run on defaults; add, mul and strided slice test the
    // pointer themselves and keep what OperatorInfo starts with.
    const auto need = [&]() -> const FlatTable& {
        if (options == nullptr) throw ModelError(where + " has no options");
        return *options;
    };
    switch (o.code) {
        case OpCode::conv2d: {
            const FlatTable& t = need();
            o.padding = padding(t.int8(0), where);
            o.strideW = positive(t.int32(1, 1), where + " stride");
            o.strideH = positive(t.int32(2, 1), where + " stride");
            o.activation = activation(t.int8(3), where);
            o.dilationW = positive(t.int32(4, 1), where + " dilation");
            o.dilationH = positive(t.int32(5, 1), where + " dilation");
            break;
        }
        case OpCode::depthwiseConv2d: {
            const FlatTable& t = need();
            o.padding = padding(t.int8(0), where);
            o.strideW = positive(t.int32(1, 1), where + " stride");
            o.strideH = positive(t.int32(2, 1), where + " stride");
            // The multiplier takes field 3 here, which moves activation and both dilations one
            // place further than in the conv2d table.
            o.depthMultiplier = positive(t.int32(3, 1), where + " depth multiplier");
            o.activation = activation(t.int8(4), where);
            o.dilationW = positive(t.int32(5, 1), where + " dilation");
            o.dilationH = positive(t.int32(6, 1), where + " dilation");
            break;
        }
        case OpCode::maxPool2d: {
            const FlatTable& t = need();
            o.padding = padding(t.int8(0), where);
            o.strideW = positive(t.int32(1, 1), where + " stride");
            o.strideH = positive(t.int32(2, 1), where + " stride");
            o.filterW = positive(t.int32(3, 1), where + " filter");
            o.filterH = positive(t.int32(4, 1), where + " filter");
            o.activation = activation(t.int8(5), where);
            break;
        }
        case OpCode::add:
        case OpCode::mul:
            if (options != nullptr) o.activation = activation(options->int8(0), where);
            break;
        case OpCode::concatenation: {
            const FlatTable& t = need();
            // Kept as stored, so a negative axis, which TFLite counts back from the last
            // dimension, reaches the user of the ModelInfo unchanged.
            o.axis = t.int32(0);
            o.activation = activation(t.int8(1), where);
            break;
        }
        case OpCode::stridedSlice:
            if (options != nullptr) {
                o.beginMask = options->int32(0);
                o.endMask = options->int32(1);
                // The three remaining masks are merged with OR: zero means none of them is set,
                // while a nonzero result no longer tells which one was.
                o.otherMasks = options->int32(2) | options->int32(3) | options->int32(4);
            }
            break;
        default:
            break;
    }
}

// Widens an IEEE half to a float by rebuilding its bits: the sign moves from bit 15 to 31, the
// exponent is rebiased from 15 to 127, and the mantissa shifts from 10 to 23 bits. Every half
// value fits exactly. For example 0x3C00 has exponent 15, which becomes 127, giving 0x3F800000, or
// 1.0.
float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits = 0;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            // Shifts until the implicit leading one reaches bit 10, with e counting the shifts
            // beyond the first. Mantissa 0x200 needs one shift, so e is 0 and the exponent 112,
            // giving 2^-15; mantissa 1 needs ten, so e is 9 and the exponent 103, giving 2^-24. A
            // zero mantissa would loop forever, hence the separate branch above.
            int e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | static_cast<std::uint32_t>(127 - 15 - e) << 23 | (mantissa & 0x3FFu) << 13;
        }
    } else if (exponent == 31) {
        // Infinity keeps a zero mantissa and NaN a nonzero one, so each stays what it was.
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

const char* opName(OpCode code) {
    switch (code) {
        case OpCode::add: return "ADD";
        case OpCode::concatenation: return "CONCATENATION";
        case OpCode::conv2d: return "CONV_2D";
        case OpCode::depthwiseConv2d: return "DEPTHWISE_CONV_2D";
        case OpCode::dequantize: return "DEQUANTIZE";
        case OpCode::logistic: return "LOGISTIC";
        case OpCode::maxPool2d: return "MAX_POOL_2D";
        case OpCode::mul: return "MUL";
        case OpCode::relu: return "RELU";
        case OpCode::reshape: return "RESHAPE";
        case OpCode::custom: return "CUSTOM";
        case OpCode::pad: return "PAD";
        case OpCode::stridedSlice: return "STRIDED_SLICE";
        case OpCode::prelu: return "PRELU";
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new OpCode has no name here.
    return "?";
}

// An empty shape is a scalar and gives 1. The product is not checked for overflow here; shapes
// from readTfliteModel are already bounded.
std::size_t TensorInfo::elements() const {
    std::size_t n = 1;
    for (const std::int32_t d : shape) n *= static_cast<std::size_t>(d);
    return n;
}

ModelInfo readTfliteModel(std::span<const std::uint8_t> bytes) {
    // A flatbuffer starts with a 4-byte root offset followed by its 4-byte identifier, so 8 bytes
    // must exist before the comparison may read them.
    if (bytes.size() < 8 || std::memcmp(bytes.data() + 4, "TFL3", 4) != 0) {
        throw ModelError("not a TFLite model (no TFL3 identifier)");
    }
    const FlatTable root = FlatTable::root(bytes);

    struct Code {
        OpCode code;
        std::string custom;
    };
    std::vector<Code> codes;
    for (const FlatTable& oc : root.tables(model::operatorCodes)) {
        // Older files fill only the 8-bit field, while newer ones use the 32-bit field for codes
        // that do not fit in it. The larger of the two is the real code in both cases.
        const int code = std::max<int>(oc.int8(opcode::deprecatedBuiltin), oc.int32(opcode::builtin));
        Code c{};
        // An unsupported entry fails the load even if no operator refers to it. Entries are never
        // skipped, so positions in codes match the indices that operators store.
        if (!builtinCode(code, c.code)) throw ModelError("builtin operator " + std::to_string(code) + " is not supported");
        c.custom = oc.string(opcode::customCode);
        codes.push_back(std::move(c));
    }
    const std::vector<FlatTable> buffers = root.tables(model::buffers);
    const std::vector<FlatTable> subgraphs = root.tables(model::subgraphs);
    if (subgraphs.size() != 1) throw ModelError("expected one subgraph, found " + std::to_string(subgraphs.size()));
    const FlatTable& graph = subgraphs[0];

    ModelInfo m;
    for (const FlatTable& t : graph.tables(subgraph::tensors)) {
        TensorInfo info;
        // The tensor is appended at the end of the loop body, so the current size is its own
        // index.
        const std::string where = "tensor " + std::to_string(m.tensors.size());
        info.name = t.string(tensor::name);
        info.shape = t.int32s(tensor::shape);
        if (info.shape.size() > kMaxRank) throw ModelError(where + " has rank " + std::to_string(info.shape.size()));
        std::size_t elements = 1;
        for (const std::int32_t d : info.shape) {
            // Also rejects -1, the usual mark of a dynamic dimension: buffers can only be planned
            // from fixed sizes.
            if (d < 1 || static_cast<std::size_t>(d) > kMaxTensorElements) throw ModelError(where + " has a bad shape");
            elements *= static_cast<std::size_t>(d);
            // Checked after each factor, not once at the end: both operands are at most 2^26, so a
            // product stays within 2^52 and cannot wrap a 64-bit size_t.
            if (elements > kMaxTensorElements) throw ModelError(where + " is too large");
        }
        const int type = t.int8(tensor::type);
        if (type != kFloat32 && type != kFloat16 && type != kInt32) {
            throw ModelError(where + " has type " + std::to_string(type) + ", which is not supported");
        }
        // Half and full precision are not told apart from here on; both count as float tensors.
        info.isInt = type == kInt32;
        const std::uint32_t buffer = t.uint32(tensor::buffer);
        std::span<const std::uint8_t> data;
        // Buffer 0 is the schema's empty buffer, used by tensors whose contents are computed at
        // run time.
        if (buffer != 0) {
            if (buffer >= buffers.size()) throw ModelError(where + " names buffer " + std::to_string(buffer));
            data = buffers[buffer].bytes(0);
        }
        if (!data.empty()) {
            const std::size_t width = type == kFloat16 ? 2 : 4;
            // Requires an exact match, which keeps the copies below within both the source and the
            // resized vector. A 2 x 3 tensor needs 12 bytes as fp16 and 24 as float32 or int32.
            if (data.size() != elements * width) throw ModelError(where + "'s data does not fit its shape");
            info.constant = true;
            if (info.isInt) {
                info.ints.resize(elements);
                std::memcpy(info.ints.data(), data.data(), data.size());
            } else if (type == kFloat16) {
                info.values.resize(elements);
                for (std::size_t i = 0; i < elements; ++i) {
                    // The low byte comes first, and the shift binds tighter than the OR: bytes 00
                    // 3C give 0x3C00. Building the value bytewise needs no alignment of the data.
                    info.values[i] = halfToFloat(static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8));
                }
            } else {
                info.values.resize(elements);
                std::memcpy(info.values.data(), data.data(), data.size());
            }
        }
        m.tensors.push_back(std::move(info));
    }

    // Accepts indices from 0 up to the tensor count. With optional set it also lets -1 through,
    // TFLite's mark for an omitted input such as a bias, so users of an operator's inputs must
    // test for it before indexing.
    const auto checkIndices = [&](const std::vector<std::int32_t>& indices, const std::string& where, bool optional) {
        for (const std::int32_t i : indices) {
            if ((i < 0 && !(optional && i == -1)) || i >= static_cast<std::int32_t>(m.tensors.size())) {
                throw ModelError(where + " names tensor " + std::to_string(i));
            }
        }
    };
    for (const FlatTable& o : graph.tables(subgraph::operators)) {
        OperatorInfo info;
        const std::string where = "operator " + std::to_string(m.operators.size());
        const std::uint32_t index = o.uint32(op::opcodeIndex);
        if (index >= codes.size()) throw ModelError(where + " names opcode " + std::to_string(index));
        info.code = codes[index].code;
        info.customCode = codes[index].custom;
        info.inputs = o.int32s(op::inputs);
        info.outputs = o.int32s(op::outputs);
        checkIndices(info.inputs, where, true);
        checkIndices(info.outputs, where, false);
        if (info.outputs.empty()) throw ModelError(where + " has no output");
        const std::optional<FlatTable> options = o.table(op::builtinOptions);
        // The pointer refers into the local optional and is valid for this call only.
        readOptions(info, options ? &*options : nullptr, where + " (" + opName(info.code) + ")");
        if (info.code == OpCode::custom) info.customOptions = readFlexMap(o.bytes(op::customOptions));
        m.operators.push_back(std::move(info));
    }
    m.inputs = graph.int32s(subgraph::inputs);
    m.outputs = graph.int32s(subgraph::outputs);
    checkIndices(m.inputs, "the graph's inputs", false);
    checkIndices(m.outputs, "the graph's outputs", false);
    if (m.inputs.empty() || m.outputs.empty()) throw ModelError("the graph has no inputs or no outputs");
    return m;
}

}  // namespace lumetra::netrun
