/*
 * Checks the built-in styles at three stages: the JSON text of each resource, the document that
 * loading a number gives, and the text that document serializes back to. The resource list is
 * indexed by style number minus kFirstBuiltinStyle, so it has to stay in ascending order without
 * gaps; the first test establishes that and the metadata test relies on it. Expected names,
 * versions and values are literals in the tables here, so editing one of them in a style's JSON
 * means editing its row too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "app/files/builtin_styles.h"
#include "engine/style/setting_paths.h"
#include "engine/style/style_format.h"

namespace lumetra {
namespace {

using plab::style::Json;

TEST(BuiltinStyles, TwelveResourcesLoadWithoutWarnings) {
    const auto& resources = builtinStyleResources();
    // Must stop the test on a mismatch, because the loop below indexes the list without a bounds
    // check.
    ASSERT_EQ(resources.size(), 12u);
    for (int n = kFirstBuiltinStyle; n <= kLastBuiltinStyle; ++n) {
        const auto& r = resources[static_cast<std::size_t>(n - kFirstBuiltinStyle)];
        EXPECT_EQ(r.number, n);
        const plab::style::StyleLoadResult parsed = plab::style::parseStyle(r.text);
        ASSERT_TRUE(parsed.document) << n << ": " << parsed.error;
        EXPECT_THAT(parsed.warnings, ::testing::IsEmpty()) << n;
        const LoadedStyle loaded = loadBuiltinStyle(n);
        EXPECT_FALSE(loaded.lut);
        EXPECT_TRUE(loaded.document.style.makeup) << n << ": every built-in carries a makeup record";
    }
}

TEST(BuiltinStyles, UnknownNumberIsKindOne) {
    // 199 and 212 are the neighbours just outside the range 200 to 211.
    for (int n : {199, 212, -1}) {
        try {
            loadBuiltinStyle(n);
            FAIL() << n;
        } catch (const GradeFileError& e) {
            EXPECT_EQ(e.kind, GradeFileError::readFailed);
        }
    }
}

TEST(BuiltinStyles, MetadataFollowsTheTable) {
    const struct {
        int number;
        const char* name;
        int version;
        // Only the presence of createdAt is compared, not its value.
        bool dated;
    } cases[] = {
        {200, "Стандартный", 2, true},     {201, "Soft Base", 1, true},   {202, "Dark Chocolate", 1, true},
        {203, "Кино 303", 1, true},        {204, "Кино 303+макияж", 1, true}, {205, "Белая кожа", 1, true},
        {206, "Кино Мягкий", 1, true},     {207, "911", 2, true},         {208, "Amber Room", 2, false},
        {209, "Glacier", 2, false},        {210, "Rose Mist", 2, false},  {211, "Silver Screen", 2, false},
    };
    for (const auto& c : cases) {
        const auto& text = builtinStyleResources()[static_cast<std::size_t>(c.number - kFirstBuiltinStyle)].text;
        // Parses the stored text directly, so these checks see the file's own keys and not what
        // the style reader makes of them.
        const Json json = Json::parse(text);
        EXPECT_EQ(json["name"], c.name) << c.number;
        EXPECT_EQ(json["version"], c.version) << c.number;
        EXPECT_EQ(json.contains("createdAt"), c.dated) << c.number;
        EXPECT_EQ(json["source"]["type"], "manual") << c.number;
    }
}

TEST(BuiltinStyles, SelectedValuesFollowTheTable) {
    const struct {
        int number;
        const char* path;
        // Settings are compared as whole numbers, switches included: makeup.enabled reads as 0
        // when off and grain.forStream as 1 when on.
        int32_t value;
    } cases[] = {
        {200, "highlights", -100}, {200, "hsl.blue.l", 100}, {200, "vignette.oval", 43}, {200, "halation.size", 53},
        {200, "grain.forStream", 1}, {200, "cinema.denoise", 23}, {200, "texture.scale", 45},
        {200, "makeup.enabled", 0}, {200, "makeup.lips.strength", 40},
        {201, "halation.amount", 100}, {201, "halation.size", 0}, {201, "hsl.orange.s", 36}, {201, "vignette.size", 50},
        {202, "zones.rest.temperature", -93}, {202, "zones.skin.tint", 18}, {202, "toning.shadowsHue", 90},
        {202, "skinProtectionTransition", 100}, {202, "bloom.size", 0},
        {203, "shadows", -100}, {203, "skinProtectionTransition", 0},
        {204, "blacks", -100}, {205, "skinProtection", 0}, {205, "hsl.yellow.s", -2}, {205, "toning.highlightsHue", 62},
        {206, "zones.rest.exposure", -42}, {206, "zones.rest.tint", 100},
        {207, "makeup.lips.feather", 100}, {207, "makeup.wingLift", 55}, {207, "makeup.contour", 15},
        {207, "cinema.aperture", 38}, {207, "zones.skin.tint", -20},
        {208, "contrast", 24}, {208, "toning.balance", -15}, {208, "vignette.round", 85}, {208, "hsl.green.s", -28},
        {209, "toning.shadowsHue", 245}, {209, "hsl.cyan.h", 12}, {210, "blacks", 16}, {210, "bloom.size", 55},
        {211, "saturation", -100}, {211, "skinProtection", 0}, {211, "vignette.size", 62},
    };
    for (const auto& c : cases) {
        const LoadedStyle loaded = loadBuiltinStyle(c.number);
        EXPECT_EQ(plab::style::readSetting(loaded.document, {}, c.path), c.value) << c.number << " " << c.path;
    }
    // Taken by value because the loaded style is a temporary that is gone after this statement; a
    // reference into it would dangle.
    const auto lips = loadBuiltinStyle(207).document.style.makeup->lips.color;
    EXPECT_FLOAT_EQ(lips.r, 0.72f);
    EXPECT_FLOAT_EQ(lips.g, 0.38f);
    EXPECT_EQ(loadBuiltinStyle(207).document.style.texture->file, "");
}

// Every key path of a JSON value, objects only (arrays count as leaves).
void collectPaths(const Json& json, const std::string& prefix, std::set<std::string>& paths) {
    // A leaf ends the recursion; its own path was already added by the caller.
    if (!json.is_object()) return;
    for (const auto& [key, value] : json.items()) {
        // {"params": {"lut": {"file": "x"}}} gives params, params.lut and params.lut.file.
        const std::string path = prefix.empty() ? key : prefix + "." + key;
        paths.insert(path);
        collectPaths(value, path, paths);
    }
}

TEST(BuiltinStyles, WritingBackLosesNoKey) {
    for (const auto& r : builtinStyleResources()) {
        const LoadedStyle loaded = loadBuiltinStyle(r.number);
        std::set<std::string> before, after;
        collectPaths(Json::parse(r.text), "", before);
        collectPaths(Json::parse(plab::style::serializeStyle(loaded.document)), "", after);
        // The comparison goes one way: the writer may add keys, but each key of the resource has
        // to come back. Values are not compared here.
        for (const std::string& path : before) EXPECT_TRUE(after.count(path)) << r.number << " lost " << path;
    }
    const Json written = Json::parse(plab::style::serializeStyle(loadBuiltinStyle(205).document));
    EXPECT_EQ(written["params"]["toneCompression"], 100);
}

}  // namespace
}  // namespace lumetra
