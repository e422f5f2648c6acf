// lumetra-cli grade and auto on a real photograph.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_export.h"
#include "engine/core/color_math.h"
#include "engine/style/json.h"
#include "tests/support/run_command.h"

namespace lumetra {
namespace {

using testing::readBytes;
using testing::TempDir;
using ::testing::HasSubstr;

// Several runs below use a temporary folder as their working directory, so LUMETRA_TEST_DATA has
// to be an absolute path for this name to work there.
const std::string kPhoto = std::string(LUMETRA_TEST_DATA) + "/astronaut.png";

// With a cwd, relative names in the arguments refer to files in that folder. Callers that leave it
// out pass full paths.
testing::CommandResult cli(const std::vector<std::string>& arguments, const std::filesystem::path& cwd = {}) {
    return testing::runCommand(LUMETRA_CLI, arguments, cwd);
}

// The photo with each channel scaled in linear light, saved as PNG.
std::filesystem::path castCopy(const TempDir& dir, const std::string& name, float r, float g, float b) {
    PhotoInput photo = decodePhoto(kPhoto);
    // The pixels are interleaved red, green, blue, so i % 3 picks the channel's gain. Alpha is
    // held apart in photo.alpha and isn't scaled.
    const float gains[3] = {r, g, b};
    for (std::size_t i = 0; i < photo.image.pixels().size(); ++i) {
        // The gain applies to light, not to the stored sRGB value: 255 with a gain of 0.1 becomes
        // about 89, not 26. A gain above 1 can pass full white, so the result is capped at 1.0
        // before encoding; without the cap it could exceed 255 and wrap in the cast to a byte.
        const float linear = plsh::srgbDecode(static_cast<float>(photo.image.pixels()[i]) / 255.0f) * gains[i % 3];
        photo.image.bytes()[i] = static_cast<std::uint8_t>(std::lround(plsh::srgbEncode(std::min(linear, 1.0f)) * 255));
    }
    const auto path = dir / name;
    exportPhoto(photo.image, photo.alpha, kPhoto, path, false, true);
    return path;
}

TEST(CliGrade, GradesARealPhotoDeterministically) {
    TempDir dir;
    const auto first = cli({"grade", kPhoto, "--style", "208", "-o", "out.png"}, dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "") << "a small photo needs no progress line";
    // The same style is asked for by name instead of number. Equal bytes therefore show that both
    // lead to one style and that, without --frame, the frame used is the same in each run.
    const auto again = cli({"grade", kPhoto, "--style", "Amber Room", "-o", "again.png"}, dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readBytes(dir / "out.png"), readBytes(dir / "again.png")) << "same frame, same bytes";

    ASSERT_EQ(cli({"grade", kPhoto, "--style", "208", "--frame", "5", "-o", "five.png"}, dir.path()).exitCode, 0);
    EXPECT_NE(readBytes(dir / "out.png"), readBytes(dir / "five.png")) << "the frame seeds grain and dither";

    const PhotoInput graded = decodePhoto(dir / "out.png");
    const PhotoInput source = decodePhoto(kPhoto);
    EXPECT_EQ(graded.image.width(), 512);
    // Guards against a run that succeeds but only copies the photo.
    EXPECT_NE(graded.image.pixels(), source.image.pixels());

    ASSERT_EQ(cli({"grade", kPhoto, "-o", "plain.jpg"}, dir.path()).exitCode, 0) << "default style, JPEG";
    EXPECT_EQ(decodePhoto(dir / "plain.jpg").image.height(), 512);
}

TEST(CliGrade, SceneNamesSetTheSceneAndOtherPathsTheStyle) {
    TempDir dir;
    ASSERT_EQ(cli({"grade", kPhoto, "--set", "exposure=60", "-o", "bright.png"}, dir.path()).exitCode, 0);
    ASSERT_EQ(cli({"grade", kPhoto, "--set", "saturation=-100", "-o", "grey.png"}, dir.path()).exitCode, 0);
    // The average of all channel bytes together, from 0 to 255, as a rough measure of brightness.
    const auto mean = [](const plab::pipeline::Image8& image) {
        double sum = 0;
        for (std::uint8_t v : image.pixels()) sum += v;
        return sum / static_cast<double>(image.pixels().size());
    };
    EXPECT_GT(mean(decodePhoto(dir / "bright.png").image), mean(decodePhoto(kPhoto).image) + 20);
    const auto grey = decodePhoto(dir / "grey.png").image;
    int coloured = 0;
    // Steps one pixel at a time and compares red with blue; green isn't looked at. The bytes are
    // promoted to int before the subtraction, so a negative difference is handled correctly by
    // abs.
    for (std::size_t i = 0; i < grey.pixels().size(); i += 3) {
        coloured += std::abs(grey.pixels()[i] - grey.pixels()[i + 2]) > 2;
    }
    // A difference of up to 2 doesn't count as colour, and a few pixels beyond that are allowed,
    // so small per-channel deviations don't fail the test. A 512x512 photo has 262,144 pixels.
    EXPECT_LT(coloured, 100);
}

TEST(CliGrade, ErrorsUseThePhotoTextsAndNeverTouchTheSource) {
    TempDir dir;
    // The cases try to write over their own source, so they get a copy and the shared test photo
    // is never at risk.
    const auto source = dir.write("Photo.png", readBytes(kPhoto));
    dir.write("notes.txt", "not a photo");
    // "./Photo.png" and "Photo.png" are two spellings of one file, so comparing the names as text
    // wouldn't be enough to protect the original. As with live, exit 1 is for a malformed command
    // line and 2 for a request that fails.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"grade", "Photo.png", "-o", "./Photo.png"}, 2, "Choose a different name to preserve the original."},
        {{"grade", "Photo.png", "-o", "Photo.png"}, 2, "Choose a different name to preserve the original."},
        {{"grade", "Photo.png", "-o", "out.gif"}, 2, "Choose a PNG or JPEG file."},
        {{"grade", "notes.txt", "-o", "out.png"}, 2, "Could not open this photo."},
        {{"grade", "missing.png", "-o", "out.png"}, 2, "Could not open this photo."},
        {{"grade", "Photo.png", "-o", "no/folder/out.png"}, 2, "Could not save the photo."},
        {{"grade", "Photo.png", "--set", "nothing=1", "-o", "out.png"}, 2, "unknown setting \"nothing\""},
        {{"grade", "Photo.png", "--set", "makeup.enabled=true", "-o", "out.png"}, 2,
         "unknown setting \"makeup.enabled\": the style has no makeup settings; start from a style that has them "
         "(e.g. --style 204) or a style file"},
        {{"grade", "Photo.png", "--frame", "-1", "-o", "out.png"}, 1, "--frame must be a whole number"},
        {{"grade", "Photo.png"}, 1, "missing -o"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << " " << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args.back();
    }
    EXPECT_EQ(readBytes(source), readBytes(kPhoto));
    std::vector<std::string> names = dir.names();
    // Sorted so that the order names() gives doesn't matter. The capital P comes before the small
    // n in byte order, as in the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Photo.png", "notes.txt"})) << "nothing else was written";
}

plab::style::Json autoValues(const std::vector<std::string>& photos) {
    std::vector<std::string> args = {"auto"};
    args.insert(args.end(), photos.begin(), photos.end());
    const auto r = cli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The last argument turns exceptions off: text that isn't JSON gives a discarded value, which
    // the callers' is_object and contains checks then reject.
    return plab::style::Json::parse(r.out, nullptr, false);
}

TEST(CliAuto, MovesACastPhotoBackTowardsNeutral) {
    TempDir dir;
    const auto neutral = autoValues({kPhoto});
    ASSERT_TRUE(neutral.is_object());
    EXPECT_TRUE(neutral.contains("neutralShare"));
    EXPECT_TRUE(neutral.contains("exposureStops"));

    // The warm copy has more red and less blue, the cool one the reverse. Green stays at 1.0 in
    // both.
    const auto warm = autoValues({castCopy(dir, "warm.png", 1.3f, 1.0f, 0.7f).string()});
    const auto cool = autoValues({castCopy(dir, "cool.png", 0.75f, 1.0f, 1.3f).string()});
    ASSERT_TRUE(warm.contains("temperature") && cool.contains("temperature"));
    // A missing temperature counts as 0, no shift. The limits are relative to this base because
    // the untouched photo may itself get a correction; the margin of 15 keeps a trivial change
    // from passing.
    const int base = neutral.value("temperature", 0);
    EXPECT_LT(warm["temperature"].get<int>(), base - 15) << "a warm cast is cooled";
    EXPECT_GT(cool["temperature"].get<int>(), base + 15) << "a cool cast is warmed";

    // Equal gains leave the colour balance alone and cut the light to a tenth, about 3.3 stops.
    const auto dark = autoValues({castCopy(dir, "dark.png", 0.1f, 0.1f, 0.1f).string()});
    ASSERT_TRUE(dark.contains("exposure"));
    EXPECT_GT(dark["exposure"].get<int>(), neutral.value("exposure", 0) + 30) << "a darkened copy is brightened";
}

TEST(CliAuto, WritesToAFileAndGradeCanApplyIt) {
    TempDir dir;
    // The photo is given twice to show that auto takes several photos and writes one result. With
    // -o the JSON goes to the file and standard output stays empty.
    const auto r = cli({"auto", kPhoto, kPhoto, "--style", "211", "-o", "auto.json"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(plab::style::Json::parse(readBytes(dir / "auto.json")).contains("changesStyle"));

    const auto dark = castCopy(dir, "dark.png", 0.1f, 0.1f, 0.1f);
    // Here --auto stands alone on the command line, without auto.json. The second run differs only
    // in lacking it, so the two outputs can be compared directly.
    ASSERT_EQ(cli({"grade", dark.string(), "--auto", "-o", "fixed.png"}, dir.path()).exitCode, 0);
    ASSERT_EQ(cli({"grade", dark.string(), "-o", "plain.png"}, dir.path()).exitCode, 0);
    double fixed = 0, plain = 0;
    for (std::uint8_t v : decodePhoto(dir / "fixed.png").image.pixels()) fixed += v;
    for (std::uint8_t v : decodePhoto(dir / "plain.png").image.pixels()) plain += v;
    // Both images have the same number of pixels, so their plain sums compare like averages, and
    // the fixed one must be more than 20% brighter.
    EXPECT_GT(fixed, plain * 1.2) << "--auto brightens the dark copy";

    // No photo at all is a usage error.
    EXPECT_EQ(cli({"auto"}).exitCode, 1);
    EXPECT_THAT(cli({"auto", "missing.png"}).err, HasSubstr("Could not open this photo."));
}

}  // namespace
}  // namespace lumetra
