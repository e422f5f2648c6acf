// The parts of lumetra_facemesh that the application reuses, on small hand-made inputs: the
// bundle container, the detector's decoding and suppression, the regions description, and the
// edges of the patch sampler (which the photo-based tests rarely reach).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/facemesh/attention_ops.h"
#include "components/facemesh/bundle.h"
#include "components/facemesh/face_detector.h"
#include "components/facemesh/landmark_regions.h"

namespace fm = lumetra::facemesh;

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
    writer.entries = {{"face_detector.onnx", "abc"}, {"empty", ""}, {"landmark_regions.txt", "end\n"}};
    const std::vector<std::uint8_t> bytes = writer.bytes();
    const fm::BundleParse parsed = fm::parseBundle(bytes);
    ASSERT_TRUE(parsed.bundle) << parsed.error;
    ASSERT_EQ(parsed.bundle->entries.size(), 3u);
    EXPECT_EQ(text(parsed.bundle->find("face_detector.onnx")->bytes), "abc");
    EXPECT_TRUE(parsed.bundle->find("empty")->bytes.empty());
    EXPECT_EQ(text(parsed.bundle->find("landmark_regions.txt")->bytes), "end\n");
    EXPECT_EQ(parsed.bundle->find("missing"), nullptr);
}

TEST(FaceBundle, RefusesEveryMalformedField) {
    const RawEntry good{"a.onnx", "xyz"};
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

// --- regions description ----------------------------------------------------------------------

const std::string kRegions =
    "lumetra-face-regions 1\n"
    "trunk_mesh mesh\n"
    "trunk_flag flag\n"
    "trunk_features features\n"
    "mesh_scale 0.25\n"
    "region patch 1 2 16 16 1.5 1.5 0.0\n"
    "matrix_scale 1 1 4 4 1 1 4 4 0.25 0.25 1 1 0.25 0.25 1 1\n"
    "subset 3 1 2 3\n"
    "head points 3\n"
    "end\n";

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

TEST(LandmarkRegions, ReadsTheDescription) {
    const fm::LandmarkRegions r = fm::parseLandmarkRegions(kRegions);
    EXPECT_EQ(r.meshOutput, "mesh");
    EXPECT_EQ(r.featuresOutput, "features");
    EXPECT_FLOAT_EQ(r.meshScale, 0.25f);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_EQ(r.regions[0].transform.rightRotationIndex, 2);
    EXPECT_EQ(r.regions[0].transform.subset, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(r.regions[0].matrixScale[2], 4.0f);
    ASSERT_EQ(r.regions[0].heads.size(), 1u);
    EXPECT_EQ(r.regions[0].heads[0].points, 3);
}

TEST(LandmarkRegions, RefusesDescriptionsThatDoNotFit) {
    const auto replaced = [](const std::string& from, const std::string& to) {
        std::string t = kRegions;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not_ours", replaced("lumetra-face-regions 1", "something 1")},
        {"mesh_index_468", replaced("subset 3 1 2 3", "subset 3 1 2 468")},
        {"subset_shorter_than_it_says", replaced("subset 3 1 2 3", "subset 3 1 2")},
        {"rotation_index_negative", replaced("region patch 1 2", "region patch -1 2")},
        {"huge_patch", replaced("16 16 1.5", "100000 16 1.5")},
        {"nan_scale", replaced("mesh_scale 0.25", "mesh_scale nan")},
        {"zero_scale", replaced("mesh_scale 0.25", "mesh_scale 0")},
        {"matrix_short", replaced(" 0.25 0.25 1 1\nsubset", "\nsubset")},
        {"head_before_region", replaced("region patch 1 2 16 16 1.5 1.5 0.0\n", "")},
        {"no_end", replaced("end\n", "")},
        {"text_after_end", kRegions + "head more 1\n"},
        {"unknown_key", replaced("head points 3", "tail points 3")},
        {"extra_word", replaced("trunk_flag flag", "trunk_flag flag extra")},
        {"missing_features", replaced("trunk_features features\n", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(fm::parseLandmarkRegions(c.text), fm::FaceMeshError);
    }
}

// --- patch sampler edges ----------------------------------------------------------------------

TEST(PatchSampler, ReadsZeroOutsideTheMapAndAtMissingNeighbours) {
    // A 1-channel 2 x 2 map and a 4 x 1 patch whose pixel u samples the map at
    // x = 0.5 (u + 0.5) - 0.25 - 0.5 = 0.5 u - 0.5 and y = 0.
    const std::vector<float> map = {10, 20, 30, 40};
    fm::Matrix4 t{};
    t[0] = 0.5f;
    t[3] = -0.25f;
    t[5] = 1;
    t[10] = t[15] = 1;
    std::vector<float> patch(4, -1);
    fm::transformTensorBilinear(map, 1, 2, 2, t, 4, 1, patch);
    EXPECT_FLOAT_EQ(patch[0], 0);   // x = -0.5: outside
    EXPECT_FLOAT_EQ(patch[1], 10);  // x = 0
    EXPECT_FLOAT_EQ(patch[2], 15);  // x = 0.5
    EXPECT_FLOAT_EQ(patch[3], 20);  // x = 1, the last column: its right neighbour would be outside

    // A matrix full of NaN (a degenerate mesh) samples nothing.
    fm::Matrix4 bad{};
    bad.fill(std::nanf(""));
    std::vector<float> none(4, -1);
    fm::transformTensorBilinear(map, 1, 2, 2, bad, 4, 1, none);
    for (const float v : none) EXPECT_EQ(v, 0);
}

TEST(PatchSampler, FramesALevelRegionWithItsBoundingBox) {
    // Four points of a 4 x 2 rectangle centred on (10, 20), rotation points level.
    std::vector<fm::Point3> mesh = {{8, 19, 0}, {12, 19, 0}, {12, 21, 0}, {8, 21, 0}};
    fm::RegionTransform region;
    region.leftRotationIndex = 0;
    region.rightRotationIndex = 1;
    region.subset = {0, 1, 2, 3};
    const fm::Matrix4 t = fm::landmarksToTransformMatrix(mesh, region);
    // Patch (0, 0) .. (16, 16) maps to the box enlarged 1.5 times around its centre.
    const fm::Point2 corner = fm::transformLandmark({0, 0}, t);
    const fm::Point2 centre = fm::transformLandmark({8, 8}, t);
    const fm::Point2 far = fm::transformLandmark({16, 16}, t);
    EXPECT_NEAR(centre.x, 10, 1e-5);
    EXPECT_NEAR(centre.y, 20, 1e-5);
    EXPECT_NEAR(corner.x, 10 - 3, 1e-5);
    EXPECT_NEAR(corner.y, 20 - 1.5, 1e-5);
    EXPECT_NEAR(far.x, 10 + 3, 1e-5);

    // The same points turned by 90 degrees: the patch turns with them.
    for (auto& p : mesh) p = {10 - (p.y - 20), 20 + (p.x - 10), 0};
    const fm::Matrix4 turned = fm::landmarksToTransformMatrix(mesh, region);
    const fm::Point2 turnedCorner = fm::transformLandmark({0, 0}, turned);
    EXPECT_NEAR(turnedCorner.x, 10 + 1.5, 1e-5);
    EXPECT_NEAR(turnedCorner.y, 20 - 3, 1e-5);
}

}  // namespace
