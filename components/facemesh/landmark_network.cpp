#include "components/facemesh/landmark_network.h"

#include <cmath>
#include <string>

#include <opencv2/dnn.hpp>

#include "components/facemesh/attention_ops.h"
#include "components/facemesh/landmark_regions.h"
#include "components/facemesh/onnx_net.h"

namespace lumetra::facemesh {

namespace {

// The irises get the mean depth of the first points of their eye's contour.
constexpr std::size_t kDepthReferencePoints = 16;

std::string_view entryText(const Bundle& bundle, std::string_view name) {
    const BundleEntry* entry = bundle.find(name);
    if (entry == nullptr) throw FaceMeshError("the bundle has no '" + std::string(name) + "'");
    return {reinterpret_cast<const char*>(entry->bytes.data()), entry->bytes.size()};
}

std::span<const std::uint8_t> entryBytes(const Bundle& bundle, std::string_view name) {
    const BundleEntry* entry = bundle.find(name);
    if (entry == nullptr) throw FaceMeshError("the bundle has no '" + std::string(name) + "'");
    return entry->bytes;
}

const float* blobData(const cv::Mat& blob, std::size_t expected, const std::string& name) {
    if (blob.type() != CV_32F || blob.total() != expected || !blob.isContinuous()) {
        throw FaceMeshError("landmark network output '" + name + "' has " + std::to_string(blob.total()) +
                            " values, expected " + std::to_string(expected));
    }
    return blob.ptr<float>();
}

}  // namespace

struct LandmarkNetwork::Impl {
    cv::dnn::Net trunk;
    cv::dnn::Net heads;
    LandmarkRegions regions;
    std::vector<cv::String> trunkOutputs;
    std::vector<cv::String> headOutputs;
    int appended = 0;
    int featureChannels = 0;
    int featureHeight = 0;
    int featureWidth = 0;

    // Buffers kept between runs.
    std::vector<cv::Mat> trunkBlobs;
    std::vector<cv::Mat> headBlobs;
    std::vector<cv::Mat> patches;
    std::vector<Point3> scaledMesh;
    std::vector<Matrix4> transforms;
    cv::Mat input;

    void checkWithZeros();
    LandmarkOutput run(const RgbImageView& crop);
};

LandmarkNetwork::LandmarkNetwork(std::span<const std::uint8_t> trunkOnnx, std::span<const std::uint8_t> headsOnnx,
                                 std::string_view regionsText)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.regions = parseLandmarkRegions(regionsText);
    m.trunk = loadOnnx(trunkOnnx, "the landmark trunk");
    m.heads = loadOnnx(headsOnnx, "the landmark heads");
    m.trunkOutputs = {m.regions.meshOutput, m.regions.flagOutput, m.regions.featuresOutput};
    for (const LandmarkRegion& region : m.regions.regions) {
        for (const RegionHead& head : region.heads) {
            m.headOutputs.push_back(head.output);
            if (head.points != static_cast<int>(region.transform.subset.size())) {
                m.appended += head.points;
                if (region.transform.subset.size() < kDepthReferencePoints) {
                    throw FaceMeshError("landmark regions: region '" + region.input + "' is too small for appended points");
                }
            }
        }
    }
    // One run on a blank crop checks that the graphs and the description fit each other, so
    // that a mismatch shows when the bundle is loaded rather than on the first face.
    m.checkWithZeros();
}

LandmarkNetwork LandmarkNetwork::fromBundle(const Bundle& bundle) {
    return LandmarkNetwork(entryBytes(bundle, kTrunkEntry), entryBytes(bundle, kHeadsEntry),
                           entryText(bundle, kRegionsEntry));
}

LandmarkNetwork::LandmarkNetwork(LandmarkNetwork&&) noexcept = default;
LandmarkNetwork& LandmarkNetwork::operator=(LandmarkNetwork&&) noexcept = default;
LandmarkNetwork::~LandmarkNetwork() = default;

int LandmarkNetwork::pointCount() const { return kMeshPoints + impl_->appended; }

LandmarkOutput LandmarkNetwork::run(const RgbImageView& crop) { return impl_->run(crop); }

void LandmarkNetwork::Impl::checkWithZeros() {
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(kLandmarkInputSize) * kLandmarkInputSize * 3, 0);
    run({blank.data(), kLandmarkInputSize, kLandmarkInputSize, static_cast<std::size_t>(kLandmarkInputSize) * 3});
}

LandmarkOutput LandmarkNetwork::Impl::run(const RgbImageView& crop) {
    if (crop.width != kLandmarkInputSize || crop.height != kLandmarkInputSize) {
        throw FaceMeshError("the landmark network takes a 192 x 192 crop");
    }
    try {
        const cv::Mat rgb(crop.height, crop.width, CV_8UC3, const_cast<std::uint8_t*>(crop.pixels), crop.stride);
        cv::dnn::blobFromImage(rgb, input, 1.0 / 255.0);
        trunk.setInput(input);
        trunk.forward(trunkBlobs, trunkOutputs);

        const float* mesh = blobData(trunkBlobs[0], kMeshPoints * 3, regions.meshOutput);
        const float* flag = blobData(trunkBlobs[1], 1, regions.flagOutput);
        const cv::Mat& features = trunkBlobs[2];
        if (features.dims != 4 || features.size[0] != 1 || features.type() != CV_32F) {
            throw FaceMeshError("the landmark trunk's feature map is not 1 x C x H x W");
        }
        featureChannels = features.size[1];
        featureHeight = features.size[2];
        featureWidth = features.size[3];

        scaledMesh.resize(kMeshPoints);
        for (int i = 0; i < kMeshPoints; ++i) {
            scaledMesh[i] = {mesh[3 * i] * regions.meshScale, mesh[3 * i + 1] * regions.meshScale,
                             mesh[3 * i + 2] * regions.meshScale};
        }
        transforms.resize(regions.regions.size());
        patches.resize(regions.regions.size());
        const std::span<const float> featureValues(features.ptr<float>(), features.total());
        for (std::size_t r = 0; r < regions.regions.size(); ++r) {
            const RegionTransform& t = regions.regions[r].transform;
            transforms[r] = landmarksToTransformMatrix(scaledMesh, t);
            const int shape[] = {1, featureChannels, t.patchHeight, t.patchWidth};
            patches[r].create(4, shape, CV_32F);
            transformTensorBilinear(featureValues, featureChannels, featureHeight, featureWidth, transforms[r],
                                    t.patchWidth, t.patchHeight, {patches[r].ptr<float>(), patches[r].total()});
            heads.setInput(patches[r], regions.regions[r].input);
        }
        heads.forward(headBlobs, headOutputs);

        LandmarkOutput out;
        out.presence = 1.0f / (1.0f + std::exp(-flag[0]));
        out.points.resize(kMeshPoints);
        for (int i = 0; i < kMeshPoints; ++i) out.points[i] = {mesh[3 * i], mesh[3 * i + 1], mesh[3 * i + 2]};
        std::size_t blob = 0;
        for (std::size_t r = 0; r < regions.regions.size(); ++r) {
            const LandmarkRegion& region = regions.regions[r];
            Matrix4 toCrop = transforms[r];
            for (std::size_t k = 0; k < toCrop.size(); ++k) toCrop[k] *= region.matrixScale[k];
            for (const RegionHead& head : region.heads) {
                const float* values = blobData(headBlobs[blob++], static_cast<std::size_t>(head.points) * 2, head.output);
                const bool refines = head.points == static_cast<int>(region.transform.subset.size());
                float depth = 0;
                if (!refines) {
                    for (std::size_t k = 0; k < kDepthReferencePoints; ++k) depth += out.points[region.transform.subset[k]].z;
                    depth /= kDepthReferencePoints;
                }
                for (int k = 0; k < head.points; ++k) {
                    const Point2 p = transformLandmark({values[2 * k], values[2 * k + 1]}, toCrop);
                    if (refines) {
                        Point3& target = out.points[region.transform.subset[k]];
                        target.x = p.x;
                        target.y = p.y;
                    } else {
                        out.points.push_back({p.x, p.y, depth});
                    }
                }
            }
        }
        return out;
    } catch (const cv::Exception& e) {
        throw FaceMeshError(std::string("the landmark network failed: ") + e.what());
    }
}

}  // namespace lumetra::facemesh
