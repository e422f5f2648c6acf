#include "components/facemesh/landmark_network.h"

#include <cmath>
#include <sstream>
#include <string>

#include "components/netrun/custom_ops.h"
#include "components/netrun/model_error.h"
#include "components/netrun/network.h"

namespace lumetra::facemesh {

namespace {

// The irises get the mean depth of the first points of their eye's contour.
constexpr std::size_t kDepthReferencePoints = 16;

// One of the heads' outputs: its points either take the place of the mesh points of its
// region (the lips, the eye contours) or come after the mesh (the irises).
struct HeadOutput {
    int output = 0;
    int points = 0;
    std::vector<int> subset;  // the region's mesh points
    bool refines = false;
};

[[noreturn]] void unexpected(const std::string& why) {
    throw FaceMeshError("the landmark network does not have the expected outputs: " + why);
}

// Follows a head's output back through the graph: RESHAPE <- TransformLandmarks, whose matrix
// comes (through a scaling MUL) from Landmarks2TransformMatrix, whose options name the mesh
// points of the region.
HeadOutput readHead(const netrun::ModelInfo& model, int outputIndex, int points) {
    std::vector<int> producer(model.tensors.size(), -1);
    for (std::size_t i = 0; i < model.operators.size(); ++i) {
        for (const std::int32_t t : model.operators[i].outputs) {
            if (t >= 0 && static_cast<std::size_t>(t) < producer.size()) producer[static_cast<std::size_t>(t)] = static_cast<int>(i);
        }
    }
    const auto producerOf = [&](std::int32_t tensor) -> const netrun::OperatorInfo* {
        if (tensor < 0 || static_cast<std::size_t>(tensor) >= producer.size()) return nullptr;
        const int op = producer[static_cast<std::size_t>(tensor)];
        return op < 0 ? nullptr : &model.operators[static_cast<std::size_t>(op)];
    };
    const std::string name = model.tensors[static_cast<std::size_t>(model.outputs[static_cast<std::size_t>(outputIndex)])].name;
    const netrun::OperatorInfo* op = producerOf(model.outputs[static_cast<std::size_t>(outputIndex)]);
    if (op != nullptr && op->code == netrun::OpCode::reshape) op = producerOf(op->inputs.at(0));
    if (op == nullptr || op->code != netrun::OpCode::custom || op->customCode != "TransformLandmarks" || op->inputs.size() < 2) {
        unexpected("'" + name + "' does not come from TransformLandmarks");
    }
    const netrun::OperatorInfo* matrix = producerOf(op->inputs[1]);
    while (matrix != nullptr && matrix->code == netrun::OpCode::mul) {
        const netrun::OperatorInfo* next = nullptr;
        for (const std::int32_t in : matrix->inputs) {
            if (const netrun::OperatorInfo* p = producerOf(in); p != nullptr && next == nullptr) next = p;
        }
        matrix = next;
    }
    if (matrix == nullptr || matrix->code != netrun::OpCode::custom || matrix->customCode != "Landmarks2TransformMatrix") {
        unexpected("the matrix of '" + name + "' does not come from Landmarks2TransformMatrix");
    }
    HeadOutput head;
    head.output = outputIndex;
    head.points = points;
    head.subset = netrun::RegionTransform::fromOptions(matrix->customOptions, kMeshPoints).subset;
    head.refines = static_cast<std::size_t>(points) == head.subset.size();
    if (!head.refines && head.subset.size() < kDepthReferencePoints) {
        unexpected("the region of '" + name + "' is too small for appended points");
    }
    return head;
}

// A patch side as the operator's options give it; 0 when they give none (the network refuses
// that when it plans the operator).
double patchSide(const netrun::OperatorInfo& op, const char* key) {
    const auto it = op.customOptions.find(key);
    return it == op.customOptions.end() || it->second.kind != netrun::FlexValue::Kind::number ? 0 : it->second.number;
}

std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The bytes of a model that passes checkLandmarkRegions.
std::span<const std::uint8_t> withKnownRegions(std::span<const std::uint8_t> tflite) {
    checkLandmarkRegions(netrun::readTfliteModel(tflite));
    return tflite;
}

}  // namespace

void checkLandmarkRegions(const netrun::ModelInfo& model) {
    const auto refuse = [](const std::string& why) {
        throw FaceMeshError("the landmark network cannot be used: " + why);
    };
    int matrices = 0, patches = 0, heads = 0;
    for (const netrun::OperatorInfo& op : model.operators) {
        if (op.code != netrun::OpCode::custom) continue;
        matrices += op.customCode == "Landmarks2TransformMatrix";
        heads += op.customCode == "TransformLandmarks";
        if (op.customCode != "TransformTensorBilinear") continue;
        ++patches;
        const double width = patchSide(op, "output_width"), height = patchSide(op, "output_height");
        if (!(width <= kLandmarkPatchSide && height <= kLandmarkPatchSide)) {
            refuse("a " + numberText(width) + " x " + numberText(height) + " patch, where it takes " +
                   std::to_string(kLandmarkPatchSide) + " x " + std::to_string(kLandmarkPatchSide));
        }
    }
    const std::string lipsAndEyes = ", where the lips and the eyes take " + std::to_string(kLandmarkRegions);
    if (matrices > kLandmarkRegions) refuse(std::to_string(matrices) + " regions" + lipsAndEyes);
    if (patches > kLandmarkRegions) refuse(std::to_string(patches) + " patches" + lipsAndEyes);
    if (heads > kLandmarkHeads) {
        refuse(std::to_string(heads) + " heads, where the lips, the eyes and the irises take " +
               std::to_string(kLandmarkHeads));
    }
}

struct LandmarkNetwork::Impl {
    netrun::Network net;
    int mesh = -1;      // output: 468 x 3 in crop pixels
    int flag = -1;      // output: the face presence logit
    std::vector<HeadOutput> heads;
    int appended = 0;
    LandmarkOutput result;

    Impl(std::span<const std::uint8_t> tflite, const netrun::KernelSet& kernels)
        : net(withKnownRegions(tflite), kernels) {
        if (net.inputCount() != 1 ||
            net.inputShape(0) != std::vector<std::int32_t>{1, kLandmarkInputSize, kLandmarkInputSize, 3}) {
            unexpected("it does not take one 192 x 192 RGB crop");
        }
        for (int i = 0; i < net.outputCount(); ++i) {
            const std::size_t n = net.output(i).size();
            if (n == static_cast<std::size_t>(kMeshPoints) * 3 && mesh < 0) {
                mesh = i;
            } else if (n == 1 && flag < 0) {
                flag = i;
            } else if (n % 2 == 0 && n > 0) {
                heads.push_back(readHead(net.model(), i, static_cast<int>(n / 2)));
                if (!heads.back().refines) appended += heads.back().points;
            } else {
                unexpected("output '" + net.outputName(i) + "' has " + std::to_string(n) + " values");
            }
        }
        if (mesh < 0 || flag < 0) unexpected("no mesh or no face flag");
        result.points.reserve(static_cast<std::size_t>(kMeshPoints + appended));
    }

    void readOutputs() {
        const std::span<const float> raw = net.output(mesh);
        result.points.resize(kMeshPoints);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kMeshPoints); ++i) {
            result.points[i] = {raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
        }
        result.presence = 1.0f / (1.0f + std::exp(-net.output(flag)[0]));
        for (const HeadOutput& head : heads) {
            const std::span<const float> values = net.output(head.output);
            if (head.refines) {
                for (std::size_t k = 0; k < head.subset.size(); ++k) {
                    Point3& target = result.points[static_cast<std::size_t>(head.subset[k])];
                    target.x = values[2 * k];
                    target.y = values[2 * k + 1];
                }
                continue;
            }
            float depth = 0;
            for (std::size_t k = 0; k < kDepthReferencePoints; ++k) {
                depth += result.points[static_cast<std::size_t>(head.subset[k])].z;
            }
            depth /= kDepthReferencePoints;
            for (std::size_t k = 0; k < static_cast<std::size_t>(head.points); ++k) {
                result.points.push_back({values[2 * k], values[2 * k + 1], depth});
            }
        }
    }
};

LandmarkNetwork::LandmarkNetwork(std::span<const std::uint8_t> tflite, const netrun::KernelSet& kernels) try
    : impl_(std::make_unique<Impl>(tflite, kernels)) {
} catch (const netrun::ModelError& e) {
    throw FaceMeshError(std::string("the landmark network cannot be used: ") + e.what());
}

LandmarkNetwork LandmarkNetwork::fromBundle(const Bundle& bundle, const netrun::KernelSet& kernels) {
    return LandmarkNetwork(bundle.bytesOf(kLandmarkEntry), kernels);
}

LandmarkNetwork::LandmarkNetwork(LandmarkNetwork&&) noexcept = default;
LandmarkNetwork& LandmarkNetwork::operator=(LandmarkNetwork&&) noexcept = default;
LandmarkNetwork::~LandmarkNetwork() = default;

int LandmarkNetwork::pointCount() const { return kMeshPoints + impl_->appended; }

const LandmarkOutput& LandmarkNetwork::run(const RgbImageView& image, const FaceRegion& region) {
    Impl& m = *impl_;
    cropRegion(image, region, kLandmarkInputSize, {1.0f / 255.0f, 0.0f}, m.net.input(0));
    m.net.run();
    m.readOutputs();
    return m.result;
}

}  // namespace lumetra::facemesh
