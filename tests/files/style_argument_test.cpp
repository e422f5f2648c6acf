/*
 * Checks how the text a user gives for a style is turned into a style. A file that exists at that
 * path is taken first; otherwise the text is matched against the numbers and names of the built-in
 * styles, and text that matches neither raises UnknownStyleName with a list of the styles.
 * Matching trims the ends and folds case, and accepts the stored name as well as the Russian and
 * English ones.
 */
#include "app/files/style_argument.h"

#include <gtest/gtest.h>

#include "app/files/builtin_styles.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

TEST(StyleNames, NumbersStoredNamesAndTheInterfacesNamesInEitherLanguage) {
    struct Case {
        const char* name;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"200", 200},
        {"211", 211},
        {"199", std::nullopt},
        {"Стандартный", 200},          // stored, and shown in Russian
        {"Standard", 200},             // shown in English
        {"  standard\t", 200},         // case and surrounding spaces
        {"СТАНДАРТНЫЙ", 200},          // Cyrillic capitals fold too
        {"kino 303", 203},
        {"Кино 303+макияж", 204},      // stored
        {"КИНО 303 + МАКИЯЖ", 204},    // shown in Russian
        {"kino 303 + makeup", 204},    // shown in English
        {"white skin", 205},
        {"Белая кожа", 205},
        {"amber room", 208},
        {"Standart", std::nullopt},
        {"Amber  Room", std::nullopt},  // the spaces inside a name count
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(builtinStyleNumber(c.name), c.number) << c.name;
}

TEST(StyleNames, CaseFoldingKnowsLatinAndCyrillic) {
    EXPECT_EQ(foldCase("ABC xyz"), "abc xyz");
    // Ё lies outside the contiguous run А to Я in Unicode, and so does ё outside а to я, so a
    // fixed offset for that run does not cover the pair.
    EXPECT_EQ(foldCase("ЁЖИК Ёж"), "ёжик ёж");
    EXPECT_EQ(foldCase("Ünïcode"), "Ünïcode");  // beyond Latin and Cyrillic: as it is
}

TEST(StyleNames, AFileThatExistsWinsAndANameOfNothingListsTheStyles) {
    testing::TempDir dir;
    // The file is named like built-in style 207; the contrast of -7 shows that the file's content
    // was loaded.
    const auto file = dir.write("911", R"({"format": "prismlab.style", "params": {"contrast": -7}})");
    EXPECT_EQ(loadStyleArgument(file.string()).document.style.contrast, -7);
    const NamedStyle named = resolveStyleArgument(file.string());
    EXPECT_FALSE(named.builtin.has_value());
    EXPECT_EQ(named.file, file);
    // A bare name is looked up relative to the working directory, so this holds as long as no file
    // called 911 lies there.
    EXPECT_EQ(resolveStyleArgument("911").builtin, 207);  // no such file here
    try {
        loadStyleArgument("Standart");
        FAIL() << "a name of nothing was read";
    } catch (const UnknownStyleName& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("no built-in style or style file named \"Standart\"")) << message;
        EXPECT_NE(message.find("200 Standard, 201 Soft Base"), std::string::npos) << message;
        EXPECT_NE(message.find("211 Silver Screen"), std::string::npos) << message;
    }
    // An existing file that does not parse is reported as a file error, not as an unknown name.
    EXPECT_THROW(loadStyleArgument(dir.write("broken.json", "{").string()), GradeFileError);
}

}  // namespace
}  // namespace lumetra
