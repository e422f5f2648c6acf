#include "components/facemesh/landmark_regions.h"

#include <cmath>
#include <sstream>

namespace lumetra::facemesh {

namespace {

constexpr int kMaxSubset = kMeshPoints;
constexpr int kMaxHeadPoints = 1024;
constexpr int kMaxPatchSide = 256;

[[noreturn]] void fail(int line, const std::string& why) {
    throw FaceMeshError("landmark regions, line " + std::to_string(line) + ": " + why);
}

// One line's words, read strictly: a missing or malformed value is an error.
class Line {
public:
    Line(std::string text, int number) : stream_(std::move(text)), number_(number) {}

    std::string word() {
        std::string w;
        if (!(stream_ >> w)) fail(number_, "a value is missing");
        return w;
    }

    int integer(int low, int high) {
        long long v = 0;
        if (!(stream_ >> v) || v < low || v > high) fail(number_, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return static_cast<int>(v);
    }

    float real() {
        double v = 0;
        if (!(stream_ >> v) || !std::isfinite(v) || std::fabs(v) > 1e6) fail(number_, "expected a finite number");
        return static_cast<float>(v);
    }

    void end() {
        std::string extra;
        if (stream_ >> extra) fail(number_, "unexpected '" + extra + "'");
    }

    int number() const { return number_; }

private:
    std::istringstream stream_;
    int number_;
};

}  // namespace

LandmarkRegions parseLandmarkRegions(std::string_view text) {
    LandmarkRegions out;
    std::istringstream lines{std::string(text)};
    std::string raw;
    int number = 0;
    bool ended = false;
    bool scaleSeen = false;
    while (std::getline(lines, raw)) {
        ++number;
        if (ended) fail(number, "text after 'end'");
        Line line(raw, number);
        const std::string key = line.word();
        if (number == 1) {
            if (key != "lumetra-face-regions" || line.integer(1, 1) != 1) fail(number, "not a regions description");
        } else if (key == "trunk_mesh") {
            out.meshOutput = line.word();
        } else if (key == "trunk_flag") {
            out.flagOutput = line.word();
        } else if (key == "trunk_features") {
            out.featuresOutput = line.word();
        } else if (key == "mesh_scale") {
            out.meshScale = line.real();
            scaleSeen = out.meshScale > 0;
            if (!scaleSeen) fail(number, "the mesh scale must be positive");
        } else if (key == "region") {
            LandmarkRegion region;
            region.input = line.word();
            RegionTransform& t = region.transform;
            t.leftRotationIndex = line.integer(0, kMeshPoints - 1);
            t.rightRotationIndex = line.integer(0, kMeshPoints - 1);
            t.patchWidth = line.integer(1, kMaxPatchSide);
            t.patchHeight = line.integer(1, kMaxPatchSide);
            t.scaleX = line.real();
            t.scaleY = line.real();
            t.targetRotation = line.real();
            out.regions.push_back(std::move(region));
        } else if (key == "matrix_scale" || key == "subset" || key == "head") {
            if (out.regions.empty()) fail(number, "'" + key + "' before any region");
            LandmarkRegion& region = out.regions.back();
            if (key == "matrix_scale") {
                for (float& v : region.matrixScale) v = line.real();
            } else if (key == "subset") {
                const int count = line.integer(1, kMaxSubset);
                for (int i = 0; i < count; ++i) region.transform.subset.push_back(line.integer(0, kMeshPoints - 1));
            } else {
                RegionHead head;
                head.output = line.word();
                head.points = line.integer(1, kMaxHeadPoints);
                region.heads.push_back(std::move(head));
            }
        } else if (key == "end") {
            ended = true;
        } else {
            fail(number, "unknown key '" + key + "'");
        }
        line.end();
    }
    if (!ended) fail(number, "the text does not close with 'end'");
    if (out.meshOutput.empty() || out.flagOutput.empty() || out.featuresOutput.empty() || !scaleSeen) {
        fail(number, "a trunk output or the mesh scale is missing");
    }
    if (out.regions.empty()) fail(number, "no regions");
    for (const LandmarkRegion& region : out.regions) {
        if (region.transform.subset.empty() || region.heads.empty()) {
            fail(number, "region '" + region.input + "' lacks its subset or heads");
        }
    }
    return out;
}

}  // namespace lumetra::facemesh
