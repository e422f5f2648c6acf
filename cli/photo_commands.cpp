// Photo commands: grading a photo at full resolution, and proposing auto-correction
// values from photos treated as camera frames.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>

#include "app/capture_api/preview_grade.h"
#include "app/files/text_encoding.h"
#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "app/photo/photo_paths.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/photo_face_grade.h"
#include "engine/analysis/auto_apply.h"
#include "engine/analysis/auto_solver.h"
#include "engine/analysis/sample_grid.h"
#include "engine/image/image_scale.h"
#include "engine/render/renderer.h"
#include "engine/style/json.h"

namespace lumetra::cli {

namespace {

// Camera frames reach the analysis scaled to fit 640 x 480; photos are treated alike so
// that auto values proposed here match those of the live picture.
constexpr std::int32_t kFrameWidth = 640;
// Both limits apply together: a 3000 x 4000 portrait is bound by its height and becomes 360 x 480.
constexpr std::int32_t kFrameHeight = 480;
// Photos above this many pixels take long enough to deserve a progress line.
constexpr std::size_t kProgressPixels = 4'000'000;

// Without --style the result is a default-constructed LoadedStyle. A repeated option is refused
// rather than letting one of the two win silently.
LoadedStyle styleOrDefault(const std::vector<std::string>& styles) {
    if (styles.size() > 1) throw UsageError("give --style once");
    return styles.empty() ? LoadedStyle{} : loadStyleReporting(styles.front());
}

// All photos go into one solve and give one result, as several frames of the same camera would;
// they are not solved one by one.
plab::analysis::AutoResult autoResultFor(const std::vector<plab::pipeline::Image8>& photos) {
    std::vector<plab::analysis::AutoSampleFrame> frames;
    for (const plab::pipeline::Image8& photo : photos) {
        frames.push_back(plab::analysis::sampleGrid(plab::pipeline::fitNearest(photo, kFrameWidth, kFrameHeight)));
    }
    return plab::analysis::solveAuto(frames);
}

// The setting path of each auto slot, in slot order.
std::string slotPath(std::size_t slot) {
    // The order must match the slots of AutoResult, since the index is the only link. Slots 0 to 5
    // take these names; slot 6 is the first colour channel, kChannelNames[0], and gives
    // "hsl.<name>.s".
    static constexpr const char* kScalarPaths[] = {"temperature", "tint", "exposure", "contrast", "highlights",
                                                   "shadows"};
    constexpr std::size_t kScalarCount = std::size(kScalarPaths);
    if (slot < kScalarCount) return kScalarPaths[slot];
    return "hsl." + std::string(plab::style::kChannelNames[slot - kScalarCount]) + ".s";
}

// Removes only the first match. A flag given twice leaves one copy behind, which gradeCommand then
// counts as an extra argument and reports as wrong usage.
bool takeFlag(std::vector<std::string>& arguments, std::string_view flag) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end()) return false;
    arguments.erase(found);
    return true;
}

SkinPreview skinPreviewOption(const std::string& text) {
    if (text == "mask") return SkinPreview::mask;
    if (text == "check") return SkinPreview::check;
    throw UsageError("--skin-preview is mask or check, got \"" + text + "\"");
}

}  // namespace

// Checks the arguments before touching any file, then loads the style and applies the settings,
// and only then decodes the photo, so that a mistyped command fails quickly. What remains after
// the options are taken out must be exactly the photo's path; an unknown option also stays behind
// and trips that count.
int gradeCommand(std::vector<std::string> arguments) {
    const std::filesystem::path output = takeOutput(arguments, true);
    const std::vector<std::string> styles = takeOptionValues(arguments, "--style");
    const std::vector<std::string> assignments = takeOptionValues(arguments, "--set");
    const std::vector<std::string> frames = takeOptionValues(arguments, "--frame");
    const std::vector<std::string> previews = takeOptionValues(arguments, "--skin-preview");
    const bool useAuto = takeFlag(arguments, "--auto");
    const bool useFace = takeFlag(arguments, "--face");
    if (arguments.size() != 1) {
        throw UsageError(
            "usage: grade IN -o OUT [--style STYLE] [--set PATH=VALUE ...] [--frame N] [--auto] "
            "[--face [--skin-preview mask|check]]");
    }
    if (frames.size() > 1) throw UsageError("give --frame once");
    if (previews.size() > 1) throw UsageError("give --skin-preview once");
    const SkinPreview preview = previews.empty() ? SkinPreview::none : skinPreviewOption(previews.front());
    if (preview != SkinPreview::none && !useFace) throw UsageError("--skin-preview works with --face");
    // The range starts at 0 and ends at the largest int, so the cast to an unsigned type keeps the
    // value.
    const auto frame = static_cast<std::uint32_t>(
        frames.empty() ? 0 : wholeNumberOption("--frame", frames.front(), 0, std::numeric_limits<int>::max()));
    // Called only for its exception: "--set contrast", with no equals sign, fails here before the
    // style is loaded. The parts are dropped, as applyAssignments takes the whole strings.
    for (const std::string& assignment : assignments) splitAssignment(assignment);  // usage first
    const std::filesystem::path input = pathFromUtf8(arguments.front());

    const PhotoFormat format = photoOutputFormat(input, output);

    LoadedStyle loaded = styleOrDefault(styles);
    plab::style::SceneCorrection scene;
    applyAssignments(loaded, scene, assignments, SceneSettings::applied);

    const PhotoInput photo = decodePhotoReporting(input);
    // Runs after the --set values, so the auto values are applied last to the same scene and
    // style.
    if (useAuto) {
        plab::analysis::applyAutoValues(autoResultFor({photo.image}), scene, loaded.document.style);
    }

    const bool showProgress = photo.image.pixelCount() > kProgressPixels;
    // The clock starts after decoding and the auto solve, so the time reported covers grading and
    // saving only.
    const auto start = std::chrono::steady_clock::now();
    if (showProgress) {
        std::cerr << "lumetra-cli: grading " << photo.image.width() << " × " << photo.image.height() << " pixels…\n";
    }
    // Must follow the settings and the auto values, because it is built from the style and scene
    // as they stand now. A style without makeup gets a default StyleMakeup.
    const PreviewGrade grade = makePreviewGrade(loaded.document.style, scene,
                                                loaded.document.style.makeup.value_or(plab::style::StyleMakeup{}),
                                                loaded.lut);
    plab::pipeline::Image8 graded;
    if (useFace) {
        graded = gradeWithFace(photo.image, input, grade, frame, preview);
    } else {
        graded = plab::pipeline::renderSrgbImage(photo.image, grade.uniforms, frame, grade.lut.get(), {}, nullptr);
    }
    if (showProgress) std::cerr << "lumetra-cli: saving…\n";
    // The alpha kept from decoding is passed on beside the graded picture, since the render is
    // given only the colour image.
    exportPhoto(graded, photo.alpha, input, output, format == PhotoFormat::jpeg, /*replace=*/true);
    if (showProgress) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "lumetra-cli: done in %.1f s\n", took.count());
    }
    return kExitOk;
}

int autoCommand(std::vector<std::string> arguments) {
    const std::filesystem::path output = takeOutput(arguments, false);
    const std::vector<std::string> styles = takeOptionValues(arguments, "--style");
    if (arguments.empty()) throw UsageError("usage: auto IN [IN ...] [--style STYLE] [-o OUT.json]");

    LoadedStyle loaded = styleOrDefault(styles);
    std::vector<plab::pipeline::Image8> photos;
    // Every photo is decoded before the solve and held in memory together. One that fails ends the
    // command before any output is written.
    for (const std::string& input : arguments) photos.push_back(decodePhotoReporting(pathFromUtf8(input)).image);
    const plab::analysis::AutoResult result = autoResultFor(photos);

    plab::style::Json json = plab::style::Json::object();
    for (std::size_t slot = 0; slot < result.slots.size(); ++slot) {
        // A slot without a value gets no key, so a missing path means "not set" and differs from a
        // value of 0.
        if (result.slots[slot]) json[slotPath(slot)] = *result.slots[slot];
    }
    json["neutralShare"] = result.neutralShare;
    json["exposureStops"] = result.exposureStops;
    // Whether applying the values would move any slider of the given style.
    plab::style::SceneCorrection scene;
    // Works on a fresh scene and the style in memory; neither is saved, only the returned answer
    // is used.
    json["changesStyle"] = plab::analysis::applyAutoValues(result, scene, loaded.document.style);

    const std::string text = plab::style::dumpJson(json);
    // takeOutput was told the option is not required, and an empty path stands for standard
    // output.
    if (output.empty()) {
        std::cout << text;
    } else {
        writeGradeFile(output, text);
    }
    return kExitOk;
}

}  // namespace lumetra::cli
