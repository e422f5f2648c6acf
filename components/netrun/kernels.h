#pragma once
// The arithmetic of the runtime, in one table of functions per instruction set: a plain
// scalar set that is the reference, and an AVX2 + FMA set chosen at run time where the
// processor has it. Tensors are float32 NHWC without padding between pixels.

#include <cstdint>

namespace lumetra::netrun {

enum class ActivationKind : std::uint8_t { none, relu, relu6, prelu };

// What happens to a computed value before it is stored: the bias, a residual tensor added
// (the first residualChannels channels of each of its pixels; the rest of the channels add
// nothing), then the activation (PReLU with a slope per channel).
// The vector sets read the bias and the slopes eight at a time: both are given (zeros for no
// bias) and padded to a multiple of the set's panelWidth.
struct Epilogue {
    const float* bias = nullptr;
    const float* residual = nullptr;
    int residualStride = 0;
    int residualChannels = 0;
    ActivationKind activation = ActivationKind::none;
    const float* slopes = nullptr;
};

// out[m][n] = sum over k of a[m][k] * b[k][n], then the epilogue, for m < rows and n <
// columns. a's rows are aStride floats apart, out's outStride. b is packed in panels of
// `panelWidth` columns: panel p holds b[k][p * panelWidth + j] at p * depth * panelWidth +
// k * panelWidth + j, zero past the last column.
struct GemmArgs {
    int rows = 0, columns = 0, depth = 0;
    const float* a = nullptr;
    int aStride = 0;
    const float* packed = nullptr;
    float* out = nullptr;
    int outStride = 0;
    // Where the epilogue's residual rows start for row 0 (advanced by residualStride a row).
    Epilogue epilogue;
};

// A depthwise convolution (multiplier 1): weights [kernelH][kernelW][channels].
struct DepthwiseArgs {
    int height = 0, width = 0, channels = 0;
    int outHeight = 0, outWidth = 0;
    int kernelH = 0, kernelW = 0, strideH = 1, strideW = 1, padTop = 0, padLeft = 0;
    const float* in = nullptr;
    const float* weights = nullptr;
    float* out = nullptr;
    Epilogue epilogue;  // residual rows are whole output pixels (residualStride per pixel)
};

struct KernelSet {
    const char* name;
    int panelWidth;  // columns of a packed weight panel
    void (*gemm)(const GemmArgs&);
    void (*depthwise)(const DepthwiseArgs&);
};

const KernelSet& scalarKernels();
// The AVX2 + FMA set, or null when this build or this processor has none.
const KernelSet* avx2Kernels();
// The fastest set the processor runs.
const KernelSet& bestKernels();

// The epilogue for one value of column n, with its residual row: the scalar rule every set
// follows.
inline float finish(float value, int n, const float* residualRow, const Epilogue& e) {
    if (e.bias != nullptr) value += e.bias[n];
    if (residualRow != nullptr && n < e.residualChannels) value += residualRow[n];
    switch (e.activation) {
        case ActivationKind::none: break;
        case ActivationKind::relu: value = value > 0 ? value : 0; break;
        case ActivationKind::relu6: value = value > 0 ? (value < 6 ? value : 6) : 0; break;
        case ActivationKind::prelu: value = value >= 0 ? value : value * e.slopes[n]; break;
    }
    return value;
}

}  // namespace lumetra::netrun
