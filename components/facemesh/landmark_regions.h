#pragma once
// The description of the attention network's regions that the converter writes next to the
// trunk and heads graphs: which trunk outputs to read, and for each region (lips, left eye,
// right eye) the custom operators' options, the heads' outputs and what their points mean.

#include <string>
#include <string_view>
#include <vector>

#include "components/facemesh/attention_ops.h"
#include "components/facemesh/geometry.h"

namespace lumetra::facemesh {

inline constexpr int kMeshPoints = 468;

struct RegionHead {
    std::string output;  // the heads graph's output
    int points = 0;      // as many as the subset: refines those mesh points; else appended
};

struct LandmarkRegion {
    std::string input;  // the heads graph's input that takes this region's patch
    RegionTransform transform;
    Matrix4 matrixScale{};  // element-wise factor from patch units to crop pixels
    std::vector<RegionHead> heads;
};

struct LandmarkRegions {
    std::string meshOutput;
    std::string flagOutput;
    std::string featuresOutput;
    float meshScale = 0;  // crop pixels to feature-map units
    std::vector<LandmarkRegion> regions;
};

// Parses and checks the text; throws FaceMeshError naming the first problem.
LandmarkRegions parseLandmarkRegions(std::string_view text);

}  // namespace lumetra::facemesh
