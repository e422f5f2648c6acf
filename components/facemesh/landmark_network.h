#pragma once
// The 478-point attention landmark network, whole: its trunk, the three custom operators that
// cut the lips and the eyes out of its feature map, and the heads that refine them, run on a
// 192 x 192 crop of a face. What each head's points mean is read from the graph itself.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "components/facemesh/bundle.h"
#include "components/facemesh/geometry.h"
#include "components/facemesh/picture_sampling.h"
#include "components/netrun/kernels.h"
#include "components/netrun/tflite_model.h"

namespace lumetra::facemesh {

inline constexpr int kLandmarkInputSize = 192;
inline constexpr int kMeshPoints = 468;

struct LandmarkOutput {
    // In crop pixels (0 to 192): the refined mesh, then the appended points (the irises).
    std::vector<Point3> points;
    float presence = 0;  // probability that the crop holds a face
};

// What the attention network cuts out of its feature map: one region each for the lips and
// the two eyes, a 16 x 16 patch each, and five heads (lips, eyes, irises) whose points are
// carried back into the crop.
inline constexpr int kLandmarkRegions = 3;
inline constexpr int kLandmarkPatchSide = 16;
inline constexpr int kLandmarkHeads = 5;

// Refuses a landmark model that asks for more regions, larger patches or more heads than
// those, before any of its buffers is planned: each patch costs memory and time on every
// run. Throws FaceMeshError naming what is too many.
void checkLandmarkRegions(const netrun::ModelInfo& model);

class LandmarkNetwork {
public:
    // Throws FaceMeshError when the network does not load or its outputs are not the ones
    // of the attention landmark network.
    explicit LandmarkNetwork(std::span<const std::uint8_t> tflite,
                             const netrun::KernelSet& kernels = netrun::bestKernels());
    static LandmarkNetwork fromBundle(const Bundle& bundle, const netrun::KernelSet& kernels = netrun::bestKernels());

    LandmarkNetwork(LandmarkNetwork&&) noexcept;
    LandmarkNetwork& operator=(LandmarkNetwork&&) noexcept;
    ~LandmarkNetwork();

    // Cuts the region out of the picture and runs the network on it. The result stays valid
    // until the next run. Not for concurrent calls on one object.
    const LandmarkOutput& run(const RgbImageView& image, const FaceRegion& region);

    // Points a run returns: the mesh plus the appended ones.
    int pointCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra::facemesh
