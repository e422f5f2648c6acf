#pragma once
// The 478-point attention landmark network: the trunk graph, the three custom operators and
// the heads graph, run on a 192 x 192 crop of a face.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "components/facemesh/bundle.h"
#include "components/facemesh/geometry.h"

namespace lumetra::facemesh {

inline constexpr int kLandmarkInputSize = 192;

struct LandmarkOutput {
    // In crop pixels (0 to 192): the refined mesh, then the appended points (the irises).
    std::vector<Point3> points;
    float presence = 0;  // probability that the crop holds a face
};

class LandmarkNetwork {
public:
    // Throws FaceMeshError when a graph does not load or the regions do not fit the graphs.
    LandmarkNetwork(std::span<const std::uint8_t> trunkOnnx, std::span<const std::uint8_t> headsOnnx,
                    std::string_view regionsText);
    static LandmarkNetwork fromBundle(const Bundle& bundle);

    LandmarkNetwork(LandmarkNetwork&&) noexcept;
    LandmarkNetwork& operator=(LandmarkNetwork&&) noexcept;
    ~LandmarkNetwork();

    // `crop` is kLandmarkInputSize square. Not for concurrent calls on one object.
    LandmarkOutput run(const RgbImageView& crop);

    // Points a run returns: the mesh plus the appended ones.
    int pointCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra::facemesh
