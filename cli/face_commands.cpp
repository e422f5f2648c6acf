// The faces command: what the face networks find in a photo, as JSON, and optionally the
// photo with the face drawn on it, to see that points and groups sit where they should.

#include <algorithm>
#include <iostream>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "app/photo/photo_paths.h"
#include "app/tracking/detection_bitmap.h"
#include "app/tracking/face_detector_network.h"
#include "app/tracking/landmarker_runtime.h"
#include "app/tracking/tracking_files.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/picture_marks.h"
#include "engine/face/face_mesh.h"
#include "engine/style/json.h"

namespace lumetra::cli {

namespace {

using plab::face::LandmarkGroup;

struct FoundFace {
    std::optional<FaceBox> box;
    float score = 0;
    std::optional<std::vector<plsh::float2>> mesh;  // 478 points in pixels
};

// The detector as the live face detection runs it: the largest face on the grey bitmap,
// scaled back to the photo.
void detectFace(const plab::pipeline::Image8& photo, FoundFace& found) {
    const std::optional<GreyBitmap> bitmap = detectionBitmap(photo);
    if (!bitmap) return;
    const std::vector<BitmapFace> faces = loadBundledFaceDetector()->detect(*bitmap);
    const std::optional<ChosenFace> chosen =
        largestFace(faces, photo.width(), photo.height(), bitmap->width, bitmap->height);
    if (!chosen) return;
    found.box = chosen->box;
    found.score = faces[chosen->index].score;
}

void findLandmarks(const plab::pipeline::Image8& photo, FoundFace& found) {
    const std::optional<NormalisedFaces> faces =
        loadBundledLandmarker()->detect(photo.data(), photo.width(), photo.height());
    if (faces) found.mesh = plausibleMesh(*faces, photo.width(), photo.height());
}

plab::style::Json faceJson(const FoundFace& found) {
    plab::style::Json json = plab::style::Json::object();
    if (found.box) {
        json["face"] = {{"box", {found.box->left, found.box->top, found.box->right, found.box->bottom}},
                        {"score", found.score}};
    } else {
        json["face"] = nullptr;
    }
    plab::style::Json points = plab::style::Json::array();
    if (found.mesh) {
        for (const plsh::float2 p : *found.mesh) points.push_back({p.x, p.y});
    }
    json["landmarks"] = std::move(points);
    return json;
}

enum class GroupShape { outline, line, points };

// Outlines close; lids and brows are open lines; the nose's points run down both sides of
// it, so they are drawn as points.
GroupShape groupShape(LandmarkGroup g) {
    switch (g) {
        case LandmarkGroup::FaceOval:
        case LandmarkGroup::LeftEye:
        case LandmarkGroup::RightEye:
        case LandmarkGroup::OuterLips:
        case LandmarkGroup::InnerLips:
        case LandmarkGroup::LeftIris:
        case LandmarkGroup::RightIris: return GroupShape::outline;
        case LandmarkGroup::Nose:
        case LandmarkGroup::LeftIrisCentre:
        case LandmarkGroup::RightIrisCentre: return GroupShape::points;
        default: return GroupShape::line;
    }
}

// The photo with the detector's box (white), the 478 points (small yellow dots) and the
// tracker's groups (a colour each) drawn on it.
plab::pipeline::Image8 drawFace(const plab::pipeline::Image8& photo, const FoundFace& found) {
    plab::pipeline::Image8 drawn = photo;
    PictureMarks marks(drawn);
    const double unit = std::max(1.0, std::min(photo.width(), photo.height()) / 400.0);
    if (found.box) {
        marks.rectangle({static_cast<double>(found.box->left), static_cast<double>(found.box->top)},
                        {static_cast<double>(found.box->right), static_cast<double>(found.box->bottom)}, unit,
                        {255, 255, 255});
    }
    if (found.mesh) {
        for (const plsh::float2 p : *found.mesh) marks.dot({p.x, p.y}, unit, {255, 230, 0});
        const plab::face::Landmarks groups = plab::face::meshLandmarks(*found.mesh);
        for (std::size_t g = 0; g < groups.groups.size(); ++g) {
            const std::vector<plsh::float2>& points = groups.groups[g];
            if (points.empty()) continue;
            const MarkColour colour = hueColour(static_cast<int>(g * 47 % 360));
            const GroupShape shape = groupShape(static_cast<LandmarkGroup>(g));
            if (shape == GroupShape::points) {
                for (const plsh::float2 p : points) marks.ring({p.x, p.y}, 1.5 * unit, unit, colour);
                continue;
            }
            std::vector<MarkPoint> line;
            for (const plsh::float2 p : points) line.push_back({p.x, p.y});
            marks.polyline(line, unit, shape == GroupShape::outline, colour);
        }
    }
    return drawn;
}

}  // namespace

int facesCommand(std::vector<std::string> arguments) {
    const std::vector<std::string> draws = takeOptionValues(arguments, "--draw");
    if (arguments.size() != 1 || draws.size() > 1) throw UsageError("usage: faces PHOTO [--draw OUT.png]");
    const std::filesystem::path input = arguments.front();
    std::optional<std::filesystem::path> drawTo;
    if (!draws.empty()) {
        drawTo = draws.front();
        photoOutputFormat(input, *drawTo);
    }

    const PhotoInput photo = decodePhotoReporting(input);
    FoundFace found;
    try {
        detectFace(photo.image, found);
        findLandmarks(photo.image, found);
    } catch (const TrackingStartError& error) {
        throw InputError(std::string("the face networks could not start: ") + error.what());
    }
    if (!found.box && !found.mesh) std::cerr << "lumetra-cli: warning: no face found in " << input.string() << '\n';
    std::cout << plab::style::dumpJson(faceJson(found));
    std::cout.flush();
    if (drawTo) {
        exportPhoto(drawFace(photo.image, found), photo.alpha, input, *drawTo,
                    photoFormatForExtension(*drawTo) == PhotoFormat::jpeg, /*replace=*/true);
    }
    return kExitOk;
}

}  // namespace lumetra::cli
