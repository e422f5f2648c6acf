#pragma once
// A TFLite network made ready to run: read once from its flatbuffer, its fp16 weights widened
// and packed for the kernels, activations and ReLU/PReLU and residual additions fused into the
// convolutions that produce them, and every buffer planned from the graph's shapes, so that a
// run allocates nothing. One thread; not for concurrent runs on one object.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/netrun/kernels.h"
#include "components/netrun/tflite_model.h"

namespace lumetra::netrun {

class Network {
public:
    // Throws ModelError naming the first thing it cannot read or run.
    explicit Network(std::span<const std::uint8_t> tflite, const KernelSet& kernels = bestKernels());
    Network(Network&&) noexcept;
    Network& operator=(Network&&) noexcept;
    ~Network();

    // The graph's inputs and outputs, in the model's order. Write inputs, run(), read outputs.
    int inputCount() const;
    std::span<float> input(int index);
    const std::vector<std::int32_t>& inputShape(int index) const;
    int outputCount() const;
    std::span<const float> output(int index) const;
    const std::vector<std::int32_t>& outputShape(int index) const;
    const std::string& outputName(int index) const;
    // The output of that name, or -1.
    int outputIndex(std::string_view name) const;

    void run();

    // The model's structure (tensors without their constant data, operators, inputs,
    // outputs), for callers that read meaning from the graph itself.
    const ModelInfo& model() const;
    const KernelSet& kernels() const;
    // Steps a run takes, after fusion.
    int stepCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra::netrun
