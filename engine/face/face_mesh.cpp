#include "engine/face/face_mesh.h"

#include <cmath>

namespace plab::face {
namespace {

// The two sides of the face oval; their distance measures the face size.
constexpr std::int32_t kOvalRightEdge = kFaceOval[8];   // mesh point 454
constexpr std::int32_t kOvalLeftEdge = kFaceOval[28];  // mesh point 234
static_assert(kOvalRightEdge == 454 && kOvalLeftEdge == 234);

// Face size is the oval width with some margin, roughly the head's width.
constexpr float kScalePerOvalWidth = 1.24f;

// Nose-bridge side and nose wing of each side of the person.
constexpr std::array<std::int32_t, 2> kNoseModelRight{193, 129};
constexpr std::array<std::int32_t, 2> kNoseModelLeft{417, 358};

class GroupFiller {
public:
    GroupFiller(const std::vector<plsh::float2>& mesh, Landmarks& out) : mesh_(mesh), out_(out) {}

    template <std::size_t N>
    void append(LandmarkGroup g, const std::array<std::int32_t, N>& indices) {
        for (const std::int32_t i : indices) append(g, i);
    }
    void append(LandmarkGroup g, std::int32_t index) {
        group(out_.groups, g).push_back(mesh_[static_cast<std::size_t>(index)]);
    }

    // The eye outline: the upper lid from corner to corner, then the lower lid walked back
    // without its corners, so the outline closes without repeating a point.
    void eye(LandmarkGroup g, const MeshSide& side) {
        append(g, side.upperLid);
        for (std::size_t k = side.lowerLid.size() - 2; k >= 1; --k) append(g, side.lowerLid[k]);
    }

private:
    const std::vector<plsh::float2>& mesh_;
    Landmarks& out_;
};

}  // namespace

Landmarks meshLandmarks(const std::vector<plsh::float2>& mesh) {
    Landmarks out;
    if (mesh.size() < kMeshPointCount) return out;

    const plsh::float2 a = mesh[kOvalLeftEdge];
    const plsh::float2 b = mesh[kOvalRightEdge];
    out.scale = kScalePerOvalWidth * std::hypot(b.x - a.x, b.y - a.y);

    // The image may be mirrored, so the person's right eye (outer corner 33) is on the
    // image's left only when it lies left of the person's left eye (outer corner 263).
    const bool personRightOnImageLeft = mesh[33].x < mesh[263].x;
    const MeshSide& left = personRightOnImageLeft ? kModelRight : kModelLeft;
    const MeshSide& right = personRightOnImageLeft ? kModelLeft : kModelRight;

    GroupFiller fill(mesh, out);
    fill.append(LandmarkGroup::FaceOval, kFaceOval);
    fill.eye(LandmarkGroup::LeftEye, left);
    fill.eye(LandmarkGroup::RightEye, right);
    if (personRightOnImageLeft) {
        fill.append(LandmarkGroup::Nose, kNoseModelRight);
        fill.append(LandmarkGroup::Nose, kNoseModelLeft);
    } else {
        fill.append(LandmarkGroup::Nose, kNoseModelLeft);
        fill.append(LandmarkGroup::Nose, kNoseModelRight);
    }
    fill.append(LandmarkGroup::OuterLips, kOuterLips);
    fill.append(LandmarkGroup::InnerLips, kInnerLips);
    fill.append(LandmarkGroup::LeftIrisCentre, left.iris[0]);
    fill.append(LandmarkGroup::RightIrisCentre, right.iris[0]);
    fill.append(LandmarkGroup::LeftUpperLid, left.upperLid);
    fill.append(LandmarkGroup::RightUpperLid, right.upperLid);
    fill.append(LandmarkGroup::LeftLowerLid, left.lowerLid);
    fill.append(LandmarkGroup::RightLowerLid, right.lowerLid);
    fill.append(LandmarkGroup::LeftBrowUpper, left.browUpper);
    fill.append(LandmarkGroup::RightBrowUpper, right.browUpper);
    fill.append(LandmarkGroup::LeftBrowLower, left.browLower);
    fill.append(LandmarkGroup::RightBrowLower, right.browLower);
    fill.append(LandmarkGroup::LeftIris, left.iris);
    fill.append(LandmarkGroup::RightIris, right.iris);
    return out;
}

}  // namespace plab::face
