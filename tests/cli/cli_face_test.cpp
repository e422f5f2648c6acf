// lumetra-cli faces and grade --face on the portrait, with the real face networks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_export.h"
#include "engine/style/json.h"
#include "tests/support/run_command.h"

namespace lumetra {
namespace {

using testing::readBytes;
using testing::TempDir;
using ::testing::HasSubstr;

// The 512 by 512 portrait that the tests use as their source. The pixel coordinates and landmark
// positions below were taken from this picture, so replacing it means measuring them all again.
const std::string kPhoto = std::string(LUMETRA_TEST_DATA) + "/astronaut.png";

// Relative names in the arguments, such as "drawn.png", land in the test's temporary directory
// only when the test passes `dir.path()` as `cwd`.
testing::CommandResult cli(const std::vector<std::string>& arguments, const std::filesystem::path& cwd = {}) {
    return testing::runCommand(LUMETRA_CLI, arguments, cwd);
}

// A photo without a face: the portrait's lower right corner (the suit and the flag), scaled up.
std::filesystem::path facelessPhoto(const TempDir& dir) {
    // Needs the portrait to be 512 pixels wide with three bytes per pixel, because the copy below
    // has that row length written into its index.
    const PhotoInput photo = decodePhoto(kPhoto);
    plab::pipeline::Image8 corner{320, 320, std::vector<std::uint8_t>(320 * 320 * 3)};
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Halving x and y turns each source pixel into a 2 by 2 block, so a 160 pixel square
            // starting at (352, 352) fills the 320 pixel image. The last pixel, x = y = 319, reads
            // 352 + 159 = 511 on both axes, the portrait's final column and row.
            const std::uint8_t* from = photo.image.data() + ((std::size_t(352 + y / 2) * 512) + 352 + x / 2) * 3;
            std::copy(from, from + 3, corner.bytes().begin() + (std::size_t(y) * 320 + x) * 3);
        }
    }
    const auto path = dir / "faceless.png";
    exportPhoto(corner, {}, kPhoto, path, false, true);
    return path;
}

// Largest difference of any channel between two images of one size, over pixels for which
// `where` holds.
template <typename Where>
int largestDifference(const plab::pipeline::Image8& a, const plab::pipeline::Image8& b, Where where) {
    // Stays 0 when `where` selects no pixel. An expected difference of 0 therefore proves
    // something only if the region really lies inside the image.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!where(x, y)) continue;
            for (int c = 0; c < 3; ++c) {
                // One index serves both images and is built from the width of `a`. With another
                // width in `b` it would compare unrelated pixels, and with a smaller `b` it would
                // read past the end.
                const std::size_t i = (std::size_t(y) * a.width() + x) * 3 + c;
                largest = std::max(largest, std::abs(a.pixels()[i] - b.pixels()[i]));
            }
        }
    }
    return largest;
}

TEST(CliFaces, FindsThePortraitsFaceAndItsMesh) {
    TempDir dir;
    const auto run = cli({"faces", kPhoto, "--draw", "drawn.png"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::optional<plab::style::Json> json = plab::style::parseJson(run.out);
    ASSERT_TRUE(json) << run.out;
    const plab::style::Json& box = (*json)["face"]["box"];
    // The box holds left, top, right and bottom edges, not a width and height: the checks below
    // compare the third and fourth numbers with positions in the photo. The size is asserted first
    // because they index up to 3.
    ASSERT_EQ(box.size(), 4u);
    // Around the eyes (y about 102) and the mouth (y about 140), x 195 .. 256.
    EXPECT_LT(box[0].get<int>(), 195);
    EXPECT_LT(box[1].get<int>(), 100);
    EXPECT_GT(box[2].get<int>(), 256);
    EXPECT_GT(box[3].get<int>(), 145);
    EXPECT_GT((*json)["face"]["score"].get<double>(), 0.5);

    const plab::style::Json& points = (*json)["landmarks"];
    // Stops the test before the loop indexes point 468, which a shorter list would not have.
    ASSERT_EQ(points.size(), 478u);
    // Measured on the portrait: an eye corner (33), the chin (152), an iris centre (468).
    for (const auto& [index, x, y] : {std::tuple{33, 194.1, 101.0}, {152, 222.5, 175.2}, {468, 203.4, 101.1}}) {
        // Each axis may be off by 4 pixels, so the eye corner passes with x from 190.1 to 198.1.
        EXPECT_NEAR(points[index][0].get<double>(), x, 4.0) << index;
        EXPECT_NEAR(points[index][1].get<double>(), y, 4.0) << index;
    }

    const PhotoInput source = decodePhoto(kPhoto);
    const PhotoInput drawn = decodePhoto(dir / "drawn.png");
    // The comparisons below walk both images with the source's row length, so a drawing of another
    // width has to end the test here.
    ASSERT_EQ(drawn.image.width(), 512);
    // The strip across the eyes must hold at least one channel that moved by more than 60 of 255,
    // which shows that the mesh was really drawn there.
    EXPECT_GT(largestDifference(source.image, drawn.image, [](int x, int y) { return x > 190 && x < 260 && y > 95 && y < 110; }), 60);
    // Exact equality is possible because PNG is lossless: right of x 350 and below y 300 the
    // drawing must leave the photo's pixels untouched.
    EXPECT_EQ(largestDifference(source.image, drawn.image, [](int x, int y) { return x > 350 || y > 300; }), 0);
}

TEST(CliFaces, APhotoWithoutAFaceGivesNoFaceAndAWarning) {
    TempDir dir;
    const auto run = cli({"faces", facelessPhoto(dir).string()}, dir.path());
    // Finding no face counts as success. The warning goes to standard error, so standard output
    // still parses as JSON, with a null face and no landmarks.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("no face found"));
    const std::optional<plab::style::Json> json = plab::style::parseJson(run.out);
    ASSERT_TRUE(json);
    EXPECT_TRUE((*json)["face"].is_null());
    EXPECT_TRUE((*json)["landmarks"].empty());
}

TEST(CliFaces, RefusesBadArgumentsAndFiles) {
    TempDir dir;
    // Exit code 1 stands for a wrong command line, here no photo or two of them. Code 2 stands for
    // a file that cannot be used: a missing photo, an unsupported output type, or a drawing aimed
    // at the source.
    EXPECT_EQ(cli({"faces"}).exitCode, 1);
    EXPECT_EQ(cli({"faces", kPhoto, kPhoto}).exitCode, 1);
    EXPECT_EQ(cli({"faces", (dir / "missing.png").string()}).exitCode, 2);
    const auto wrongType = cli({"faces", kPhoto, "--draw", (dir / "drawn.txt").string()});
    EXPECT_EQ(wrongType.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "drawn.txt"));
    EXPECT_EQ(cli({"faces", kPhoto, "--draw", kPhoto}).exitCode, 2) << "never over the source";
}

TEST(CliGradeFace, SkinWorkStaysInTheFaceAndMakeupColoursTheLips) {
    TempDir dir;
    // The baseline. The next run adds only `--face` and the one after it only makeup, so each
    // comparison below isolates a single step.
    ASSERT_EQ(cli({"grade", kPhoto, "--style", "204", "-o", "plain.png"}, dir.path()).exitCode, 0);
    const auto face = cli({"grade", kPhoto, "--style", "204", "--face", "-o", "face.png"}, dir.path());
    ASSERT_EQ(face.exitCode, 0) << face.err;
    EXPECT_EQ(face.err, "");
    const auto makeup = cli({"grade", kPhoto, "--style", "204", "--set", "makeup.enabled=true", "--face", "-o",
                             "makeup.png"},
                            dir.path());
    ASSERT_EQ(makeup.exitCode, 0) << makeup.err;
    // The photo's face work does not depend on how busy the machine is: the same run twice
    // gives the same picture.
    const auto again = cli({"grade", kPhoto, "--style", "204", "--set", "makeup.enabled=true", "--face", "-o",
                            "again.png"},
                           dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(decodePhoto(dir / "again.png").image.pixels(), decodePhoto(dir / "makeup.png").image.pixels());
    const plab::pipeline::Image8 plain = decodePhoto(dir / "plain.png").image;
    const plab::pipeline::Image8 skin = decodePhoto(dir / "face.png").image;
    const plab::pipeline::Image8 lips = decodePhoto(dir / "makeup.png").image;

    // Skin protection fitted to the face changes the face and nothing else.
    const auto farFromFace = [](int x, int y) { return x < 150 || x > 300 || y < 50 || y > 200; };
    EXPECT_GT(largestDifference(plain, skin, [](int x, int y) { return x > 200 && x < 250 && y > 110 && y < 130; }), 5);
    // No tolerance here, unlike the makeup check further down: outside x 150 to 300 and y 50 to
    // 200 the two grades must agree in every channel.
    EXPECT_EQ(largestDifference(plain, skin, farFromFace), 0);

    // Lipstick reddens the lips (the smiling mouth's upper lip at y 140, lower lip at y 150);
    // on the cheeks above them and far from the face at most the rounding of the renderer's
    // makeup path moves.
    const auto redness = [](const plab::pipeline::Image8& image, int y) {
        double sum = 0;
        for (int x = 210; x < 240; ++x) {
            const std::size_t i = (std::size_t(y) * 512 + x) * 3;
            // Red minus green ignores a plain change of brightness: (180, 120) and (190, 130) both
            // add 60. The divisor 30 below is the number of columns from 210 to 239 and has to
            // change with them.
            sum += image.pixels()[i] - image.pixels()[i + 1];
        }
        return sum / 30.0;
    };
    // Measured against the run with `--face` but no makeup, so the skin work cannot be mistaken
    // for lipstick.
    EXPECT_GT(redness(lips, 140) - redness(skin, 140), 5.0);
    EXPECT_GT(redness(lips, 150) - redness(skin, 150), 5.0);
    EXPECT_LE(largestDifference(skin, lips, [](int x, int y) { return x > 200 && x < 250 && y > 110 && y < 130; }), 3);
    EXPECT_LE(largestDifference(skin, lips, farFromFace), 3);
}

TEST(CliGradeFace, SkinPreviewsAreWrittenInsteadOfTheGrade) {
    TempDir dir;
    const auto check = cli({"grade", kPhoto, "--face", "--skin-preview", "check", "-o", "check.png"}, dir.path());
    ASSERT_EQ(check.exitCode, 0) << check.err;
    // Any of the three verdicts passes: the test requires that the check reports something, not
    // what it concludes about this portrait.
    EXPECT_THAT(check.out, ::testing::AnyOf(HasSubstr("Skin hue in range"), HasSubstr("shift"),
                                            HasSubstr("Not enough skin samples")));
    const plab::pipeline::Image8 checked = decodePhoto(dir / "check.png").image;
    // Points at the pixel at (0, 0). Equal red, green and blue make it grey.
    const std::uint8_t* corner = checked.data();  // not skin: grey
    EXPECT_EQ(corner[0], corner[1]);
    EXPECT_EQ(corner[1], corner[2]);

    const auto mask = cli({"grade", kPhoto, "--face", "--skin-preview", "mask", "-o", "mask.png"}, dir.path());
    ASSERT_EQ(mask.exitCode, 0) << mask.err;
    EXPECT_EQ(mask.out, "");
    const plab::pipeline::Image8 source = decodePhoto(kPhoto).image;
    const plab::pipeline::Image8 masked = decodePhoto(dir / "mask.png").image;
    // A cheek turns pink (blue rises); the background stays as graded.
    const std::size_t cheek = (std::size_t(125) * 512 + 205) * 3;
    // Offset 2 is the blue channel. The sum is computed as int and cannot wrap, so a source value
    // of 120 needs at least 141 in the mask.
    EXPECT_GT(masked.pixels()[cheek + 2], source.pixels()[cheek + 2] + 20);
}

TEST(CliGradeFace, WithoutAFaceItWarnsAndGradesPlainly) {
    TempDir dir;
    const std::string photo = facelessPhoto(dir).string();
    ASSERT_EQ(cli({"grade", photo, "--style", "204", "--set", "makeup.enabled=true", "-o", "plain.png"}, dir.path())
                  .exitCode,
              0);
    const auto run =
        cli({"grade", photo, "--style", "204", "--set", "makeup.enabled=true", "--face", "-o", "face.png"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("no face found"));
    // Compares whole files, not decoded pixels, so anything else the encoder writes must match as
    // well.
    EXPECT_EQ(readBytes(dir / "plain.png"), readBytes(dir / "face.png"));
}

TEST(CliGradeFace, AGradeThatLooksAtNoFaceGradesAsWithoutFace) {
    TempDir dir;
    // With skin protection off and no makeup requested, `--face` has nothing to act on. The run
    // must then stay silent and write the same bytes as one without the flag.
    ASSERT_EQ(cli({"grade", kPhoto, "--set", "skinProtection=false", "-o", "plain.png"}, dir.path()).exitCode, 0);
    const auto run = cli({"grade", kPhoto, "--set", "skinProtection=false", "--face", "-o", "face.png"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(dir / "plain.png"), readBytes(dir / "face.png"));
}

TEST(CliGradeFace, RefusesAPreviewWithoutFaceWorkAndUnknownPreviews) {
    // Both are command line mistakes, hence code 1: a preview needs `--face`, and "pink" is not a
    // preview name, unlike "check" and "mask" above.
    EXPECT_EQ(cli({"grade", kPhoto, "--skin-preview", "mask", "-o", "x.png"}).exitCode, 1);
    EXPECT_EQ(cli({"grade", kPhoto, "--face", "--skin-preview", "pink", "-o", "x.png"}).exitCode, 1);
}

}  // namespace
}  // namespace lumetra
