// The landmarker on real pictures: a table of pictures without a face (ImageMagick's built-in
// images, the demo scene's chart and ramp, parts of the portrait, noise) where it must find
// none, and the portrait, its variants and the demo camera's frames where it must find exactly
// one; then how it follows a face through a run of frames without the detector, lets it go,
// and when it searches the tiles.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if LUMETRA_HAS_DEMO_SCENE
#include "app/cameras/demo/demo_scene.h"
#endif
#include "components/facemesh/face_landmarker.h"
#include "tests/support/face_pictures.h"

namespace fm = lumetra::facemesh;
namespace lt = lumetra::testing;

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fm::RgbImageView view(const lt::Image8& image) {
    return {image.data(), image.width(), image.height(), static_cast<std::size_t>(image.width()) * 3};
}

// Frame `index` of the demo camera, as RGB; empty where the demo camera is not built.
lt::Image8 demoFrame([[maybe_unused]] std::uint64_t index, [[maybe_unused]] int width, [[maybe_unused]] int height) {
#if LUMETRA_HAS_DEMO_SCENE
    static lumetra::DemoScene scene;
    std::vector<std::uint8_t> bgrx;
    scene.draw(index, width, height, bgrx);
    return lt::rgbFromBgrx(bgrx, width, height);
#else
    return {};
#endif
}

lt::Image8 portrait() { return lt::loadPicture(std::string(LUMETRA_TEST_DATA) + "/astronaut.png"); }

lt::Image8 magick(const char* name) {
    return lt::loadPicture(std::string(LUMETRA_MAGICK_PICTURES) + "/" + name + ".png");
}

// Around the portrait's face, hair to chin and ear to ear (512 x 512 portrait).
constexpr lt::PicturePoint kFaceBox[] = {{150, 40}, {300, 215}};

class FaceTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bundle_ = new std::vector<std::uint8_t>(readFile(std::string(LUMETRA_BIN_DIR) + "/face_landmarker.task"));
    }
    static void TearDownTestSuite() { delete bundle_; }

    void SetUp() override {
        ASSERT_FALSE(bundle_->empty()) << "face_landmarker.task is missing from " << LUMETRA_BIN_DIR;
        landmarker_ = fm::FaceLandmarker::fromBundle(*bundle_);
    }

    // What the detector alone finds and how sure the landmark network is of it, for the record:
    // the thresholds are chosen from these figures.
    void report(const std::string& name, const lt::Image8& image) {
        fm::LandmarkerSettings loose;
        loose.minDetectionScore = 0.3f;
        fm::FaceDetector detector = fm::FaceDetector::fromBundle(*fm::parseBundle(*bundle_).bundle);
        const std::vector<fm::FaceDetection> raw = detector.detect(view(image), loose.minDetectionScore);
        std::printf("%-22s %4d x %-4d detector: %zu box(es), best score %.2f\n", name.c_str(), image.width(),
                    image.height(), raw.size(), raw.empty() ? 0.0 : raw.front().score);
    }

    static std::vector<std::uint8_t>* bundle_;
    std::unique_ptr<fm::FaceLandmarker> landmarker_;
    fm::LandmarkerSettings settings_;
};

std::vector<std::uint8_t>* FaceTable::bundle_ = nullptr;

TEST_F(FaceTable, FindsNoFaceWhereThereIsNone) {
    const std::vector<lt::NamedPicture> pictures =
        lt::picturesWithoutFace(portrait(), demoFrame(0, 640, 360), LUMETRA_MAGICK_PICTURES);
    for (const lt::NamedPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        report(picture.name, picture.image);
        auto fresh = fm::FaceLandmarker::fromBundle(*bundle_);
        EXPECT_TRUE(fresh->findFaces(view(picture.image), settings_).empty());
        EXPECT_TRUE(fresh->detect(view(picture.image), settings_).empty());
    }
    // ImageMagick's logo is a cartoon face: either answer is right, as long as it is an answer.
    report("logo", magick("logo"));
    EXPECT_LE(landmarker_->detect(view(magick("logo")), settings_).size(), 1u);
}

bool faceInBox(const fm::FaceLandmarks& face, const lt::Affine& toPicture) {
    const lt::PicturePoint a = toPicture(kFaceBox[0]);
    const lt::PicturePoint b = toPicture(kFaceBox[1]);
    double x = 0, y = 0;
    for (const fm::Point3& p : face.points) {
        x += p.x;
        y += p.y;
    }
    x /= static_cast<double>(face.points.size());
    y /= static_cast<double>(face.points.size());
    return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
}

TEST_F(FaceTable, FindsOneFaceInThePortraitItsVariantsAndTheDemoCamera) {
    for (const lt::PortraitVariant& variant : lt::portraitVariants(portrait())) {
        SCOPED_TRACE(variant.name);
        report(variant.name, variant.image);
        auto fresh = fm::FaceLandmarker::fromBundle(*bundle_);
        const std::vector<fm::ConfirmedFace> confirmed = fresh->findFaces(view(variant.image), settings_);
        ASSERT_EQ(confirmed.size(), 1u);
        std::printf("%-22s presence %.3f\n", variant.name.c_str(), confirmed[0].landmarks.presence);
        EXPECT_TRUE(faceInBox(confirmed[0].landmarks, variant.toVariant));
        const std::vector<fm::FaceLandmarks> faces = fresh->detect(view(variant.image), settings_);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0].points.size(), 478u);
    }
    for (const std::uint64_t frame : {0u, 45u, 200u}) {
        SCOPED_TRACE("demo frame " + std::to_string(frame));
        const lt::Image8 image = demoFrame(frame, 640, 360);
        if (image.empty()) break;
        report("demo_frame_" + std::to_string(frame), image);
        auto fresh = fm::FaceLandmarker::fromBundle(*bundle_);
        EXPECT_EQ(fresh->findFaces(view(image), settings_).size(), 1u);
    }
}

// The mean distance between two faces' points, in pixels.
double meanDistance(const fm::FaceLandmarks& a, const fm::FaceLandmarks& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        sum += std::hypot(a.points[i].x - b.points[i].x, a.points[i].y - b.points[i].y);
    }
    return sum / static_cast<double>(a.points.size());
}

// The portrait `side` pixels tall in a width x height frame on grey, its left edge at `left`.
lt::Image8 portraitInFrame(const lt::Image8& photo, int width, int height, double left, double top, double side) {
    lt::Image8 frame = lt::plain(width, height, 110);
    const double scale = photo.width() / side;
    const lt::Image8 placed = lt::warped(photo, lt::Affine{scale, 0, -left * scale, 0, scale, -top * scale}, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x >= left && x < left + side && y >= top && y < top + side) std::copy_n(placed.at(x, y), 3, frame.at(x, y));
        }
    }
    return frame;
}

TEST_F(FaceTable, FollowsAFaceFromFrameToFrameWithoutTheDetectorAndLetsItGo) {
    // The demo camera's face is small for its frame: it is found in the tiles, then followed.
    const int frames = demoFrame(0, 640, 360).empty() ? 0 : 30;
    long detectorRuns = 0;
    for (int i = 0; i < frames; ++i) {
        const lt::Image8 image = demoFrame(static_cast<std::uint64_t>(i), 640, 360);
        const std::vector<fm::FaceLandmarks> faces = landmarker_->detect(view(image), settings_);
        ASSERT_EQ(faces.size(), 1u) << "frame " << i;
        if (i == 0) detectorRuns = landmarker_->runCounts().detector;
        // The followed points stay where a fresh look puts them.
        if (i % 10 == 9) {
            auto fresh = fm::FaceLandmarker::fromBundle(*bundle_);
            const std::vector<fm::FaceLandmarks> again = fresh->detect(view(image), settings_);
            ASSERT_EQ(again.size(), 1u);
            EXPECT_LT(meanDistance(faces[0], again[0]), 2.0) << "frame " << i;
        }
    }
    EXPECT_EQ(landmarker_->runCounts().detector, detectorRuns) << "the detector ran after the first frame";

    // The face goes: the next frame of the same size has none, and nothing is followed.
    EXPECT_TRUE(landmarker_->detect(view(lt::plain(640, 360, 90)), settings_).empty());
    // A face the whole frame shows comes: found afresh by one run of the detector.
    const lt::Image8 photo = portrait();
    detectorRuns = landmarker_->runCounts().detector;
    EXPECT_EQ(landmarker_->detect(view(portraitInFrame(photo, 640, 360, 140, 0, 360)), settings_).size(), 1u);
    EXPECT_EQ(landmarker_->runCounts().detector, detectorRuns + 1);
    // It moves a little from frame to frame: followed.
    for (int i = 1; i <= 5; ++i) {
        const lt::Image8 moved = portraitInFrame(photo, 640, 360, 140 + 4 * i, 2 * i, 360 - 3 * i);
        ASSERT_EQ(landmarker_->detect(view(moved), settings_).size(), 1u) << "step " << i;
    }
    EXPECT_EQ(landmarker_->runCounts().detector, detectorRuns + 1);

    // A picture of another size starts afresh.
    EXPECT_EQ(landmarker_->detect(view(photo), settings_).size(), 1u);
    EXPECT_EQ(landmarker_->runCounts().detector, detectorRuns + 2);
}

TEST_F(FaceTable, SearchesTheTilesOnTheFirstPictureWithoutAFaceAndThenOnlyNowAndThen) {
    const lt::Image8 empty = lt::noise(640, 360, 3);
    std::vector<long> runs;
    for (int i = 0; i < 10; ++i) {
        const long before = landmarker_->runCounts().detector;
        EXPECT_TRUE(landmarker_->detect(view(empty), settings_).empty());
        runs.push_back(landmarker_->runCounts().detector - before);
    }
    // The whole picture and its nine tiles, then the whole picture alone seven times.
    EXPECT_EQ(runs, (std::vector<long>{10, 1, 1, 1, 1, 1, 1, 1, 10, 1}));
}

TEST_F(FaceTable, FindsASmallFaceInTheTiles) {
    // The portrait 400 pixels tall at the right of a 1280 x 720 frame: its face, about a tenth
    // of the frame wide, is too small for the detector in the whole frame.
    const lt::Image8 frame = portraitInFrame(portrait(), 1280, 720, 820, 300, 400);
    const std::vector<fm::FaceLandmarks> faces = landmarker_->detect(view(frame), settings_);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_TRUE(faceInBox(faces[0], lt::Affine{400.0 / 512, 0, 820, 0, 400.0 / 512, 300}));
    EXPECT_GT(landmarker_->runCounts().detector, 1);
}

}  // namespace
