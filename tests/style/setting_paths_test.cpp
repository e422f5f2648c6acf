/*
 * Checks how a dotted path such as "hsl.red.h" names one setting, and how that setting is found,
 * read as an integer and set from text. Paths are resolved below "params" of a style, except
 * exposure, temperature and tint, which live in a separate SceneCorrection. applyOverride returns
 * an empty optional on success and an error text on refusal; it changes the document or scene it
 * is given and appends clamping notices to the caller's vector. The last test joins both
 * directions: a value from readSetting, printed as text, must be accepted by applyOverride and
 * leave the saved style the same.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/style/setting_paths.h"
#include "engine/style/style_format.h"

namespace plab::style {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An empty prefix adds no dot, so joining from the root gives "params" and not ".params".
TEST(SettingPaths, JoinPath) {
    EXPECT_EQ(joinPath("", "params"), "params");
    EXPECT_EQ(joinPath("params", "contrast"), "params.contrast");
    EXPECT_EQ(joinPath("params.hsl", "red"), "params.hsl.red");
}

// Paths are relative to "params": "hsl.red.h" finds 4, while "name", a key of the root beside
// "params", finds nothing.
TEST(SettingPaths, FindParamWalksObjectsOnly) {
    const Json doc = Json::parse(R"({"params": {"hsl": {"red": {"h": 4}}, "list": [1]}, "name": "n"})");
    ASSERT_NE(findParam(doc, "hsl.red.h"), nullptr);
    EXPECT_EQ(*findParam(doc, "hsl.red.h"), 4);
    EXPECT_TRUE(findParam(doc, "hsl.red")->is_object());
    // These miss for different reasons: "name" lies outside params, "hsl.Red.h" differs in case,
    // "hsl.red.h.x" would step into a number, "list.0" would index an array, and the last three
    // hold an empty segment.
    for (const char* missing : {"name", "hsl.Red.h", "hsl.red.h.x", "list.0", "", "hsl.", ".hsl"}) {
        EXPECT_EQ(findParam(doc, missing), nullptr) << missing;
    }
    EXPECT_EQ(findParam(Json::parse("[]"), "x"), nullptr);
}

TEST(SettingPaths, ReadSetting) {
    StyleDocument doc;
    doc.style.grain.forStream = true;
    // Makeup is an optional record; left unset, its paths would read as nothing, as "lut.amount"
    // does below.
    doc.style.makeup = StyleMakeup{};
    const SceneCorrection scene{7, -8, 9};
    const struct {
        const char* path;
        std::optional<int32_t> expected;
    } cases[] = {
        {"exposure", 7}, {"temperature", -8}, {"tint", 9},
        {"hsl.red.h", 0}, {"vignette.size", 50}, {"grain.forStream", 1}, {"skinProtection", 1},
        {"makeup.lips.strength", 40},
        {"hsl.red", std::nullopt}, {"makeup.lips.color", std::nullopt}, {"nothing", std::nullopt},
        {"lut.amount", std::nullopt},
    };
    // An empty result stands for a group (hsl.red), a colour (makeup.lips.color), an unknown name
    // and a field of an absent record alike, so the caller cannot tell them apart. Booleans read
    // as 1 or 0.
    for (const auto& c : cases) EXPECT_EQ(readSetting(doc, scene, c.path), c.expected) << c.path;
}

TEST(SettingPaths, OverrideSceneValues) {
    StyleDocument doc;
    SceneCorrection scene;
    std::vector<std::string> warnings;
    EXPECT_EQ(applyOverride(doc, scene, "exposure", "-40", warnings), std::nullopt);
    EXPECT_EQ(scene.exposure, -40);
    EXPECT_EQ(applyOverride(doc, scene, "tint", "250", warnings), std::nullopt);
    EXPECT_EQ(scene.tint, 100);
    // The number has more digits than a 64-bit integer can hold, yet it is clamped like 250 above
    // and quoted in the warning as it was typed.
    EXPECT_EQ(applyOverride(doc, scene, "temperature", "-99999999999999999999999", warnings), std::nullopt);
    EXPECT_EQ(scene.temperature, -100);
    // Both notices are present because applyOverride appends to the vector and does not clear it.
    // Scene paths carry no "params." prefix, unlike the style warnings in the next test.
    EXPECT_THAT(warnings, ElementsAre("tint: 250 is outside [-100, 100], set to 100",
                                      "temperature: -99999999999999999999999 is outside [-100, 100], set to -100"));
    // Scene values take plain decimal integers with an optional minus: no fraction, spaces, plus
    // sign, hex prefix or bare "-".
    for (const char* bad : {"1.5", "", " 5", "5 ", "+5", "0x10", "-", "five"}) {
        EXPECT_EQ(applyOverride(doc, scene, "exposure", bad, warnings),
                  std::string("exposure: expected an integer, got \"") + bad + "\"");
    }
    EXPECT_EQ(scene.exposure, -40) << "a failed override changes nothing";
}

TEST(SettingPaths, OverrideStyleValuesGoThroughTheReader) {
    StyleDocument doc;
    doc.name = "Mine";
    SceneCorrection scene;
    std::vector<std::string> warnings;
    EXPECT_EQ(applyOverride(doc, scene, "contrast", "150", warnings), std::nullopt);
    EXPECT_EQ(doc.style.contrast, 100);
    // The wording and the "params." prefix are those the style reader gives for the same value in
    // a file.
    EXPECT_THAT(warnings, ElementsAre("params.contrast: 150 is outside [-100, 100], set to 100"));

    warnings.clear();
    EXPECT_EQ(applyOverride(doc, scene, "skinProtection", "false", warnings), std::nullopt);
    EXPECT_FALSE(doc.style.skinProtection);
    // Hues wrap around the circle and are not clamped, so -30 becomes -30 + 360 = 330 with no
    // warning.
    EXPECT_EQ(applyOverride(doc, scene, "toning.shadowsHue", "-30", warnings), std::nullopt);
    EXPECT_EQ(doc.style.toning.shadowsHue, 330);
    // A style value may use any JSON number form that comes to a whole number: 1e1 is 10. Blue is
    // entry 5 of the hsl array.
    EXPECT_EQ(applyOverride(doc, scene, "hsl.blue.s", "1e1", warnings), std::nullopt);
    EXPECT_EQ(doc.style.hsl[5].s, 10);
    EXPECT_THAT(warnings, IsEmpty());
    EXPECT_EQ(doc.name, "Mine");
    EXPECT_EQ(doc.style.contrast, 100) << "earlier overrides stay";
}

TEST(SettingPaths, OverrideErrorsLeaveTheDocumentAlone) {
    StyleDocument doc;
    // A value other than the default 0 shows whether a refused override has reset the setting.
    doc.style.contrast = 5;
    SceneCorrection scene;
    std::vector<std::string> warnings;
    // The message depends on what the path meets: a group, a name that does not exist, or a field
    // of a record this style lacks. "makeupx.y" must not pass for a makeup field because it begins
    // with the same letters.
    const struct {
        const char* path;
        const char* value;
        const char* error;
    } cases[] = {
        {"toning", "5", "\"toning\" is a group, set one of its fields"},
        {"nothing", "5", "unknown setting \"nothing\""},
        {"makeup.lips.strength", "5", "unknown setting \"makeup.lips.strength\": the style has no makeup settings"},
        {"lut.amount", "5", "unknown setting \"lut.amount\": the style has no lut settings"},
        {"makeup", "5", "unknown setting \"makeup\""},
        {"makeupx.y", "5", "unknown setting \"makeupx.y\""},
        {"contrast", "\"12\"", "contrast: expected a number or true/false, got \"\"12\"\""},
        {"contrast", "[1]", "contrast: expected a number or true/false, got \"[1]\""},
        {"contrast", "null", "contrast: expected a number or true/false, got \"null\""},
        {"contrast", "twelve", "contrast: expected a number or true/false, got \"twelve\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyOverride(doc, scene, c.path, c.value, warnings), std::string(c.error)) << c.path;
    }
    EXPECT_EQ(doc.style.contrast, 5);
    EXPECT_THAT(warnings, IsEmpty());
}

// An override either does what it says or fails naming the path and what the setting takes;
// it never reaches the tolerant reader with a value of the wrong kind, which would keep the
// default and only warn.
TEST(SettingPaths, OverridesTakeOnlyValuesOfTheSettingsKind) {
    // Here 1 and 0 stand for true and false, though the reader refuses a number for skinProtection
    // in a file. Numbers far out of range are refused and not clamped: 150 would become 100, but
    // 99999999999 is turned down, and so is -2147483648 although it fits int32_t.
    const struct {
        const char* path;
        const char* value;
        std::optional<std::string> error;
    } cases[] = {
        {"skinProtection", "false", std::nullopt},
        {"skinProtection", "0", std::nullopt},
        {"grain.forStream", "1", std::nullopt},
        {"skinProtection", "2", "skinProtection: expected true or false (or 1 or 0), got \"2\""},
        {"skinProtection", "0.5", "skinProtection: expected true or false (or 1 or 0), got \"0.5\""},
        {"contrast", "true", "contrast: expected a whole number, got \"true\""},
        {"contrast", "12.5", "contrast: expected a whole number, got \"12.5\""},
        {"contrast", "1e400", "contrast: \"1e400\" is too large"},
        {"contrast", "99999999999", "contrast: \"99999999999\" is too large"},
        {"hsl.red.h", "-2147483648", "hsl.red.h: \"-2147483648\" is too small"},
        {"contrast", "-1e400", "contrast: \"-1e400\" is too small"},
        {"makeup.lips.color", "5", "makeup.lips.color: expected [r, g, b], got \"5\""},
        {"makeup.lips.color", "[1, 0]", "makeup.lips.color: expected [r, g, b], got \"[1, 0]\""},
        {"makeup.lips.color", "[0.5, 0.25, 1]", std::nullopt},
        {"texture.blend", "1", "texture.blend: a text setting, which cannot be set here"},
    };
    for (const auto& c : cases) {
        StyleDocument doc;
        doc.style.contrast = 5;
        doc.style.grain.forStream = false;
        doc.style.makeup = StyleMakeup{};
        // Makeup and texture must exist, or their paths would fail as unknown settings before the
        // kind of value is looked at.
        doc.style.texture = StyleTexture{};
        const StyleDocument before = doc;
        SceneCorrection scene;
        std::vector<std::string> warnings;
        EXPECT_EQ(applyOverride(doc, scene, c.path, c.value, warnings), c.error) << c.path << "=" << c.value;
        EXPECT_THAT(warnings, IsEmpty()) << c.path << "=" << c.value;
        if (c.error) {
            // Comparing the saved text covers the whole document, not just the setting named by
            // the path.
            EXPECT_EQ(serializeStyle(doc), serializeStyle(before)) << "a refused override changes nothing";
        }
    }
}

// What readSetting prints can be given back to applyOverride and changes nothing.
TEST(SettingPaths, EveryReadValueSetsBackUnchanged) {
    StyleDocument doc;
    doc.style.skinProtection = false;
    doc.style.grain.forStream = true;
    doc.style.contrast = -37;
    doc.style.toning.shadowsHue = 300;
    // Saved before the loop, since the same document goes through each path in turn and a change
    // made by one of them would still show at the end.
    const std::string saved = serializeStyle(doc);
    for (const char* path : {"skinProtection", "grain.forStream", "contrast", "toning.shadowsHue", "vignette.size"}) {
        SceneCorrection scene;
        std::vector<std::string> warnings;
        const std::optional<int32_t> value = readSetting(doc, scene, path);
        // Stops the test before an empty value is dereferenced below.
        ASSERT_TRUE(value) << path;
        // Booleans return as "1" or "0", which is why applyOverride has to take those digits for
        // true and false.
        EXPECT_EQ(applyOverride(doc, scene, path, std::to_string(*value), warnings), std::nullopt) << path;
        EXPECT_THAT(warnings, IsEmpty()) << path;
    }
    EXPECT_EQ(serializeStyle(doc), saved);
}

}  // namespace
}  // namespace plab::style
