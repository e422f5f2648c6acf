// The network runtime's parts: the AVX2 kernels against the scalar reference on shapes that
// reach every edge of their blocking, the edges of the custom operators, and models that are
// cut short or are not models, which must be refused with a ModelError, never a crash.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/netrun/custom_ops.h"
#include "components/netrun/kernels.h"
#include "components/netrun/model_error.h"
#include "components/netrun/network.h"
#include "components/netrun/tflite_model.h"

namespace nr = lumetra::netrun;

namespace {

std::vector<float> randomValues(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> out(count);
    for (float& v : out) v = value(random);
    return out;
}

// b (depth x columns, row-major) in the set's panels.
std::vector<float> packed(const std::vector<float>& b, int depth, int columns, int panel) {
    const int panels = (columns + panel - 1) / panel;
    std::vector<float> out(static_cast<std::size_t>(panels) * depth * panel, 0.0f);
    for (int k = 0; k < depth; ++k) {
        for (int n = 0; n < columns; ++n) {
            out[static_cast<std::size_t>(n / panel) * depth * panel + static_cast<std::size_t>(k) * panel + n % panel] =
                b[static_cast<std::size_t>(k) * columns + n];
        }
    }
    return out;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// Bias and slopes as the runtime gives them: padded with zeros to whole panels.
std::vector<float> paddedValues(std::size_t count, unsigned seed, bool zero = false) {
    std::vector<float> out = zero ? std::vector<float>(count, 0.0f) : randomValues(count, seed);
    out.resize((count + 15) / 16 * 16, 0.0f);
    return out;
}

struct EpilogueCase {
    const char* name;
    nr::ActivationKind activation;
    bool bias;
    int residualChannels;  // -1: none; else how many of the output's channels get a residual
};

constexpr EpilogueCase kEpilogues[] = {
    {"plain", nr::ActivationKind::none, false, -1},
    {"bias_relu", nr::ActivationKind::relu, true, -1},
    {"bias_relu6", nr::ActivationKind::relu6, true, -1},
    {"residual_prelu", nr::ActivationKind::prelu, true, 0x7fff},
    {"residual_on_the_first_channels_prelu", nr::ActivationKind::prelu, true, 5},
};

TEST(Kernels, Avx2GemmAgreesWithTheScalarReference) {
    const nr::KernelSet* avx2 = nr::avx2Kernels();
    if (avx2 == nullptr) GTEST_SKIP() << "this processor has no AVX2 + FMA";
    // Rows and columns around the register tiles (6 rows, 16 columns), depths long and short.
    const struct {
        int rows, columns, depth;
    } shapes[] = {{1, 1, 1}, {6, 16, 8}, {7, 17, 3}, {13, 33, 32}, {36, 142, 27}, {5, 1404, 288}, {96, 16, 16}};
    for (const auto& shape : shapes) {
        for (const EpilogueCase& e : kEpilogues) {
            SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.columns) + " x " +
                         std::to_string(shape.depth) + " " + e.name);
            const std::vector<float> a = randomValues(static_cast<std::size_t>(shape.rows) * (shape.depth + 3), 1);
            const std::vector<float> b = randomValues(static_cast<std::size_t>(shape.depth) * shape.columns, 2);
            const std::vector<float> bias = paddedValues(static_cast<std::size_t>(shape.columns), 3, !e.bias);
            const std::vector<float> slopes = paddedValues(static_cast<std::size_t>(shape.columns), 4);
            const std::vector<float> residual = randomValues(static_cast<std::size_t>(shape.rows) * (shape.columns + 2), 5);
            const auto run = [&](const nr::KernelSet& set) {
                const std::vector<float> weights = packed(b, shape.depth, shape.columns, set.panelWidth);
                std::vector<float> out(static_cast<std::size_t>(shape.rows) * (shape.columns + 1), -7.0f);
                nr::GemmArgs g;
                g.rows = shape.rows;
                g.columns = shape.columns;
                g.depth = shape.depth;
                g.a = a.data();
                g.aStride = shape.depth + 3;
                g.packed = weights.data();
                g.out = out.data();
                g.outStride = shape.columns + 1;
                g.epilogue.activation = e.activation;
                g.epilogue.bias = bias.data();
                g.epilogue.slopes = slopes.data();
                if (e.residualChannels >= 0) {
                    g.epilogue.residual = residual.data();
                    g.epilogue.residualStride = shape.columns + 2;
                    g.epilogue.residualChannels = std::min(e.residualChannels, shape.columns);
                }
                set.gemm(g);
                return out;
            };
            const std::vector<float> reference = run(nr::scalarKernels());
            const std::vector<float> fast = run(*avx2);
            EXPECT_LE(largestDifference(reference, fast), 1e-4f);
            // The gap between rows is left alone.
            for (int m = 0; m < shape.rows; ++m) EXPECT_EQ(fast[static_cast<std::size_t>(m) * (shape.columns + 1) + shape.columns], -7.0f);
        }
    }
}

TEST(Kernels, Avx2DepthwiseAgreesWithTheScalarReference) {
    const nr::KernelSet* avx2 = nr::avx2Kernels();
    if (avx2 == nullptr) GTEST_SKIP() << "this processor has no AVX2 + FMA";
    const struct {
        int size, channels, kernel, stride, padTop, padLeft;
    } shapes[] = {{5, 3, 3, 1, 1, 1},  {12, 32, 3, 1, 1, 1}, {12, 20, 3, 2, 0, 0}, {13, 64, 3, 2, 1, 1},
                  {9, 17, 5, 1, 2, 2}, {10, 24, 5, 2, 1, 2}, {2, 128, 3, 1, 1, 1}, {1, 8, 3, 1, 1, 1}};
    for (const auto& s : shapes) {
        for (const EpilogueCase& e : kEpilogues) {
            SCOPED_TRACE(std::to_string(s.size) + " px " + std::to_string(s.channels) + " ch " + std::to_string(s.kernel) +
                         "x" + std::to_string(s.kernel) + " stride " + std::to_string(s.stride) + " " + e.name);
            const int outSize = (s.size + s.stride - 1) / s.stride;
            const std::vector<float> in = randomValues(static_cast<std::size_t>(s.size) * s.size * s.channels, 6);
            const std::vector<float> weights = randomValues(static_cast<std::size_t>(s.kernel) * s.kernel * s.channels, 7);
            const std::vector<float> bias = paddedValues(static_cast<std::size_t>(s.channels), 8, !e.bias);
            const std::vector<float> slopes = paddedValues(static_cast<std::size_t>(s.channels), 9);
            const std::vector<float> residual =
                randomValues(static_cast<std::size_t>(outSize) * outSize * (s.channels + 4), 10);
            const auto run = [&](const nr::KernelSet& set) {
                std::vector<float> out(static_cast<std::size_t>(outSize) * outSize * s.channels, -7.0f);
                nr::DepthwiseArgs d;
                d.height = d.width = s.size;
                d.channels = s.channels;
                d.outHeight = d.outWidth = outSize;
                d.kernelH = d.kernelW = s.kernel;
                d.strideH = d.strideW = s.stride;
                d.padTop = s.padTop;
                d.padLeft = s.padLeft;
                d.in = in.data();
                d.weights = weights.data();
                d.out = out.data();
                d.epilogue.activation = e.activation;
                d.epilogue.bias = bias.data();
                d.epilogue.slopes = slopes.data();
                if (e.residualChannels >= 0) {
                    d.epilogue.residual = residual.data();
                    d.epilogue.residualStride = s.channels + 4;
                    d.epilogue.residualChannels = std::min(e.residualChannels, s.channels);
                }
                set.depthwise(d);
                return out;
            };
            EXPECT_LE(largestDifference(run(nr::scalarKernels()), run(*avx2)), 1e-5f);
        }
    }
}

// --- custom operators -----------------------------------------------------------------------------

TEST(PatchSampler, ReadsZeroOutsideTheMapAndAtMissingNeighbours) {
    // A 1-channel 2 x 2 map and a 4 x 1 patch whose pixel u samples the map at
    // x = 0.5 (u + 0.5) - 0.25 - 0.5 = 0.5 u - 0.5 and y = 0.
    const std::vector<float> map = {10, 20, 30, 40};
    nr::Matrix4 t{};
    t[0] = 0.5f;
    t[3] = -0.25f;
    t[5] = 1;
    t[10] = t[15] = 1;
    std::vector<float> patch(4, -1);
    nr::transformTensorBilinear(map.data(), 2, 2, 1, t, 4, 1, patch.data());
    EXPECT_FLOAT_EQ(patch[0], 0);   // x = -0.5: outside
    EXPECT_FLOAT_EQ(patch[1], 10);  // x = 0
    EXPECT_FLOAT_EQ(patch[2], 15);  // x = 0.5
    EXPECT_FLOAT_EQ(patch[3], 20);  // x = 1, the last column: its right neighbour would be outside

    // A matrix full of NaN (a degenerate mesh) samples nothing.
    nr::Matrix4 bad{};
    bad.fill(std::numeric_limits<float>::quiet_NaN());
    std::vector<float> none(4, -1);
    nr::transformTensorBilinear(map.data(), 2, 2, 1, bad, 4, 1, none.data());
    for (const float v : none) EXPECT_EQ(v, 0);
}

TEST(PatchSampler, FramesALevelRegionWithItsBoundingBox) {
    // Four points of a 4 x 2 rectangle centred on (10, 20), rotation points level.
    std::vector<float> mesh = {8, 19, 0, 12, 19, 0, 12, 21, 0, 8, 21, 0};
    nr::RegionTransform region;
    region.leftRotationIndex = 0;
    region.rightRotationIndex = 1;
    region.subset = {0, 1, 2, 3};
    const auto through = [](const nr::Matrix4& t, float u, float v) {
        const float in[2] = {u, v};
        std::array<float, 2> out{};
        nr::transformLandmarks(in, 1, t, out.data());
        return out;
    };
    const nr::Matrix4 t = nr::landmarksToTransformMatrix(mesh, region);
    // Patch (0, 0) .. (16, 16) maps to the box enlarged 1.5 times around its centre.
    EXPECT_NEAR(through(t, 8, 8)[0], 10, 1e-5);
    EXPECT_NEAR(through(t, 8, 8)[1], 20, 1e-5);
    EXPECT_NEAR(through(t, 0, 0)[0], 10 - 3, 1e-5);
    EXPECT_NEAR(through(t, 0, 0)[1], 20 - 1.5, 1e-5);
    EXPECT_NEAR(through(t, 16, 16)[0], 10 + 3, 1e-5);

    // The same points turned by 90 degrees: the patch turns with them.
    for (std::size_t i = 0; i < mesh.size(); i += 3) {
        const float x = mesh[i], y = mesh[i + 1];
        mesh[i] = 10 - (y - 20);
        mesh[i + 1] = 20 + (x - 10);
    }
    const nr::Matrix4 turned = nr::landmarksToTransformMatrix(mesh, region);
    EXPECT_NEAR(through(turned, 0, 0)[0], 10 + 1.5, 1e-5);
    EXPECT_NEAR(through(turned, 0, 0)[1], 20 - 3, 1e-5);
}

// --- models the runtime refuses -----------------------------------------------------------------

std::vector<std::uint8_t> readModel(const char* name) {
    std::ifstream in(std::string(LUMETRA_FACE_TFLITE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ModelReading, RefusesFilesThatAreNotWholeModels) {
    const std::vector<std::uint8_t> real = readModel("face_detection_short_range.tflite");
    ASSERT_GT(real.size(), 1000u);
    std::vector<std::uint8_t> notTflite = real;
    notTflite[4] = 'X';
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"four_bytes", {real.begin(), real.begin() + 4}},
        {"not_tflite", notTflite},
        {"root_offset_past_the_end", {0xff, 0xff, 0xff, 0x7f, 'T', 'F', 'L', '3'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(nr::Network{c.bytes}, nr::ModelError);
    }
    // Cut short anywhere: every prefix is refused with a message.
    for (std::size_t length = 8; length < real.size(); length += real.size() / 97) {
        try {
            nr::Network network({real.data(), length});
            ADD_FAILURE() << "a model cut to " << length << " bytes was taken";
        } catch (const nr::ModelError& e) {
            EXPECT_GT(std::string(e.what()).size(), 0u);
        }
    }
}

TEST(ModelReading, RefusesDamagedBytesWithAnErrorOrRunsTheModelStill) {
    // Single bytes changed all over the file: either the model is still one the runtime can
    // plan (a weight changed) or it is refused; never a crash or a hang.
    const std::vector<std::uint8_t> real = readModel("face_detection_short_range.tflite");
    ASSERT_GT(real.size(), 1000u);
    std::mt19937 random(11);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> damaged = real;
        // Most of the file is weights; the structure sits at its ends, so those are hit more.
        const std::size_t at = i % 2 == 0 ? random() % real.size() : (i % 4 == 1 ? random() % 4096 : real.size() - 1 - random() % 4096);
        damaged[at] = static_cast<std::uint8_t>(random());
        try {
            nr::Network network(damaged);
            network.run();
        } catch (const nr::ModelError&) {
            ++refused;
        }
    }
    std::printf("%d of 300 damaged models refused\n", refused);
}

TEST(ModelReading, ReadsTheNetworksStructure) {
    const nr::ModelInfo model = nr::readTfliteModel(readModel("face_landmark_with_attention.tflite"));
    ASSERT_EQ(model.inputs.size(), 1u);
    EXPECT_EQ(model.tensors[static_cast<std::size_t>(model.inputs[0])].shape, (std::vector<std::int32_t>{1, 192, 192, 3}));
    int custom = 0;
    for (const nr::OperatorInfo& op : model.operators) custom += op.code == nr::OpCode::custom;
    EXPECT_EQ(custom, 11);

    nr::Network network(readModel("face_landmark_with_attention.tflite"));
    EXPECT_EQ(network.outputCount(), 7);
    EXPECT_EQ(network.outputIndex("conv_faceflag"), 6);
    EXPECT_EQ(network.outputIndex("no_such_output"), -1);
    EXPECT_EQ(network.output(0).size(), 1404u);
}

}  // namespace
