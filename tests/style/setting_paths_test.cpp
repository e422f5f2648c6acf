#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/style/setting_paths.h"
#include "engine/style/style_format.h"

namespace plab::style {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SettingPaths, JoinPath) {
    EXPECT_EQ(joinPath("", "params"), "params");
    EXPECT_EQ(joinPath("params", "contrast"), "params.contrast");
    EXPECT_EQ(joinPath("params.hsl", "red"), "params.hsl.red");
}

TEST(SettingPaths, FindParamWalksObjectsOnly) {
    const Json doc = Json::parse(R"({"params": {"hsl": {"red": {"h": 4}}, "list": [1]}, "name": "n"})");
    ASSERT_NE(findParam(doc, "hsl.red.h"), nullptr);
    EXPECT_EQ(*findParam(doc, "hsl.red.h"), 4);
    EXPECT_TRUE(findParam(doc, "hsl.red")->is_object());
    for (const char* missing : {"name", "hsl.Red.h", "hsl.red.h.x", "list.0", "", "hsl.", ".hsl"}) {
        EXPECT_EQ(findParam(doc, missing), nullptr) << missing;
    }
    EXPECT_EQ(findParam(Json::parse("[]"), "x"), nullptr);
}

TEST(SettingPaths, ReadSetting) {
    StyleDocument doc;
    doc.style.grain.forStream = true;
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
    EXPECT_EQ(applyOverride(doc, scene, "temperature", "-99999999999999999999999", warnings), std::nullopt);
    EXPECT_EQ(scene.temperature, -100);
    EXPECT_THAT(warnings, ElementsAre("tint: 250 is outside [-100, 100], set to 100",
                                      "temperature: -99999999999999999999999 is outside [-100, 100], set to -100"));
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
    EXPECT_THAT(warnings, ElementsAre("params.contrast: 150 is outside [-100, 100], set to 100"));

    warnings.clear();
    EXPECT_EQ(applyOverride(doc, scene, "skinProtection", "false", warnings), std::nullopt);
    EXPECT_FALSE(doc.style.skinProtection);
    EXPECT_EQ(applyOverride(doc, scene, "toning.shadowsHue", "-30", warnings), std::nullopt);
    EXPECT_EQ(doc.style.toning.shadowsHue, 330);
    EXPECT_EQ(applyOverride(doc, scene, "hsl.blue.s", "12.5", warnings), std::nullopt);
    EXPECT_EQ(doc.style.hsl[5].s, 13);
    EXPECT_THAT(warnings, IsEmpty());
    EXPECT_EQ(doc.name, "Mine");
    EXPECT_EQ(doc.style.contrast, 100) << "earlier overrides stay";
}

TEST(SettingPaths, OverrideErrorsLeaveTheDocumentAlone) {
    StyleDocument doc;
    doc.style.contrast = 5;
    SceneCorrection scene;
    std::vector<std::string> warnings;
    const struct {
        const char* path;
        const char* value;
        const char* error;
    } cases[] = {
        {"toning", "5", "\"toning\" is a group, set one of its fields"},
        {"nothing", "5", "unknown setting \"nothing\""},
        {"makeup.lips.strength", "5", "unknown setting \"makeup.lips.strength\""},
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

TEST(SettingPaths, WrongTypeOverrideWarnsAndKeepsValue) {
    StyleDocument doc;
    SceneCorrection scene;
    std::vector<std::string> warnings;
    EXPECT_EQ(applyOverride(doc, scene, "skinProtection", "0", warnings), std::nullopt);
    EXPECT_TRUE(doc.style.skinProtection);
    EXPECT_THAT(warnings, ElementsAre("params.skinProtection: expected true or false, ignored"));
}

}  // namespace
}  // namespace plab::style
