// The parts of lumetra_facemesh on small hand-made inputs: the bundle container, the
// detector's decoding and suppression, its search tiles, what the networks are shown of a
// picture (letterbox, turned crop) and the regions a face's points give.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/facemesh/bundle.h"
#include "components/facemesh/face_detector.h"
#include "components/facemesh/face_landmarker.h"
#include "components/facemesh/landmark_network.h"
#include "components/facemesh/picture_sampling.h"

namespace fm = lumetra::facemesh;
namespace nr = lumetra::netrun;

namespace {

// --- bundle -----------------------------------------------------------------------------------

struct RawEntry {
    std::string name;
    std::string data;
};

// The container written out field by field, with knobs to spoil each field.
struct BundleWriter {
    std::uint32_t version = 1;
    std::vector<RawEntry> entries;
    std::string trailing;  // bytes after the last entry, before the checksum
    bool badChecksum = false;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out = {'L', 'U', 'M', 'F', 'M', 'E', 'S', 'H'};
        const auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        u32(version);
        u32(static_cast<std::uint32_t>(entries.size()));
        for (const RawEntry& e : entries) {
            out.push_back(static_cast<std::uint8_t>(e.name.size()));
            out.insert(out.end(), e.name.begin(), e.name.end());
            u32(static_cast<std::uint32_t>(e.data.size()));
        }
        for (const RawEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
        out.insert(out.end(), trailing.begin(), trailing.end());
        std::uint64_t sum = fm::fnv1a64(out) ^ (badChecksum ? 1 : 0);
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
        return out;
    }
};

std::string text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FaceBundle, SplitsAWellFormedBundleIntoItsEntries) {
    BundleWriter writer;
    writer.entries = {{"face_detection_short_range.tflite", "abc"}, {"empty", ""}, {"notes.txt", "end\n"}};
    const std::vector<std::uint8_t> bytes = writer.bytes();
    const fm::BundleParse parsed = fm::parseBundle(bytes);
    ASSERT_TRUE(parsed.bundle) << parsed.error;
    ASSERT_EQ(parsed.bundle->entries.size(), 3u);
    EXPECT_EQ(text(parsed.bundle->find("face_detection_short_range.tflite")->bytes), "abc");
    EXPECT_TRUE(parsed.bundle->find("empty")->bytes.empty());
    EXPECT_EQ(text(parsed.bundle->find("notes.txt")->bytes), "end\n");
    EXPECT_EQ(parsed.bundle->find("missing"), nullptr);
}

TEST(FaceBundle, RefusesEveryMalformedField) {
    const RawEntry good{"a.tflite", "xyz"};
    const auto with = [&](auto change) {
        BundleWriter w;
        w.entries = {good};
        change(w);
        return w.bytes();
    };
    std::vector<RawEntry> seventeen(17, good);
    for (std::size_t i = 0; i < seventeen.size(); ++i) seventeen[i].name = "e" + std::to_string(i);
    std::vector<std::uint8_t> wrongMagic = with([](BundleWriter&) {});
    wrongMagic[0] = 'X';

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;  // a part of the error text
    } cases[] = {
        {"empty", {}, "empty"},
        {"wrong_magic", wrongMagic, "magic"},
        {"bad_checksum", with([](BundleWriter& w) { w.badChecksum = true; }), "checksum"},
        {"version_2", with([](BundleWriter& w) { w.version = 2; }), "version"},
        {"no_entries", with([](BundleWriter& w) { w.entries.clear(); }), "entries"},
        {"seventeen_entries", with([&](BundleWriter& w) { w.entries = seventeen; }), "entries"},
        {"empty_name", with([](BundleWriter& w) { w.entries[0].name = ""; }), "name"},
        {"name_with_slash", with([](BundleWriter& w) { w.entries[0].name = "../x"; }), "name"},
        {"name_twice", with([&](BundleWriter& w) { w.entries.push_back(good); }), "twice"},
        {"bytes_after_the_entries", with([](BundleWriter& w) { w.trailing = "!"; }), "after the last entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fm::BundleParse parsed = fm::parseBundle(c.bytes);
        EXPECT_FALSE(parsed.bundle);
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
    }
}

TEST(FaceBundle, RefusesAnEntryThatRunsPastTheEnd) {
    BundleWriter writer;
    writer.entries = {{"a", "0123456789"}};
    std::vector<std::uint8_t> bytes = writer.bytes();
    // Claim one byte more than there is, and reseal so that only the size is wrong.
    const std::size_t sizeField = 8 + 4 + 4 + 1 + 1;
    bytes[sizeField] = 11;
    bytes.resize(bytes.size() - 8);
    const std::uint64_t sum = fm::fnv1a64(bytes);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    const fm::BundleParse parsed = fm::parseBundle(bytes);
    EXPECT_FALSE(parsed.bundle);
    EXPECT_NE(parsed.error.find("past the end"), std::string::npos) << parsed.error;
}

// --- what the landmark network may ask for ---------------------------------------------------

std::vector<std::uint8_t> readModel(const char* name) {
    std::ifstream in(std::string(LUMETRA_FACE_TFLITE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The real model with its first custom operator of that code copied until there are `count`.
nr::ModelInfo withCopies(nr::ModelInfo model, const char* code, int count) {
    const auto first = std::find_if(model.operators.begin(), model.operators.end(),
                                    [&](const nr::OperatorInfo& op) { return op.customCode == code; });
    const nr::OperatorInfo copy = *first;
    const auto present = std::count_if(model.operators.begin(), model.operators.end(),
                                       [&](const nr::OperatorInfo& op) { return op.customCode == code; });
    for (auto i = present; i < count; ++i) model.operators.push_back(copy);
    return model;
}

nr::ModelInfo withPatch(nr::ModelInfo model, double width, double height) {
    for (nr::OperatorInfo& op : model.operators) {
        if (op.customCode != "TransformTensorBilinear") continue;
        op.customOptions["output_width"].number = width;
        op.customOptions["output_height"].number = height;
        break;
    }
    return model;
}

// Every region patch costs memory and time on every run: a model asking for more of them, or
// larger ones, than the lips and the eyes need is refused before anything is planned.
TEST(LandmarkRegions, TakesWhatTheNetworksNeedAndRefusesMore) {
    const nr::ModelInfo attention = nr::readTfliteModel(readModel("face_landmark_with_attention.tflite"));
    const nr::ModelInfo plain = nr::readTfliteModel(readModel("face_landmark.tflite"));
    const struct {
        const char* name;
        nr::ModelInfo model;
        const char* error;  // empty when taken
    } cases[] = {
        {"attention network", attention, ""},
        {"network without regions", plain, ""},
        {"400 patches", withCopies(attention, "TransformTensorBilinear", 400),
         "the landmark network cannot be used: 400 patches, where the lips and the eyes take 3"},
        {"4 regions", withCopies(attention, "Landmarks2TransformMatrix", 4),
         "the landmark network cannot be used: 4 regions, where the lips and the eyes take 3"},
        {"6 heads", withCopies(attention, "TransformLandmarks", 6),
         "the landmark network cannot be used: 6 heads, where the lips, the eyes and the irises take 5"},
        {"256 x 256 patch", withPatch(attention, 256, 256),
         "the landmark network cannot be used: a 256 x 256 patch, where it takes 16 x 16"},
        {"16 x 17 patch", withPatch(attention, 16, 17),
         "the landmark network cannot be used: a 16 x 17 patch, where it takes 16 x 16"},
        {"huge patch", withPatch(attention, 1e300, 1),
         "the landmark network cannot be used: a 1e+300 x 1 patch, where it takes 16 x 16"},
        {"patch of no number", withPatch(attention, std::nan(""), 16),
         "the landmark network cannot be used: a nan x 16 patch, where it takes 16 x 16"},
    };
    for (const auto& c : cases) {
        try {
            fm::checkLandmarkRegions(c.model);
            EXPECT_STREQ(c.error, "") << c.name;
        } catch (const fm::FaceMeshError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.name;
        }
    }
}

// --- detector decoding ------------------------------------------------------------------------

TEST(FaceDetectorDecoding, AnchorsCoverBothGridsInOutputOrder) {
    const auto& anchors = fm::detectorAnchors();
    ASSERT_EQ(anchors.size(), 896u);
    // Stride 8: two anchors per cell of the 16 x 16 grid, row by row.
    EXPECT_FLOAT_EQ(anchors[0].x, 0.5f / 16);
    EXPECT_FLOAT_EQ(anchors[1].x, 0.5f / 16);
    EXPECT_FLOAT_EQ(anchors[2].x, 1.5f / 16);
    EXPECT_FLOAT_EQ(anchors[32].y, 1.5f / 16);
    // Stride 16: six per cell of the 8 x 8 grid.
    EXPECT_FLOAT_EQ(anchors[512].x, 0.5f / 8);
    EXPECT_FLOAT_EQ(anchors[517].x, 0.5f / 8);
    EXPECT_FLOAT_EQ(anchors[518].x, 1.5f / 8);
    EXPECT_FLOAT_EQ(anchors[895].x, 7.5f / 8);
    EXPECT_FLOAT_EQ(anchors[895].y, 7.5f / 8);
}

TEST(FaceDetectorDecoding, DecodesOffsetsInInputPixelsAroundTheAnchorAndDropsLowScores) {
    std::vector<float> logits(896, -10.0f);
    std::vector<float> regressors(896 * 16, 0.0f);
    const std::size_t hit = 600;
    logits[hit] = 2.0f;  // sigmoid 0.88
    logits[hit + 1] = -0.1f;  // sigmoid 0.475, below 0.5
    float* r = &regressors[hit * 16];
    r[0] = 12.8f;  // +0.1 of the input
    r[1] = -6.4f;
    r[2] = 64;  // half the input wide
    r[3] = 32;
    r[4] = -12.8f;  // right eye
    r[5] = 0;
    const auto found = fm::decodeDetections(logits, regressors, 0.5f);
    ASSERT_EQ(found.size(), 1u);
    const fm::Anchor a = fm::detectorAnchors()[hit];
    EXPECT_NEAR(found[0].score, 1 / (1 + std::exp(-2.0f)), 1e-6);
    EXPECT_NEAR(found[0].centreX, a.x + 0.1f, 1e-6);
    EXPECT_NEAR(found[0].centreY, a.y - 0.05f, 1e-6);
    EXPECT_NEAR(found[0].width, 0.5f, 1e-6);
    EXPECT_NEAR(found[0].height, 0.25f, 1e-6);
    EXPECT_NEAR(found[0].keypoint(fm::FaceKeypoint::RightEye).x, a.x - 0.1f, 1e-6);
    EXPECT_NEAR(found[0].keypoint(fm::FaceKeypoint::LeftEye).x, a.x, 1e-6);
    EXPECT_THROW(fm::decodeDetections({logits.data(), 895}, regressors, 0.5f), fm::FaceMeshError);
}

fm::FaceDetection box(float score, float x, float y, float side) {
    fm::FaceDetection d;
    d.score = score;
    d.centreX = x;
    d.centreY = y;
    d.width = d.height = side;
    for (auto& k : d.keypoints) k = {x, y};
    return d;
}

TEST(FaceDetectorDecoding, MergesOverlappingBoxesIntoTheirWeightedMeanAndKeepsSeparateOnes) {
    // Two boxes over one face (overlap 0.82), one far away, one overlapping only a little (0.14).
    const auto kept = fm::suppressOverlaps({box(0.6f, 0.30f, 0.5f, 0.2f), box(0.9f, 0.32f, 0.5f, 0.2f),
                                            box(0.7f, 0.80f, 0.5f, 0.2f), box(0.55f, 0.47f, 0.5f, 0.2f)});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_FLOAT_EQ(kept[0].score, 0.9f);  // the best box's score, best first
    EXPECT_NEAR(kept[0].centreX, (0.9f * 0.32f + 0.6f * 0.30f) / 1.5f, 1e-6);
    EXPECT_NEAR(kept[0].keypoints[3].x, kept[0].centreX, 1e-6);
    EXPECT_FLOAT_EQ(kept[1].centreX, 0.80f);
    EXPECT_FLOAT_EQ(kept[2].centreX, 0.47f);
}

TEST(FaceDetectorSearchTiles, CoverEveryFaceUpToAQuarterOfThePictureWithHalfSizedTiles) {
    for (const auto& [width, height] : {std::pair{640, 480}, {320, 240}, {641, 361}, {64, 64}}) {
        const std::vector<fm::PictureTile> tiles = fm::searchTiles(width, height);
        ASSERT_EQ(tiles.size(), 9u) << width << "x" << height;
        for (const fm::PictureTile& tile : tiles) {
            EXPECT_EQ(tile.width, width / 2);
            EXPECT_EQ(tile.height, height / 2);
            EXPECT_GE(tile.left, 0);
            EXPECT_GE(tile.top, 0);
            EXPECT_LE(tile.left + tile.width, width);
            EXPECT_LE(tile.top + tile.height, height);
        }
        EXPECT_EQ(tiles.back().left + tiles.back().width, width);
        EXPECT_EQ(tiles.back().top + tiles.back().height, height);
        // Every square a quarter of the width (and height) across lies whole in some tile.
        const int side = std::min(width, height) / 4;
        for (int y = 0; y + side <= height; y += 7) {
            for (int x = 0; x + side <= width; x += 7) {
                const bool inside = std::any_of(tiles.begin(), tiles.end(), [&](const fm::PictureTile& t) {
                    return x >= t.left && y >= t.top && x + side <= t.left + t.width && y + side <= t.top + t.height;
                });
                ASSERT_TRUE(inside) << width << "x" << height << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(fm::searchTiles(63, 480).size(), 0u);
    EXPECT_EQ(fm::searchTiles(640, 40).size(), 0u);
}

// --- what the networks see ----------------------------------------------------------------------

// A width x height RGB picture whose every channel of pixel (x, y) is value(x, y).
struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgb;

    template <typename Value>
    Picture(int w, int h, Value value) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<std::uint8_t>(value(x, y));
            }
        }
    }
    fm::RgbImageView view() const { return {rgb.data(), width, height, static_cast<std::size_t>(width) * 3}; }
};

// Channel 0 of pixel (x, y) of a side x side x 3 float buffer.
float at(const std::vector<float>& square, int side, int x, int y) {
    return square[(static_cast<std::size_t>(y) * side + x) * 3];
}

TEST(Letterbox, PlacesThePictureCentredAndAveragesWhatEachOutputPixelCovers) {
    constexpr fm::InputRange identity{1.0f, 0.0f};
    const struct {
        const char* name;
        Picture picture;
        int side;
        fm::Letterbox box;
        std::vector<float> firstBoxRow;  // channel 0 of the box's first row
    } cases[] = {
        // 3 -> 2 pixels: each output covers one and a half inputs, the middle one shared.
        {"shrink_by_a_non_integer_ratio", Picture(3, 1, [](int x, int) { return x * 90; }), 2, {0, 0, 2, 1}, {30, 150}},
        // 2 -> 4 pixels: bilinear between the centres, edges held.
        {"enlarge", Picture(2, 1, [](int x, int) { return x * 200; }), 4, {0, 1, 4, 2}, {0, 50, 150, 200}},
        // Alternate columns of 0 and 200 halved: every output is their mean.
        {"halve", Picture(8, 4, [](int x, int) { return x % 2 * 200; }), 4, {0, 1, 4, 2}, {100, 100, 100, 100}},
        {"same_size", Picture(2, 4, [](int x, int y) { return 10 * x + y; }), 4, {1, 0, 2, 4}, {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> square(static_cast<std::size_t>(c.side) * c.side * 3, -1.0f);
        const fm::Letterbox box = fm::letterbox(c.picture.view(), c.side, identity, square);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
        for (std::size_t x = 0; x < c.firstBoxRow.size(); ++x) {
            EXPECT_NEAR(at(square, c.side, box.left + static_cast<int>(x), box.top), c.firstBoxRow[x], 1e-3) << x;
        }
        // Outside the box: black.
        if (box.top > 0) {
            EXPECT_EQ(at(square, c.side, 0, 0), 0.0f);
        }
        if (box.left > 0) {
            EXPECT_EQ(at(square, c.side, 0, 0), 0.0f);
        }
    }
}

TEST(Letterbox, MapsValuesIntoTheNetworksRangeAndRefusesWhatItCannotUse) {
    const Picture white(4, 2, [](int, int) { return 255; });
    std::vector<float> square(4 * 4 * 3);
    fm::letterbox(white.view(), 4, {1.0f / 127.5f, -1.0f}, square);
    EXPECT_FLOAT_EQ(at(square, 4, 0, 0), -1.0f);  // black border
    EXPECT_FLOAT_EQ(at(square, 4, 0, 1), 1.0f);

    EXPECT_THROW(fm::letterbox(white.view(), 4, {}, std::span<float>(square.data(), 47)), fm::FaceMeshError);
    EXPECT_THROW(fm::letterbox({nullptr, 4, 2, 12}, 4, {}, square), fm::FaceMeshError);
    EXPECT_THROW(fm::letterbox({white.rgb.data(), 0, 2, 12}, 4, {}, square), fm::FaceMeshError);
    EXPECT_THROW(fm::letterbox({white.rgb.data(), 4, 2, 11}, 4, {}, square), fm::FaceMeshError);
}

TEST(FaceCrop, SamplesTheTurnedSquareBilinearlyWithBlackOutsideThePicture) {
    constexpr int side = 4;
    constexpr fm::InputRange identity{1.0f, 0.0f};
    const Picture picture(side, side, [](int x, int y) { return 10 * x + 50 * y; });
    std::vector<float> crop(side * side * 3, -1.0f);

    // The region that is the picture itself gives the picture back.
    fm::cropRegion(picture.view(), {2, 2, side, 0}, side, identity, crop);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) EXPECT_NEAR(at(crop, side, x, y), 10 * x + 50 * y, 1e-3) << x << ", " << y;
    }

    // Turned a quarter: the crop's x axis runs down the picture, its y axis to the left.
    fm::cropRegion(picture.view(), {2, 2, side, static_cast<float>(std::acos(0.0))}, side, identity, crop);
    for (int v = 0; v < side; ++v) {
        for (int u = 0; u < side; ++u) EXPECT_NEAR(at(crop, side, u, v), 10 * (side - 1 - v) + 50 * u, 1e-2);
    }

    // Half a pixel to the left: the first column reads half the edge pixel and half black.
    fm::cropRegion(picture.view(), {1.5f, 2, side, 0}, side, identity, crop);
    EXPECT_NEAR(at(crop, side, 0, 0), 0.5f * 0, 1e-3);
    EXPECT_NEAR(at(crop, side, 0, 1), 0.5f * 50, 1e-3);
    EXPECT_NEAR(at(crop, side, 1, 1), 0.5f * 50 + 0.5f * 60, 1e-3);

    // Far outside, or a region of NaN: black, and no crash.
    for (const fm::FaceRegion region : {fm::FaceRegion{1e9f, -1e9f, 4, 0}, fm::FaceRegion{2, 2, std::nanf(""), 0},
                                        fm::FaceRegion{2, 2, 4, std::numeric_limits<float>::infinity()}}) {
        fm::cropRegion(picture.view(), region, side, {1.0f, 0.5f}, crop);
        for (const float v : crop) ASSERT_EQ(v, 0.5f);
    }
    EXPECT_THROW(fm::cropRegion(picture.view(), {2, 2, 4, 0}, side, identity, std::span<float>(crop.data(), 3)),
                 fm::FaceMeshError);
}

TEST(FaceCrop, CarriesCropPointsBackIntoThePicture) {
    const fm::FaceRegion region{100, 50, 40, 0.5f};
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const fm::Point2 centre = fm::cropToPicture({96, 96}, region, 192);
    EXPECT_NEAR(centre.x, 100, 1e-4);
    EXPECT_NEAR(centre.y, 50, 1e-4);
    const fm::Point2 corner = fm::cropToPicture({0, 0}, region, 192);
    EXPECT_NEAR(corner.x, 100 - 20 * c + 20 * s, 1e-4);
    EXPECT_NEAR(corner.y, 50 - 20 * s - 20 * c, 1e-4);
}

// --- regions around faces -----------------------------------------------------------------------

TEST(FaceRegions, SquareAroundADetectionTurnedWithItsEyes) {
    fm::FaceDetection d = box(0.9f, 100, 80, 40);
    d.height = 60;
    d.keypoints[0] = {90, 70};   // right eye
    d.keypoints[1] = {110, 90};  // left eye, lower: turned 45 degrees
    const fm::FaceRegion r = fm::faceRegion(d);
    EXPECT_FLOAT_EQ(r.centreX, 100);
    EXPECT_FLOAT_EQ(r.centreY, 80);
    EXPECT_FLOAT_EQ(r.side, 90);
    EXPECT_NEAR(r.rotation, std::atan(1.0), 1e-6);
}

TEST(FaceRegions, SquareAroundPointsInTheFacesOwnFrame) {
    // 478 points on a 60 x 100 rectangle in the face's frame (the outer eye corners level in
    // it), turned by 30 degrees and moved to (200, 150).
    const double angle = 30 * std::acos(-1.0) / 180;
    std::vector<fm::Point3> points(478);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double u = -30 + 60.0 * static_cast<double>(i % 7) / 6;
        const double v = -50 + 100.0 * static_cast<double>(i % 11) / 10;
        points[i] = {static_cast<float>(200 + std::cos(angle) * u - std::sin(angle) * v),
                     static_cast<float>(150 + std::sin(angle) * u + std::cos(angle) * v), 0};
    }
    const auto place = [&](std::size_t i, double u, double v) {
        points[i] = {static_cast<float>(200 + std::cos(angle) * u - std::sin(angle) * v),
                     static_cast<float>(150 + std::sin(angle) * u + std::cos(angle) * v), 0};
    };
    place(33, -20, -10);
    place(263, 20, -10);
    const fm::FaceRegion r = fm::regionFromLandmarks(points);
    EXPECT_NEAR(r.rotation, angle, 1e-5);
    EXPECT_NEAR(r.centreX, 200, 1e-3);
    EXPECT_NEAR(r.centreY, 150, 1e-3);
    EXPECT_NEAR(r.side, 150, 1e-3);

    // Too few points for the eye corners: no usable region.
    EXPECT_TRUE(std::isnan(fm::regionFromLandmarks(std::span(points).first(100)).side));
}
}  // namespace
