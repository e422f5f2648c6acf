/*
 * Turns a TFLite model into a flat list of closures over one float arena. The constructor reads
 * the model, then plan() walks its operators in order, checks their shapes, folds additions and
 * activations into convolutions, and records a PlannedStep for each piece of work. allocate()
 * places the tensors by lifetime and binds every step to plain pointers, so run() only calls the
 * closures in turn. Those pointers lead into arena and owned, which must not be resized
 * afterwards. Inputs have to be written before each run, since later steps may reuse their memory.
 */
#include "components/netrun/network.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>

#include "components/netrun/custom_ops.h"
#include "components/netrun/model_error.h"

namespace lumetra::netrun {

namespace {

// Activation buffers start on 64-byte boundaries.
constexpr std::size_t kAlignFloats = 16;
// Output pixels whose im2col rows are gathered at a time: small enough to stay in cache.
constexpr int kIm2colRows = 48;

using Shape = std::vector<std::int32_t>;
// Turns a tensor into where its floats are, once the buffers are planned.
using Resolver = std::function<float*(int)>;
using Bound = std::function<void()>;

// One unit of work before memory is assigned. allocate() derives the lifetimes from reads and
// write alone, so an arena tensor that bind resolves but reads omits could be overwritten before
// it is used. bind is called once, when the offsets are known, and returns the closure that run()
// calls.
struct PlannedStep {
    std::vector<int> reads;
    int write = -1;
    std::function<Bound(const Resolver&)> bind;
};

// Rounds up to a multiple: roundUp(17, 16) is 32 / 16 * 16 = 32, and 0 stays 0. to must not be
// zero.
std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Prefix for error messages. The index is the operator's place in the model, not in steps, since
// fused operators and reshapes have no step.
std::string describe(const OperatorInfo& op, std::size_t index) {
    std::string name = opName(op.code);
    if (op.code == OpCode::custom) name += " " + op.customCode;
    return "operator " + std::to_string(index) + " (" + name + ")";
}

// SAME or VALID: the output size and the padding before the first pixel.
std::pair<int, int> outputAndPad(int in, int kernel, int stride, int dilation, Padding padding) {
    // Input pixels covered from the first tap to the last: a kernel of 3 with dilation 2 spans 5.
    const int span = (kernel - 1) * dilation + 1;
    if (padding == Padding::valid) {
        // No position fits. The callers turn the zero size into an error.
        if (in < span) return {0, 0};
        return {(in - span) / stride + 1, 0};
    }
    // SAME gives in / stride rounded up, and padding makes up what the last window lacks. For in =
    // 4, kernel 3, stride 2: out = 2 and total = 2 + 3 - 4 = 1, so 0 goes before and 1 after. For
    // in = 5 total is 2, one on each side.
    const int out = (in + stride - 1) / stride;
    const int total = std::max((out - 1) * stride + span - in, 0);
    return {out, total / 2};
}

}  // namespace

// Holds what a run needs (arena, owned, steps) beside the bookkeeping of planning. A network is
// planned once: allocate() ends by emptying the model's float constants, so plan() could not be
// repeated.
struct Network::Impl {
    // Not owned: the kernel set must outlive the network, because the convolution steps keep a
    // reference to it.
    const KernelSet* kernels = nullptr;
    ModelInfo model;
    std::vector<std::int32_t> alias;      // a tensor's root (itself, or what it reshapes)
    // Counted in floats from arena.data(), with the shift that aligns the arena already included.
    std::vector<std::ptrdiff_t> offset;   // a root's place in the arena, -1 for constants
    std::vector<float> arena;
    // Adding to a deque does not move the vectors already in it, so pointers from keep() hold
    // while more data is added.
    std::deque<std::vector<float>> owned;  // packed weights, padded biases, scratch
    std::vector<Bound> steps;

    // ---- planning ----------------------------------------------------------------------------
    std::vector<std::int32_t> producer;  // the operator that writes a tensor, -1 for none
    std::vector<int> consumers;          // operators that read a tensor, + 1 for a graph output
    // Set while plan() is still looping, as an earlier convolution claims later operators.
    std::vector<bool> skipped;           // operators fused into another
    // Indexed by root, so a reshaped tensor counts as computed as soon as its source is.
    std::vector<bool> available;         // tensors computed by the steps planned so far
    std::vector<PlannedStep> planned;

    void plan();
    void planOperator(std::size_t index);
    void allocate();

    const Shape& shape(int t) const { return model.tensors[static_cast<std::size_t>(t)].shape; }
    bool isConstant(int t) const { return model.tensors[static_cast<std::size_t>(t)].constant; }
    // The reference points into the model, whose float constants allocate() releases. What a step
    // needs at run time must therefore be copied through keep().
    const std::vector<float>& values(int t, const std::string& where) const {
        const TensorInfo& info = model.tensors[static_cast<std::size_t>(t)];
        if (!info.constant || info.isInt) throw ModelError(where + " needs a constant float tensor");
        return info.values;
    }
    // Stores data for the network's life and returns where it lies.
    std::span<float> keep(std::vector<float> data) {
        owned.push_back(std::move(data));
        return owned.back();
    }
    // A per-channel vector padded to whole kernel panels (the vector kernels read whole ones).
    const float* padded(const std::vector<float>& v, std::size_t channels) {
        // With 20 channels and panels of 16 this makes 32 floats, the last 12 zero. The callers
        // have matched the length of v to channels, so the copy fits.
        std::vector<float> out(roundUp(channels, static_cast<std::size_t>(kernels->panelWidth)), 0.0f);
        std::copy(v.begin(), v.end(), out.begin());
        return keep(std::move(out)).data();
    }
    void requireAvailable(int t, const std::string& where) const {
        // A negative index stands for an absent optional input, which has nothing to wait for.
        if (t < 0) return;
        if (!isConstant(t) && !available[static_cast<std::size_t>(alias[static_cast<std::size_t>(t)])]) {
            throw ModelError(where + " reads tensor " + std::to_string(t) + " before it is computed");
        }
    }
    // The model states every output shape itself. Buffers are sized from those shapes, so one that
    // disagrees with the loops would make them write outside their block.
    void requireShape(int t, const Shape& expected, const std::string& where) const {
        if (shape(t) != expected) throw ModelError(where + ": the output's shape is not what the operator makes");
    }
    // The index of the one operator that reads t, or -1 when there is none, more than one, or the
    // caller reads it as a graph output.
    int singleConsumer(int t) const;
    // On success out moves on to the activation's output and that operator is marked skipped.
    // Slopes come back as plain values; the caller still has to store them where the step can
    // reach them.
    void fuseActivation(int& out, Epilogue& e, std::vector<int>& reads, std::vector<float>& slopes);

    // Each of these planners appends exactly one step or throws. planOperator() relies on that
    // when it marks the last step's output as computed, and has checked beforehand that the inputs
    // are ready and the output is single.
    void planConvolution(std::size_t index, bool depthwise);
    void planElementwise(std::size_t index);
    void planPool(std::size_t index);
    void planPad(std::size_t index);
    void planConcatenation(std::size_t index);
    void planCustom(std::size_t index);
};

// ---- fusion ---------------------------------------------------------------------------------------

int Network::Impl::singleConsumer(int t) const {
    // A count of 1 may also come from the graph's outputs; the search below then finds no operator
    // and returns -1. An operator that reads t twice counts twice and is not a single consumer.
    if (consumers[static_cast<std::size_t>(t)] != 1) return -1;
    for (std::size_t i = 0; i < model.operators.size(); ++i) {
        if (skipped[i]) continue;
        const OperatorInfo& op = model.operators[i];
        // Passed over here just as in the counting in plan(), so count and search agree.
        if (op.code == OpCode::dequantize) continue;
        if (std::find(op.inputs.begin(), op.inputs.end(), t) != op.inputs.end()) return static_cast<int>(i);
    }
    return -1;
}

// A RELU or PRELU that alone reads `out` becomes the epilogue's activation.
void Network::Impl::fuseActivation(int& out, Epilogue& e, std::vector<int>& reads, std::vector<float>& slopes) {
    // The epilogue has room for one activation. A second one remains an operator of its own.
    if (e.activation != ActivationKind::none) return;
    const int next = singleConsumer(out);
    if (next < 0) return;
    const OperatorInfo& op = model.operators[static_cast<std::size_t>(next)];
    // The shapes must agree because the step will write the activation's output with the layout
    // worked out for its own.
    if (op.code == OpCode::relu && op.inputs.size() == 1 && shape(op.outputs[0]) == shape(out)) {
        e.activation = ActivationKind::relu;
    } else if (op.code == OpCode::prelu && op.inputs.size() == 2 && op.inputs[0] == out && isConstant(op.inputs[1]) &&
               shape(op.outputs[0]) == shape(out) &&
               model.tensors[static_cast<std::size_t>(op.inputs[1])].elements() ==
                   static_cast<std::size_t>(shape(out).back())) {
        // Reached only with one constant slope per channel: an output of {1, 8, 8, 24} needs 24.
        // The epilogue picks slopes by channel alone.
        e.activation = ActivationKind::prelu;
        slopes = values(op.inputs[1], describe(op, static_cast<std::size_t>(next)));
    } else {
        return;
    }
    // plan() will pass over the operator. The tensor between the two is then neither read nor
    // written by a step and gets no buffer.
    skipped[static_cast<std::size_t>(next)] = true;
    out = op.outputs[0];
    (void)reads;
}

// ---- convolutions -----------------------------------------------------------------------------------

void Network::Impl::planConvolution(std::size_t index, bool depthwise) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    if (op.inputs.size() < 2 || op.inputs[0] < 0 || op.inputs[1] < 0) throw ModelError(where + " lacks inputs");
    const int x = op.inputs[0];
    const Shape& in = shape(x);
    const Shape& w = shape(op.inputs[1]);
    // Batches are not handled: the loops and the index arithmetic assume a first dimension of 1.
    if (in.size() != 4 || in[0] != 1 || w.size() != 4) throw ModelError(where + " takes one NHWC picture");
    if (op.dilationW != 1 || op.dilationH != 1) throw ModelError(where + ": dilated convolutions are not supported");
    const int height = in[1], width = in[2], channels = in[3];
    const int kernelH = w[1], kernelW = w[2];
    const int outChannels = depthwise ? w[3] : w[0];
    // Depthwise weights are [1][KH][KW][C] with one output per input channel; ordinary ones are
    // [O][KH][KW][I].
    if (depthwise ? (w[0] != 1 || w[3] != channels || op.depthMultiplier != 1) : w[3] != channels) {
        throw ModelError(where + ": the weights do not fit the input's channels");
    }
    // Plain variables, not structured bindings: the lambdas below capture them.
    const int outH = outputAndPad(height, kernelH, op.strideH, 1, op.padding).first;
    const int padTop = outputAndPad(height, kernelH, op.strideH, 1, op.padding).second;
    const int outW = outputAndPad(width, kernelW, op.strideW, 1, op.padding).first;
    const int padLeft = outputAndPad(width, kernelW, op.strideW, 1, op.padding).second;
    if (outH < 1 || outW < 1) throw ModelError(where + ": the kernel is larger than the picture");
    requireShape(op.outputs[0], {1, outH, outW, outChannels}, where);

    // Without a bias input the zeros stay, so the kernels can add a bias unconditionally.
    std::vector<float> bias(static_cast<std::size_t>(outChannels), 0.0f);
    if (op.inputs.size() > 2 && op.inputs[2] >= 0) {
        bias = values(op.inputs[2], where);
        if (bias.size() != static_cast<std::size_t>(outChannels)) throw ModelError(where + ": the bias does not fit");
    }
    const std::vector<float>& weights = values(op.inputs[1], where);

    Epilogue e;
    e.activation = op.activation == Activation::relu    ? ActivationKind::relu
                   : op.activation == Activation::relu6 ? ActivationKind::relu6
                                                        : ActivationKind::none;
    int out = op.outputs[0];
    std::vector<int> reads = {x};
    std::vector<float> slopes;
    int residual = -1;
    int residualChannels = 0;
    // A residual ADD that alone reads the output (the other input possibly a PAD of fewer
    // channels), then its activation, become this convolution's epilogue.
    if (e.activation == ActivationKind::none) {
        // If anything else read the plain output, that value would be missing after the fusion.
        const int next = singleConsumer(out);
        if (next >= 0 && model.operators[static_cast<std::size_t>(next)].code == OpCode::add) {
            const OperatorInfo& add = model.operators[static_cast<std::size_t>(next)];
            if (add.inputs.size() == 2 && add.inputs[0] != add.inputs[1] && shape(add.outputs[0]) == shape(out)) {
                const int other = add.inputs[0] == out ? add.inputs[1] : add.inputs[0];
                int source = other;
                int sourceChannels = outChannels;
                // -1 for constants and for graph inputs, neither of which has a PAD to look
                // through.
                const int padder = isConstant(other) ? -1 : producer[static_cast<std::size_t>(other)];
                // A PAD that only appends zero channels, not run yet: the ADD reads its input.
                if (padder > static_cast<int>(index) &&
                    model.operators[static_cast<std::size_t>(padder)].code == OpCode::pad &&
                    consumers[static_cast<std::size_t>(other)] == 1) {
                    // A PAD planned earlier has its result in a buffer and is used like any other
                    // tensor. One still to come can be bypassed, but only if this ADD is the sole
                    // reader of its result.
                    const OperatorInfo& pad = model.operators[static_cast<std::size_t>(padder)];
                    if (pad.inputs.size() == 2 && pad.inputs[0] >= 0 && pad.inputs[1] >= 0) {
                        const int padded = pad.inputs[0];
                        const TensorInfo& amounts = model.tensors[static_cast<std::size_t>(pad.inputs[1])];
                        const Shape& p = shape(padded);
                        // The amounts are before and after for each of four dimensions, so entry 7
                        // is what follows the channels. All others must be zero. For 24 channels
                        // padded by 8 to 32 the ADD can read the 24 directly; the epilogue leaves
                        // the last 8 channels alone, the same as adding zero.
                        if (amounts.constant && amounts.isInt && amounts.ints.size() == 8 && p.size() == 4 &&
                            p[1] == shape(out)[1] && p[2] == shape(out)[2] &&
                            std::all_of(amounts.ints.begin(), amounts.ints.begin() + 7, [](int v) { return v == 0; }) &&
                            p[3] + amounts.ints[7] == outChannels) {
                            source = padded;
                            sourceChannels = p[3];
                        }
                    }
                }
                // Fusing moves the ADD up to the convolution's place in the order, so its other
                // input must be computed by then. If not, the ADD is left to be planned as its own
                // step.
                const bool ready = !isConstant(source) && available[static_cast<std::size_t>(alias[static_cast<std::size_t>(source)])];
                if (ready && (source != other || shape(other) == shape(out))) {
                    // The PAD is dropped only when its input is read in its stead.
                    if (source != other) skipped[static_cast<std::size_t>(padder)] = true;
                    residual = source;
                    residualChannels = sourceChannels;
                    skipped[static_cast<std::size_t>(next)] = true;
                    out = add.outputs[0];
                    // The sum's own activation comes after the residual, just where the epilogue
                    // applies it.
                    e.activation = add.activation == Activation::relu    ? ActivationKind::relu
                                   : add.activation == Activation::relu6 ? ActivationKind::relu6
                                                                         : ActivationKind::none;
                    // Keeps the residual's buffer alive up to this step and apart from the
                    // output's.
                    reads.push_back(residual);
                }
            }
        }
        // Also tried when no ADD was fused, for a convolution followed directly by RELU or PRELU.
        // If the ADD brought an activation this returns at once.
        fuseActivation(out, e, reads, slopes);
    }
    // Rounded up to whole panels because the vector epilogue loads eight values at a time, past
    // the last channel if need be.
    e.bias = padded(bias, static_cast<std::size_t>(outChannels));
    if (e.activation == ActivationKind::prelu) e.slopes = padded(slopes, static_cast<std::size_t>(outChannels));
    e.residualChannels = residualChannels;
    // Residual pixels lie close together, so stepping one pixel is stepping its own channel count,
    // not the output's.
    e.residualStride = residualChannels;

    const KernelSet& k = *kernels;
    PlannedStep step;
    step.reads = reads;
    // The tensor after all fusions, not necessarily the convolution's own output.
    step.write = out;
    if (depthwise) {
        const float* packed = keep(weights).data();  // [1][KH][KW][C] is already [KH][KW][C]
        DepthwiseArgs args;
        args.height = height;
        args.width = width;
        args.channels = channels;
        args.outHeight = outH;
        args.outWidth = outW;
        args.kernelH = kernelH;
        args.kernelW = kernelW;
        args.strideH = op.strideH;
        args.strideW = op.strideW;
        args.padTop = padTop;
        args.padLeft = padLeft;
        args.weights = packed;
        args.epilogue = e;
        // Declared mutable since binding writes the pointers into the captured arguments. The
        // closure it returns has its own finished copy, and run() looks nothing up.
        step.bind = [args, x, out, residual, &k](const Resolver& at) mutable -> Bound {
            args.in = at(x);
            args.out = at(out);
            if (residual >= 0) args.epilogue.residual = at(residual);
            return [args, &k] { k.depthwise(args); };
        };
    } else {
        // Weights OHWI -> panels of panelWidth output channels over depth = KH * KW * I.
        const int depth = kernelH * kernelW * channels;
        const int panelWidth = k.panelWidth;
        const int panels = (outChannels + panelWidth - 1) / panelWidth;
        // Lanes without an output channel in the last panel stay zero. The kernels multiply by
        // them but do not store the result.
        std::vector<float> packedWeights(static_cast<std::size_t>(panels) * depth * panelWidth, 0.0f);
        for (int n = 0; n < outChannels; ++n) {
            for (int d = 0; d < depth; ++d) {
                // Weights of the same depth d for neighbouring outputs end up side by side. With
                // depth 4 and panels of 16, output 17 at d = 2 goes to (1 * 4 + 2) * 16 + 1 = 97.
                packedWeights[(static_cast<std::size_t>(n / panelWidth) * depth + d) * panelWidth + n % panelWidth] =
                    weights[static_cast<std::size_t>(n) * depth + d];
            }
        }
        const float* packed = keep(std::move(packedWeights)).data();
        // With a 1 x 1 kernel and stride 1 each input pixel already is the row the product needs,
        // so the input tensor is used in place and nothing is gathered.
        const bool pointwise = kernelH == 1 && kernelW == 1 && op.strideH == 1 && op.strideW == 1;
        GemmArgs g;
        g.columns = outChannels;
        g.depth = depth;
        g.packed = packed;
        g.outStride = outChannels;
        g.epilogue = e;
        if (pointwise) {
            g.rows = outH * outW;
            g.aStride = channels;
            step.bind = [g, x, out, residual, &k](const Resolver& at) mutable -> Bound {
                g.a = at(x);
                g.out = at(out);
                if (residual >= 0) g.epilogue.residual = at(residual);
                return [g, &k] { k.gemm(g); };
            };
        } else {
            // Reserved once and reused by every band and every run. With the arena it is why one
            // network cannot run on two threads at a time. 48 rows are eight AVX2 tiles of six, so
            // a full band leaves no partial tile.
            float* scratch = keep(std::vector<float>(static_cast<std::size_t>(kIm2colRows) * depth)).data();
            const int strideH = op.strideH, strideW = op.strideW;
            step.bind = [=, &k](const Resolver& at) -> Bound {
                const float* input = at(x);
                float* output = at(out);
                const float* res = residual >= 0 ? at(residual) : nullptr;
                return [=, &k] {
                    // Gathers the receptive fields of a band of output pixels into rows.
                    const int pixels = outH * outW;
                    // The last band may be shorter: 100 pixels go as 48, 48 and 4.
                    for (int first = 0; first < pixels; first += kIm2colRows) {
                        const int rows = std::min(kIm2colRows, pixels - first);
                        for (int r = 0; r < rows; ++r) {
                            // Pixels are numbered across the rows, so a band may start and end in
                            // mid-row. With outW = 20 pixel 50 is row 2, column 10.
                            const int oy = (first + r) / outW, ox = (first + r) % outW;
                            float* row = scratch + static_cast<std::ptrdiff_t>(r) * depth;
                            // The kernel's row of pixels is one run of the input row: copied whole,
                            // zeros where it leaves the picture.
                            const int x0 = ox * strideW - padLeft;
                            // For x0 = -1, a kernel of 3 and a width of 8 this gives 1 and 3: one
                            // cell of zeros, two copied. Using kxFirst as the lower bound of kxEnd
                            // keeps the run from getting a negative length.
                            const int kxFirst = std::clamp(-x0, 0, kernelW);
                            const int kxEnd = std::clamp(width - x0, kxFirst, kernelW);
                            for (int ky = 0; ky < kernelH; ++ky) {
                                const int iy = oy * strideH - padTop + ky;
                                float* cells = row + static_cast<std::ptrdiff_t>(ky) * kernelW * channels;
                                if (iy < 0 || iy >= height) {
                                    // The zeros must be written each time, as scratch still holds
                                    // the previous band.
                                    std::fill(cells, cells + static_cast<std::ptrdiff_t>(kernelW) * channels, 0.0f);
                                    continue;
                                }
                                std::fill(cells, cells + static_cast<std::ptrdiff_t>(kxFirst) * channels, 0.0f);
                                const float* src = input + (static_cast<std::ptrdiff_t>(iy) * width + x0 + kxFirst) * channels;
                                std::copy(src, src + static_cast<std::ptrdiff_t>(kxEnd - kxFirst) * channels,
                                          cells + static_cast<std::ptrdiff_t>(kxFirst) * channels);
                                std::fill(cells + static_cast<std::ptrdiff_t>(kxEnd) * channels,
                                          cells + static_cast<std::ptrdiff_t>(kernelW) * channels, 0.0f);
                            }
                        }
                        // The kernel counts its rows from 0, so each band gets a copy of the
                        // arguments with output and residual moved on by first pixels.
                        GemmArgs band = g;
                        band.rows = rows;
                        band.a = scratch;
                        band.aStride = depth;
                        band.out = output + static_cast<std::ptrdiff_t>(first) * outChannels;
                        // Steps by the residual's own channel count, which is smaller than
                        // outChannels when a PAD was bypassed.
                        if (res != nullptr) band.epilogue.residual = res + static_cast<std::ptrdiff_t>(first) * residualChannels;
                        k.gemm(band);
                    }
                };
            };
        }
    }
    planned.push_back(std::move(step));
}

// ---- element-wise operators -------------------------------------------------------------------------

void Network::Impl::planElementwise(std::size_t index) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    const bool binary = op.code == OpCode::add || op.code == OpCode::mul || op.code == OpCode::prelu;
    if (op.inputs.size() != (binary ? 2u : 1u) || std::any_of(op.inputs.begin(), op.inputs.end(), [](int i) { return i < 0; })) {
        throw ModelError(where + " has the wrong inputs");
    }
    const int a = op.inputs[0];
    const int b = binary ? op.inputs[1] : -1;
    int out = op.outputs[0];
    // Taken before any fusion. It remains right afterwards because fuseActivation() demands equal
    // shapes.
    const std::size_t count = model.tensors[static_cast<std::size_t>(out)].elements();
    const std::size_t countA = model.tensors[static_cast<std::size_t>(a)].elements();
    const std::size_t countB = b >= 0 ? model.tensors[static_cast<std::size_t>(b)].elements() : 0;
    // Only the second operand may be a single value; the first always has the full size.
    if (countA != count) throw ModelError(where + ": the first input does not fit the output");
    // The channel count, used to find a value's slope: with 24 channels, value 50 belongs to
    // channel 50 % 24 = 2. A tensor without dimensions counts as one channel.
    const std::size_t inner = shape(out).empty() ? 1 : static_cast<std::size_t>(shape(out).back());
    if (op.code == OpCode::prelu) {
        if (countB != inner) throw ModelError(where + ": the slopes do not fit the channels");
    } else if (binary && countB != count && countB != 1) {
        throw ModelError(where + ": broadcasting other than by a single value is not supported");
    }
    // A RELU or PRELU after an ADD runs inside it.
    Epilogue e;
    e.activation = op.activation == Activation::relu    ? ActivationKind::relu
                   : op.activation == Activation::relu6 ? ActivationKind::relu6
                                                        : ActivationKind::none;
    std::vector<int> reads = {a};
    // A constant has no place in the arena and hence no lifetime to record.
    if (b >= 0 && !isConstant(b)) reads.push_back(b);
    std::vector<float> slopes;
    // This may move out to the activation's output, so the step below is built after it.
    if (op.code == OpCode::add) fuseActivation(out, e, reads, slopes);
    // No padding to whole panels here, since the loop reads slopes one by one.
    const float* slope = slopes.empty() ? nullptr : keep(slopes).data();
    const float* constantB = b >= 0 && isConstant(b) ? keep(values(b, where)).data() : nullptr;
    const OpCode code = op.code;
    const ActivationKind activation = e.activation;

    PlannedStep step;
    step.reads = reads;
    step.write = out;
    step.bind = [=](const Resolver& at) -> Bound {
        const float* x = at(a);
        // Either the stored constant, the arena tensor, or null for the operators with one input,
        // whose cases below do not touch y.
        const float* y = constantB != nullptr ? constantB : (b >= 0 ? at(b) : nullptr);
        float* z = at(out);
        return [=] {
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t c = i % inner;
                float v = x[i];
                switch (code) {
                    // A single value is used for every element; otherwise the operands run in
                    // step.
                    case OpCode::add: v += y[countB == 1 ? 0 : i]; break;
                    case OpCode::mul: v *= y[countB == 1 ? 0 : i]; break;
                    case OpCode::prelu: v = v >= 0 ? v : v * y[c]; break;
                    case OpCode::relu: v = v > 0 ? v : 0; break;
                    case OpCode::logistic: v = 1.0f / (1.0f + std::exp(-v)); break;
                    default: break;
                }
                // Comes after the operator itself, whether the activation belonged to it or was
                // fused from the next one.
                switch (activation) {
                    case ActivationKind::none: break;
                    // Written so that a NaN fails the comparison and becomes 0, as in the AVX2
                    // epilogue.
                    case ActivationKind::relu: v = v > 0 ? v : 0; break;
                    case ActivationKind::relu6: v = v > 0 ? (v < 6 ? v : 6) : 0; break;
                    case ActivationKind::prelu: v = v >= 0 ? v : v * slope[c]; break;
                }
                z[i] = v;
            }
        };
    };
    planned.push_back(std::move(step));
}

// ---- pooling, padding, concatenation ----------------------------------------------------------------

void Network::Impl::planPool(std::size_t index) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    if (op.inputs.size() != 1 || op.inputs[0] < 0) throw ModelError(where + " has the wrong inputs");
    const int x = op.inputs[0];
    const Shape& in = shape(x);
    if (in.size() != 4 || in[0] != 1) throw ModelError(where + " takes one NHWC picture");
    const int height = in[1], width = in[2], channels = in[3];
    // Plain variables, not structured bindings: the lambda below captures them.
    const int outH = outputAndPad(height, op.filterH, op.strideH, 1, op.padding).first;
    const int padTop = outputAndPad(height, op.filterH, op.strideH, 1, op.padding).second;
    const int outW = outputAndPad(width, op.filterW, op.strideW, 1, op.padding).first;
    const int padLeft = outputAndPad(width, op.filterW, op.strideW, 1, op.padding).second;
    // Only VALID can end here, when the window does not fit the picture even once.
    if (outH < 1 || outW < 1) throw ModelError(where + ": the window is larger than the picture");
    const int out = op.outputs[0];
    requireShape(out, {1, outH, outW, channels}, where);
    const int filterH = op.filterH, filterW = op.filterW, strideH = op.strideH, strideW = op.strideW;
    // True for RELU6 as well, which therefore gets its lower bound here and its upper one from
    // relu6.
    const bool relu = op.activation != Activation::none;
    const bool relu6 = op.activation == Activation::relu6;
    PlannedStep step;
    step.reads = {x};
    step.write = out;
    step.bind = [=](const Resolver& at) -> Bound {
        const float* input = at(x);
        float* output = at(out);
        return [=] {
            for (int oy = 0; oy < outH; ++oy) {
                for (int ox = 0; ox < outW; ++ox) {
                    float* o = output + (static_cast<std::ptrdiff_t>(oy) * outW + ox) * channels;
                    // Starting from minus infinity lets the first tap inside the picture win
                    // whatever its sign. Starting from 0 would turn a window of negative values
                    // into 0.
                    std::fill(o, o + channels, -std::numeric_limits<float>::infinity());
                    for (int ky = 0; ky < filterH; ++ky) {
                        const int iy = oy * strideH - padTop + ky;
                        // Padding takes no part in the maximum: taps of -3 and -1 beside one
                        // outside give -1, not 0.
                        if (iy < 0 || iy >= height) continue;
                        for (int kx = 0; kx < filterW; ++kx) {
                            const int ix = ox * strideW - padLeft + kx;
                            if (ix < 0 || ix >= width) continue;
                            const float* p = input + (static_cast<std::ptrdiff_t>(iy) * width + ix) * channels;
                            for (int c = 0; c < channels; ++c) o[c] = std::max(o[c], p[c]);
                        }
                    }
                    if (relu) {
                        for (int c = 0; c < channels; ++c) o[c] = std::max(o[c], 0.0f);
                    }
                    if (relu6) {
                        for (int c = 0; c < channels; ++c) o[c] = std::min(o[c], 6.0f);
                    }
                }
            }
        };
    };
    planned.push_back(std::move(step));
}

void Network::Impl::planPad(std::size_t index) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    if (op.inputs.size() != 2 || op.inputs[0] < 0 || op.inputs[1] < 0) throw ModelError(where + " has the wrong inputs");
    const int x = op.inputs[0];
    const TensorInfo& amounts = model.tensors[static_cast<std::size_t>(op.inputs[1])];
    const Shape& in = shape(x);
    // Two amounts are needed for each dimension, and they must be known now, because the output's
    // shape is checked against them.
    if (!amounts.constant || !amounts.isInt || amounts.ints.size() != in.size() * 2 || in.size() > 4) {
        throw ModelError(where + ": the paddings are not a constant of the input's rank");
    }
    // As a rank-4 copy: [before, after] per dimension, the input's dims padded with leading 1s.
    std::array<int, 4> dims{1, 1, 1, 1}, before{}, after{};
    // A {8, 8, 3} input gives lead = 1 and dims {1, 8, 8, 3}, so a single loop nest serves every
    // rank up to four.
    const std::size_t lead = 4 - in.size();
    for (std::size_t d = 0; d < in.size(); ++d) {
        dims[lead + d] = in[d];
        before[lead + d] = amounts.ints[2 * d];
        after[lead + d] = amounts.ints[2 * d + 1];
        // A negative amount would mean cropping, which the copy below cannot do; the upper limit
        // keeps the output's dimensions bounded.
        if (before[lead + d] < 0 || after[lead + d] < 0 || before[lead + d] > 4096 || after[lead + d] > 4096) {
            throw ModelError(where + ": a padding is out of range");
        }
    }
    Shape expected;
    for (std::size_t d = 0; d < in.size(); ++d) expected.push_back(dims[lead + d] + before[lead + d] + after[lead + d]);
    const int out = op.outputs[0];
    requireShape(out, expected, where);
    std::array<int, 4> outDims{};
    for (int d = 0; d < 4; ++d) outDims[static_cast<std::size_t>(d)] = dims[static_cast<std::size_t>(d)] + before[static_cast<std::size_t>(d)] + after[static_cast<std::size_t>(d)];
    const std::size_t total = model.tensors[static_cast<std::size_t>(out)].elements();
    PlannedStep step;
    step.reads = {x};
    step.write = out;
    step.bind = [=](const Resolver& at) -> Bound {
        const float* input = at(x);
        float* output = at(out);
        return [=] {
            // The whole output is cleared first and the input laid over it, so the borders need no
            // code of their own. The buffer is shared with other tensors and may hold their
            // values.
            std::fill(output, output + total, 0.0f);
            for (int i0 = 0; i0 < dims[0]; ++i0) {
                for (int i1 = 0; i1 < dims[1]; ++i1) {
                    for (int i2 = 0; i2 < dims[2]; ++i2) {
                        const float* src = input + ((static_cast<std::ptrdiff_t>(i0) * dims[1] + i1) * dims[2] + i2) * dims[3];
                        // The same position shifted by the padding in front. For {1, 2, 2, 3} with
                        // one channel appended, row 1, column 0 is read at 2 * 3 = 6 and written
                        // at 2 * 4 = 8.
                        float* dst = output + ((static_cast<std::ptrdiff_t>(i0 + before[0]) * outDims[1] + i1 + before[1]) * outDims[2] +
                                               i2 + before[2]) * outDims[3] + before[3];
                        std::copy(src, src + dims[3], dst);
                    }
                }
            }
        };
    };
    planned.push_back(std::move(step));
}

void Network::Impl::planConcatenation(std::size_t index) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    if (op.inputs.empty() || op.activation != Activation::none) throw ModelError(where + " is not a plain concatenation");
    const int out = op.outputs[0];
    const Shape& outShape = shape(out);
    const int rank = static_cast<int>(outShape.size());
    // A negative axis counts from the end: -1 of rank 4 is 3.
    const int axis = op.axis < 0 ? op.axis + rank : op.axis;
    if (axis < 0 || axis >= rank) throw ModelError(where + ": the axis is out of range");
    // The output is seen as outer blocks, each holding one run from every input. Joining 16 and 8
    // channels into {1, 4, 4, 24} on axis 3 gives outer = 16, inner = 1, runs of 16 and 8, and row
    // = 24.
    std::size_t outer = 1, inner = 1;
    for (int d = 0; d < axis; ++d) outer *= static_cast<std::size_t>(outShape[static_cast<std::size_t>(d)]);
    for (int d = axis + 1; d < rank; ++d) inner *= static_cast<std::size_t>(outShape[static_cast<std::size_t>(d)]);
    std::vector<int> parts;
    std::vector<std::size_t> lengths;  // floats of a part per outer step
    // Summed in 64 bits, so that many large inputs cannot wrap around to a matching size.
    std::int64_t along = 0;
    for (const int t : op.inputs) {
        if (t < 0) throw ModelError(where + " has an absent input");
        const Shape& s = shape(t);
        if (static_cast<int>(s.size()) != rank) throw ModelError(where + ": the inputs' ranks differ");
        for (int d = 0; d < rank; ++d) {
            if (d != axis && s[static_cast<std::size_t>(d)] != outShape[static_cast<std::size_t>(d)]) {
                throw ModelError(where + ": the inputs do not fit the output");
            }
        }
        along += s[static_cast<std::size_t>(axis)];
        parts.push_back(t);
        lengths.push_back(static_cast<std::size_t>(s[static_cast<std::size_t>(axis)]) * inner);
    }
    // Together with the checks above, this makes the runs of one outer step fill exactly one row
    // of the output.
    if (along != outShape[static_cast<std::size_t>(axis)]) throw ModelError(where + ": the inputs do not add up to the output");
    // A null entry means the part lives in the arena and is resolved when the step is bound.
    std::vector<const float*> constants(parts.size(), nullptr);
    std::vector<int> reads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (isConstant(parts[i])) {
            constants[i] = keep(values(parts[i], where)).data();
        } else {
            reads.push_back(parts[i]);
        }
    }
    const std::size_t row = static_cast<std::size_t>(outShape[static_cast<std::size_t>(axis)]) * inner;
    PlannedStep step;
    step.reads = reads;
    step.write = out;
    step.bind = [=](const Resolver& at) -> Bound {
        std::vector<const float*> sources(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) sources[i] = constants[i] != nullptr ? constants[i] : at(parts[i]);
        // Bound to a buffer that shares no memory with the parts, because the parts are in reads
        // for this same step.
        float* output = at(out);
        return [=] {
            for (std::size_t o = 0; o < outer; ++o) {
                float* dst = output + o * row;
                for (std::size_t i = 0; i < sources.size(); ++i) {
                    // Inputs are taken in the model's order; dst moves on by each run and has
                    // covered the whole row after the last.
                    std::copy(sources[i] + o * lengths[i], sources[i] + (o + 1) * lengths[i], dst);
                    dst += lengths[i];
                }
            }
        };
    };
    planned.push_back(std::move(step));
}

// ---- custom operators ---------------------------------------------------------------------------------

void Network::Impl::planCustom(std::size_t index) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    const int out = op.outputs[0];
    // Fetches a required input and refuses both a list that is too short and an entry marked
    // absent.
    const auto input = [&](std::size_t i) {
        if (i >= op.inputs.size() || op.inputs[i] < 0) throw ModelError(where + " lacks input " + std::to_string(i));
        return op.inputs[i];
    };
    PlannedStep step;
    step.write = out;
    if (op.customCode == "Landmarks2TransformMatrix") {
        const int mesh = input(0);
        const Shape& s = shape(mesh);
        if (s.size() != 3 || s[0] != 1 || s[2] != 3) throw ModelError(where + " takes 1 x N x 3 points");
        // The options are read once, here; the step keeps the resulting region by value.
        const RegionTransform region = RegionTransform::fromOptions(op.customOptions, s[1]);
        requireShape(out, {1, 4, 4}, where);
        // Counts floats, not points: 10 points make 30.
        const std::size_t points = static_cast<std::size_t>(s[1]) * 3;
        step.reads = {mesh};
        step.bind = [=](const Resolver& at) -> Bound {
            const float* m = at(mesh);
            float* o = at(out);
            return [=] {
                const Matrix4 t = landmarksToTransformMatrix({m, points}, region);
                std::copy(t.begin(), t.end(), o);
            };
        };
    } else if (op.customCode == "TransformTensorBilinear") {
        const int features = input(0), matrix = input(1);
        const Shape& f = shape(features);
        if (f.size() != 4 || f[0] != 1 || shape(matrix) != Shape{1, 4, 4}) throw ModelError(where + " has the wrong inputs");
        const auto dimension = [&](const char* key) {
            const auto it = op.customOptions.find(key);
            // Written as !(number >= 1) so that a NaN is refused too.
            if (it == op.customOptions.end() || it->second.kind != FlexValue::Kind::number || !(it->second.number >= 1) ||
                it->second.number > 256) {
                throw ModelError(where + " has no usable '" + key + "'");
            }
            // A fraction is cut off: 16.9 becomes 16. The range test above makes the conversion
            // well defined.
            return static_cast<int>(it->second.number);
        };
        const int patchW = dimension("output_width"), patchH = dimension("output_height");
        // The options name the width first, but the shape has the height first.
        requireShape(out, {1, patchH, patchW, f[3]}, where);
        const int height = f[1], width = f[2], channels = f[3];
        step.reads = {features, matrix};
        step.bind = [=](const Resolver& at) -> Bound {
            const float* map = at(features);
            const float* m = at(matrix);
            float* o = at(out);
            return [=] {
                // The matrix is a tensor like any other and may change with every run, so it is
                // copied when the step runs, not when it is bound.
                Matrix4 t{};
                std::copy(m, m + 16, t.begin());
                transformTensorBilinear(map, height, width, channels, t, patchW, patchH, o);
            };
        };
    } else if (op.customCode == "TransformLandmarks") {
        const int points = input(0), matrix = input(1);
        const Shape& p = shape(points);
        if (p.size() != 3 || p[0] != 1 || p[2] != 2 || shape(matrix) != Shape{1, 4, 4}) {
            throw ModelError(where + " has the wrong inputs");
        }
        // The points keep their shape; only their coordinates are rewritten, into a separate
        // buffer.
        requireShape(out, p, where);
        const int count = p[1];
        step.reads = {points, matrix};
        step.bind = [=](const Resolver& at) -> Bound {
            const float* in = at(points);
            const float* m = at(matrix);
            float* o = at(out);
            return [=] {
                Matrix4 t{};
                std::copy(m, m + 16, t.begin());
                transformLandmarks(in, count, t, o);
            };
        };
    } else {
        throw ModelError(where + " is not supported");
    }
    planned.push_back(std::move(step));
}

// ---- the whole plan ------------------------------------------------------------------------------------

void Network::Impl::planOperator(std::size_t index) {
    const OperatorInfo& op = model.operators[index];
    const std::string where = describe(op, index);
    if (op.outputs.size() != 1) throw ModelError(where + " has more than one output");
    // Steps run in the model's order, so each input must come from an earlier step, a graph input
    // or a constant.
    for (const int t : op.inputs) requireAvailable(t, where);
    if (isConstant(op.outputs[0])) throw ModelError(where + " writes a constant");
    switch (op.code) {
        case OpCode::conv2d: planConvolution(index, false); break;
        case OpCode::depthwiseConv2d: planConvolution(index, true); break;
        case OpCode::add:
        case OpCode::mul:
        case OpCode::prelu:
        case OpCode::relu:
        case OpCode::logistic: planElementwise(index); break;
        case OpCode::maxPool2d: planPool(index); break;
        case OpCode::pad: planPad(index); break;
        case OpCode::concatenation: planConcatenation(index); break;
        case OpCode::custom: planCustom(index); break;
        case OpCode::reshape:
        case OpCode::stridedSlice: {
            // Both keep the bytes as they are: the output is the input under another shape.
            if (op.inputs.empty() || op.inputs[0] < 0 || isConstant(op.inputs[0])) throw ModelError(where + " has the wrong input");
            const TensorInfo& in = model.tensors[static_cast<std::size_t>(op.inputs[0])];
            const TensorInfo& out = model.tensors[static_cast<std::size_t>(op.outputs[0])];
            if (in.elements() != out.elements()) throw ModelError(where + " changes the number of values");
            if (op.code == OpCode::stridedSlice) {
                if (op.otherMasks != 0 || in.shape != out.shape) throw ModelError(where + ": only whole slices are supported");
                for (std::size_t i = 1; i < op.inputs.size() && i < 4; ++i) {
                    const TensorInfo& v = model.tensors[static_cast<std::size_t>(op.inputs[i])];
                    if (op.inputs[i] < 0 || !v.constant || !v.isInt || v.ints.size() != in.shape.size()) {
                        throw ModelError(where + ": the slice is not constant");
                    }
                    for (std::size_t d = 0; d < v.ints.size(); ++d) {
                        // Bit d of a mask says that entry d is ignored and the slice is open on
                        // that side. A beginMask of 5 frees dimensions 0 and 2; the others must
                        // begin at 0.
                        const bool beginOk = (op.beginMask >> d & 1) != 0 || v.ints[d] == 0;
                        const bool endOk = (op.endMask >> d & 1) != 0 || v.ints[d] == in.shape[d];
                        // Inputs 1, 2 and 3 are begin, end and stride. Together they may describe
                        // only the complete tensor, as no copy is made.
                        const bool ok = i == 1 ? beginOk : i == 2 ? endOk : v.ints[d] == 1;
                        if (!ok) throw ModelError(where + ": only whole slices are supported");
                    }
                }
            }
            // Takes the input's root rather than the input itself, so in a chain of reshapes every
            // alias points straight to the tensor with the buffer.
            alias[static_cast<std::size_t>(op.outputs[0])] = alias[static_cast<std::size_t>(op.inputs[0])];
            // Leaves before the line that marks the last planned step's output, since no step was
            // added. The root is already known to be available.
            return;
        }
        // Settled in plan() before any operator is planned; the case completes the switch.
        case OpCode::dequantize: return;
    }
    // The step's output (a fused operator's output, when it fused one) is now computed.
    available[static_cast<std::size_t>(alias[static_cast<std::size_t>(planned.back().write)])] = true;
}

void Network::Impl::plan() {
    const std::size_t tensors = model.tensors.size();
    alias.resize(tensors);
    for (std::size_t t = 0; t < tensors; ++t) alias[t] = static_cast<std::int32_t>(t);
    producer.assign(tensors, -1);
    consumers.assign(tensors, 0);
    available.assign(tensors, false);
    skipped.assign(model.operators.size(), false);

    // DEQUANTIZE of a constant is a constant: widened once, here.
    for (OperatorInfo& op : model.operators) {
        // Done ahead of the counting below, so that the widened weights are already constants when
        // consumers are counted and fusions are decided.
        if (op.code != OpCode::dequantize) continue;
        if (op.inputs.size() != 1 || op.inputs[0] < 0 || !isConstant(op.inputs[0]) || op.outputs.size() != 1) {
            throw ModelError("a DEQUANTIZE of something other than a constant is not supported");
        }
        TensorInfo& in = model.tensors[static_cast<std::size_t>(op.inputs[0])];
        TensorInfo& out = model.tensors[static_cast<std::size_t>(op.outputs[0])];
        if (in.isInt || in.elements() != out.elements()) throw ModelError("a DEQUANTIZE does not fit its output");
        out.values = in.values;
        out.constant = true;
        out.isInt = false;
    }
    for (std::size_t i = 0; i < model.operators.size(); ++i) {
        const OperatorInfo& op = model.operators[i];
        if (op.code == OpCode::dequantize) continue;
        for (const int t : op.outputs) {
            // One writer per tensor. A second would make producer ambiguous and the order of the
            // writes part of the result.
            if (producer[static_cast<std::size_t>(t)] >= 0) throw ModelError("tensor " + std::to_string(t) + " is written twice");
            producer[static_cast<std::size_t>(t)] = static_cast<std::int32_t>(i);
        }
        for (const int t : op.inputs) {
            if (t >= 0 && !isConstant(t)) ++consumers[static_cast<std::size_t>(t)];
        }
    }
    // Counted as a reader so that a tensor the caller wants to see is not fused away.
    for (const int t : model.outputs) ++consumers[static_cast<std::size_t>(t)];
    for (const int t : model.inputs) {
        if (isConstant(t) || model.tensors[static_cast<std::size_t>(t)].isInt) throw ModelError("a graph input is not a float tensor");
        // The caller fills the inputs before the first step.
        available[static_cast<std::size_t>(t)] = true;
    }
    for (std::size_t i = 0; i < model.operators.size(); ++i) {
        // skipped has to be tested on each turn, not collected beforehand: planning one operator
        // can absorb others further on.
        if (!skipped[i] && model.operators[i].code != OpCode::dequantize) planOperator(i);
    }
    for (const int t : model.outputs) {
        // Catches outputs that no operator writes, which otherwise would surface only as a missing
        // buffer.
        if (!isConstant(t) && !available[static_cast<std::size_t>(alias[static_cast<std::size_t>(t)])]) {
            throw ModelError("output '" + model.tensors[static_cast<std::size_t>(t)].name + "' is never computed");
        }
    }
    allocate();
}

// Greedy by size: the largest buffers are placed first, each at the lowest offset where it
// overlaps no buffer that is alive at the same time.
void Network::Impl::allocate() {
    const std::size_t tensors = model.tensors.size();
    const int end = static_cast<int>(planned.size());
    // An empty lifetime. Roots that no step or graph list mentions keep last = -1 and get no
    // block, as is the case for tensors lost in a fusion.
    std::vector<int> first(tensors, std::numeric_limits<int>::max()), last(tensors, -1);
    // Works on roots, so reading a reshaped view keeps the original buffer alive.
    const auto touch = [&](int t, int when) {
        const auto root = static_cast<std::size_t>(alias[static_cast<std::size_t>(t)]);
        first[root] = std::min(first[root], when);
        last[root] = std::max(last[root], when);
    };
    // Time -1 lies before step 0: the inputs are in memory before the first step and may not share
    // space with one another.
    for (const int t : model.inputs) touch(t, -1);
    for (int s = 0; s < end; ++s) {
        for (const int t : planned[static_cast<std::size_t>(s)].reads) {
            if (!isConstant(t)) touch(t, s);
        }
        touch(planned[static_cast<std::size_t>(s)].write, s);
    }
    for (const int t : model.outputs) {
        // One past the last step, so that no step reuses an output's buffer before the caller has
        // read it.
        if (!isConstant(t)) touch(t, end);
    }
    struct Block {
        std::size_t root, size, offset;
    };
    std::vector<Block> blocks;
    for (std::size_t t = 0; t < tensors; ++t) {
        if (last[t] >= 0 && !isConstant(static_cast<int>(t))) {
            // Sizes in whole groups of 16 floats keep every offset a multiple of 16: 100 floats
            // take 112. With an aligned start, each buffer then begins on a 64-byte boundary.
            blocks.push_back({t, roundUp(model.tensors[t].elements(), kAlignFloats), 0});
        }
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.size > b.size; });
    // Points into blocks, which therefore must not grow or be sorted again from here on.
    std::vector<const Block*> placed;
    std::size_t total = 0;
    for (Block& b : blocks) {
        std::vector<std::pair<std::size_t, std::size_t>> taken;
        for (const Block* p : placed) {
            // Both ends count. A tensor last read at step 3 and one written at step 3 overlap, so
            // a step's output never lies on top of its inputs.
            const bool overlapInTime = first[p->root] <= last[b.root] && first[b.root] <= last[p->root];
            if (overlapInTime) taken.emplace_back(p->offset, p->offset + p->size);
        }
        std::sort(taken.begin(), taken.end());
        std::size_t at = 0;
        // Walks the occupied ranges from the bottom and stops at the first gap that is large
        // enough. With [0, 32) and [64, 96) taken, a block of 32 goes to offset 32. The maximum is
        // needed because taken ranges may overlap each other when their owners are never alive
        // together.
        for (const auto& [from, to] : taken) {
            if (at + b.size <= from) break;
            at = std::max(at, to);
        }
        b.offset = at;
        total = std::max(total, at + b.size);
        placed.push_back(&b);
    }
    // The extra 16 floats leave room for moving the start to a boundary.
    arena.assign(total + kAlignFloats, 0.0f);
    // The arena's first float on a 64-byte boundary.
    const std::size_t misalign = (reinterpret_cast<std::uintptr_t>(arena.data()) / sizeof(float)) % kAlignFloats;
    const std::size_t base = misalign == 0 ? 0 : kAlignFloats - misalign;
    offset.assign(tensors, -1);
    for (const Block& b : blocks) offset[b.root] = static_cast<std::ptrdiff_t>(base + b.offset);

    // Used only while the steps are bound below. What they keep are the plain pointers it returns.
    const Resolver at = [this](int t) -> float* {
        const std::ptrdiff_t o = offset[static_cast<std::size_t>(alias[static_cast<std::size_t>(t)])];
        // A constant given where a step expects a computed tensor ends here, while the network is
        // being built rather than during a run.
        if (o < 0) throw ModelError("tensor " + std::to_string(t) + " has no buffer");
        return arena.data() + o;
    };
    steps.clear();
    // From here on arena must keep its size, as the steps point into it.
    for (const PlannedStep& s : planned) steps.push_back(s.bind(at));
    planned.clear();
    // The constants now live packed in the steps; the model keeps its structure only.
    for (TensorInfo& t : model.tensors) {
        // Swapping with an empty vector gives the memory back, which clear() need not do.
        std::vector<float>().swap(t.values);
    }
}

// ---- the public face ------------------------------------------------------------------------------------

Network::Network(std::span<const std::uint8_t> tflite, const KernelSet& kernels) : impl_(std::make_unique<Impl>()) {
    // Must come before plan(), which packs weights and pads biases to this set's panel width.
    impl_->kernels = &kernels;
    impl_->model = readTfliteModel(tflite);
    impl_->plan();
}

// Defined here, where Impl is complete. A move hands over the Impl without relocating it, so the
// pointers held by the steps and spans given out earlier stay good. A network that was moved from
// may only be assigned to or destroyed.
Network::Network(Network&&) noexcept = default;
Network& Network::operator=(Network&&) noexcept = default;
Network::~Network() = default;

int Network::inputCount() const { return static_cast<int>(impl_->model.inputs.size()); }
int Network::outputCount() const { return static_cast<int>(impl_->model.outputs.size()); }

// The span leads straight into the arena. Its address stays the same between runs, but its
// contents do not, so it has to be filled again before each run. An index out of range throws
// std::out_of_range, a negative one included, as the cast makes it huge.
std::span<float> Network::input(int index) {
    const int t = impl_->model.inputs.at(static_cast<std::size_t>(index));
    const std::ptrdiff_t o = impl_->offset[static_cast<std::size_t>(impl_->alias[static_cast<std::size_t>(t)])];
    return {impl_->arena.data() + o, impl_->model.tensors[static_cast<std::size_t>(t)].elements()};
}

const std::vector<std::int32_t>& Network::inputShape(int index) const {
    return impl_->model.tensors[static_cast<std::size_t>(impl_->model.inputs.at(static_cast<std::size_t>(index)))].shape;
}

// Reads the arena without copying. The values hold until the next run, when earlier steps may use
// the same memory for other tensors.
std::span<const float> Network::output(int index) const {
    const int t = impl_->model.outputs.at(static_cast<std::size_t>(index));
    const std::ptrdiff_t o = impl_->offset[static_cast<std::size_t>(impl_->alias[static_cast<std::size_t>(t)])];
    return {impl_->arena.data() + o, impl_->model.tensors[static_cast<std::size_t>(t)].elements()};
}

const std::vector<std::int32_t>& Network::outputShape(int index) const {
    return impl_->model.tensors[static_cast<std::size_t>(impl_->model.outputs.at(static_cast<std::size_t>(index)))].shape;
}

const std::string& Network::outputName(int index) const {
    return impl_->model.tensors[static_cast<std::size_t>(impl_->model.outputs.at(static_cast<std::size_t>(index)))].name;
}

// Searches in the model's order and returns the first match, or -1 if no output has the name.
int Network::outputIndex(std::string_view name) const {
    for (int i = 0; i < outputCount(); ++i) {
        if (outputName(i) == name) return i;
    }
    return -1;
}

// Every step relies on the results of those before it. Arena and scratch space are shared by all
// calls, so two runs of one network must not overlap in time.
void Network::run() {
    for (const Bound& step : impl_->steps) step();
}

const ModelInfo& Network::model() const { return impl_->model; }
const KernelSet& Network::kernels() const { return *impl_->kernels; }
// Counts the steps after fusion. Reshapes, whole slices and widened constants have none.
int Network::stepCount() const { return static_cast<int>(impl_->steps.size()); }

}  // namespace lumetra::netrun
