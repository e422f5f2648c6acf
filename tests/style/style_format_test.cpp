/*
 * Tests how style files are read from JSON text and written back. parseStyle either refuses the
 * text with an error and no document, or returns a document plus warnings for values it ignored,
 * clamped or replaced; serializeStyle turns a document into text again and keeps unknown keys of
 * the loaded file. parseJson and readJson are held against the JSON library's own parser for key
 * order and long strings. Many tests share withParams, which wraps a params value in a file
 * header, and loadOk, which fails the test on a refusal and hands back the document and its
 * warnings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/style/json.h"
#include "engine/style/style_format.h"

namespace plab::style {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The argument is pasted in unchecked, so a test can pass broken JSON as well as a valid value.
// The header holds the current version, which adds no warning of its own.
std::string withParams(const std::string& params) {
    return R"({"format": "prismlab.style", "version": 2, "params": )" + params + "}";
}

// Expects success but does not stop the test: after a failed load the caller goes on with a
// default document instead of an empty optional. The warnings vector is replaced, not appended to,
// so one vector can serve several loads without being cleared.
StyleDocument loadOk(const std::string& text, std::vector<std::string>* warnings = nullptr) {
    StyleLoadResult r = parseStyle(text);
    EXPECT_TRUE(r.document) << r.error;
    EXPECT_TRUE(r.error.empty());
    if (warnings) *warnings = r.warnings;
    return r.document.value_or(StyleDocument{});
}

TEST(StyleReader, RefusesOnlyWhatIsNotAStyleFile) {
    // The format text must be a string and match exactly, letter case included. Other faults
    // inside a valid JSON object lead to warnings or defaults in the tests below, as long as the
    // size and nesting limits hold.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[]", "a style file must be a JSON object"},
        {"\"prismlab.style\"", "a style file must be a JSON object"},
        {"{}", "not a style file: \"format\" must be \"prismlab.style\""},
        {"{\"format\": \"other\"}", "not a style file: \"format\" must be \"prismlab.style\""},
        {"{\"format\": 1}", "not a style file: \"format\" must be \"prismlab.style\""},
        {"{\"format\": \"Prismlab.style\"}", "not a style file: \"format\" must be \"prismlab.style\""},
    };
    for (const auto& c : cases) {
        const StyleLoadResult r = parseStyle(c.text);
        EXPECT_FALSE(r.document) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_THAT(r.warnings, IsEmpty());
    }
}

// The JSON error keeps its text and says where the reader stopped, so the file can be mended.
TEST(StyleReader, BrokenJsonIsRefusedWithItsLineAndColumn) {
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"", "not valid JSON (line 1, column 1: "},
        {"{\"format\": \"prismlab.style\",}", "not valid JSON (line 1, column 29: "},
        {"{\"format\": \"prismlab.style\" /* c */}", "not valid JSON (line 1, column 29: "},
        {"{\n  \"format\": \"prismlab.style\",\n  \"params\": {\"contrast\": 5,}\n}",
         "not valid JSON (line 3, column 28: "},
    };
    for (const auto& c : cases) {
        const StyleLoadResult r = parseStyle(c.text);
        EXPECT_FALSE(r.document) << c.text;
        EXPECT_THAT(r.error, ::testing::StartsWith(c.where)) << c.text;
        // The library's message sits inside the parentheses, so the closing one shows that the
        // text was not cut off.
        EXPECT_TRUE(r.error.ends_with(")")) << r.error;
    }
}

TEST(StyleReader, AbsurdNestingIsRefusedNotACrash) {
    std::string deep = R"({"format": "prismlab.style", "params": {"x": )";
    // The brackets are balanced, so depth is the sole reason for refusal. With 100000 levels, a
    // reader that recursed once per level could run out of stack, hence a limit of 256.
    deep += std::string(100000, '[') + std::string(100000, ']') + "}}";
    EXPECT_EQ(parseStyle(deep).error, "not valid JSON (nested deeper than 256 levels)");
    // Brackets inside strings do not count as nesting.
    std::string quotedBrackets = withParams(R"({"note": ")" + std::string(1000, '[') + "\"}");
    EXPECT_TRUE(parseStyle(quotedBrackets).document);
}

// ", "k0": 0, "k1": 0, ..." with count members.
std::string numberedMembers(std::size_t count) {
    std::string members;
    // Each member starts with a comma, so the result has to follow an existing member. A count of
    // 3 gives k0, k1 and k2.
    for (std::size_t i = 0; i < count; ++i) members += ", \"k" + std::to_string(i) + "\": 0";
    return members;
}

std::string manyKeys(std::size_t count) { return withParams(R"({"contrast": 5)" + numberedMembers(count) + "}"); }

// Takes a count of at least 1, since the first "[]" is there before the loop. Empty arrays are the
// shortest way to many values without any keys.
std::string manyEmptyArrays(std::size_t count) {
    std::string list = "[]";
    for (std::size_t i = 1; i < count; ++i) list += ",[]";
    return withParams(R"({"contrast": 5, "x": [)" + list + "]}");
}

// Documents far beyond any style are refused before they are built, and text that is not JSON
// is refused even where it looks like a number too large for a double.
TEST(StyleReader, AbsurdDocumentsAndBrokenNumbersAreRefused) {
    // The limit counts values of every kind at any depth. With 100,000 keys under params the root,
    // the header fields and contrast come on top, which makes 100,005 values; at the top level the
    // root and "format" alone take the count over.
    const struct {
        std::string name;
        std::string text;
        std::string error;  // its beginning
    } cases[] = {
        {"100,000 keys", manyKeys(100'000), "too large for a style file (more than 100000 values)"},
        {"100,000 top-level keys", R"({"format": "prismlab.style")" + numberedMembers(100'000) + "}",
         "too large for a style file (more than 100000 values)"},
        {"200,000 empty arrays", manyEmptyArrays(200'000), "too large for a style file (more than 100000 values)"},
        {"white space of 8 MiB", withParams(R"({"contrast": 5)" + std::string(kMaxJsonSpaceBytes, ' ') + "}"),
         "too large for a style file (more than 8192 KiB of white space)"},
        {"two exponents", withParams(R"({"contrast": 1e400e400-5})"), "not valid JSON (line 1, column "},
        {"leading zero", withParams(R"({"contrast": 01e400})"), "not valid JSON (line 1, column "},
        {"point without digits", withParams(R"({"contrast": 1.e400})"), "not valid JSON (line 1, column "},
        {"exponent without digits", withParams(R"({"contrast": 1e+})"), "not valid JSON (line 1, column "},
    };
    // Just the beginning is compared, because the JSON errors go on with a column and the parser's
    // own words.
    for (const auto& c : cases) {
        const StyleLoadResult r = parseStyle(c.text);
        EXPECT_FALSE(r.document) << c.name;
        EXPECT_THAT(r.error, ::testing::StartsWith(c.error)) << c.name;
    }
}

// Up to the limit any document loads, however its values are spread, and keeps its order.
TEST(StyleReader, LargestDocumentsLoadInOrder) {
    // The root, "format", "version", "params" and "contrast" are five values.
    for (const std::string& text : {manyKeys(kMaxJsonValues - 5), manyEmptyArrays(kMaxJsonValues - 6)}) {
        // Both texts hold exactly kMaxJsonValues values. The array version subtracts 6 and not 5
        // because the list "x" is a value too.
        std::vector<std::string> warnings;
        const StyleDocument doc = loadOk(text, &warnings);
        EXPECT_EQ(doc.style.contrast, 5);
        EXPECT_THAT(warnings, IsEmpty());
    }
    const std::optional<Json> json = parseJson(manyKeys(kMaxJsonValues - 5));
    ASSERT_TRUE(json);
    const Json& params = (*json)["params"];
    // The size counts contrast as well: (kMaxJsonValues - 5) numbered keys plus one. Numbering
    // starts at 0, so the last key is k followed by kMaxJsonValues - 6.
    ASSERT_EQ(params.size(), kMaxJsonValues - 4);
    EXPECT_EQ(params.items().begin().key(), "contrast");
    EXPECT_EQ(std::prev(params.end()).key(), "k" + std::to_string(kMaxJsonValues - 6));
}

// A key given twice keeps the last value (at the first one's place), with a warning naming it.
TEST(StyleReader, RepeatedKeysWarnWithTheirPath) {
    // A repeated object replaces the earlier one whole and is not merged: with "params" given
    // twice, contrast falls back to 0 and just saturation 7 remains. A key given three or more
    // times still yields one warning, and warnings for several keys come in the order of the text.
    const struct {
        const char* text;
        int32_t contrast;
        int32_t saturation;
        std::vector<std::string> warnings;
    } cases[] = {
        {R"({"format": "prismlab.style", "version": 2, "params": {"contrast": 5, "contrast": 50}})", 50, 0,
         {"params.contrast: given more than once, the last one is used"}},
        {R"({"format": "prismlab.style", "version": 2, "params": {"contrast": 5}, "params": {"saturation": 7}})", 0,
         7, {"params: given more than once, the last one is used"}},
        {R"({"format": "prismlab.style", "params": {"contrast": 5, "saturation": 7, "contrast": 6, "contrast": 9}})", 9,
         7, {"params.contrast: given more than once, the last one is used"}},
        {R"({"format": "prismlab.style", "params": {"hsl": {"red": {"h": 1, "h": 2, "h": 3}}, "contrast": 1},
            "version": 2, "version": 2})",
         1, 0,
         {"params.hsl.red.h: given more than once, the last one is used",
          "version: given more than once, the last one is used"}},
        // The same key in different objects, or in the objects of one array, is no repetition.
        {R"({"format": "prismlab.style", "params": {"contrast": 3, "zones": {"skin": {"tint": 1}, "rest": {"tint": 1}},
            "x": [{"a": 1}, {"a": 2}]}})",
         3, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        const StyleDocument doc = loadOk(c.text, &warnings);
        EXPECT_EQ(doc.style.contrast, c.contrast) << c.text;
        EXPECT_EQ(doc.style.saturation, c.saturation) << c.text;
        EXPECT_EQ(warnings, c.warnings) << c.text;
    }
    // The last value stays at the first one's place.
    EXPECT_EQ(dumpJson(*parseJson(R"({"a": 1, "b": 2, "a": [3]})")), "{\n  \"a\": [\n    3\n  ],\n  \"b\": 2\n}\n");
}

// The reader builds its documents itself (to stay within the limits and find keys quickly):
// what it builds is what the JSON library's own reader builds, key order included.
TEST(StyleReader, DocumentsAreBuiltAsTheJsonLibraryBuildsThem) {
    // The samples hold the places where a hand-built document could drift: scalars as the root,
    // the limits of unsigned and signed 64-bit integers, a number that underflows to zero, empty
    // containers, an empty key, and repeated keys whose second value has another type.
    for (const char* text : {
             "{}", "[]", "5", "\"text\"", "null", "[1, -2, 3.5, 18446744073709551615, -9223372036854775808, 1e-400]",
             R"({"b": 1, "a": {"z": [true, false, null], "y": {}}, "c": [[], [{}], [{"k": "v"}]]})",
             R"({"a": 1, "b": {"x": 1, "x": [2]}, "a": {"n": 3}, "\u00e9\ud83d\ude00": "\n\t\"", "": 0})",
             R"([{"a": 1, "a": 2}, {"a": 3}, [{"b": [{"b": 4, "b": 5}]}]])",
         }) {
        const std::optional<Json> built = parseJson(text);
        ASSERT_TRUE(built) << text;
        const Json library = Json::parse(text);
        EXPECT_EQ(*built, library) << text;
        // The library's comparison treats 5 and 5.0 as equal, so the printed text is compared too;
        // it also shows the order of the keys.
        EXPECT_EQ(dumpJson(*built), dumpJson(library)) << text;
    }
}

// A missing version, name, date or source is silent; a missing "params" is the one absence that
// warns. The source text is kept exactly as it was given.
TEST(StyleReader, MinimalFileLoadsDefaultsWithOneWarning) {
    std::vector<std::string> warnings;
    const StyleDocument doc = loadOk(R"({"format": "prismlab.style"})", &warnings);
    EXPECT_THAT(warnings, ElementsAre("params: missing, using default values"));
    EXPECT_EQ(doc.style.vignette.size, 50);
    EXPECT_EQ(doc.sourceText, R"({"format": "prismlab.style"})");
}

TEST(StyleReader, NonObjectParamsWarnsTwice) {
    std::vector<std::string> warnings;
    loadOk(withParams("5"), &warnings);
    // A value of the wrong type is dropped first, and from then on the file counts as one without
    // params, hence the second warning.
    EXPECT_THAT(warnings, ElementsAre("params: expected an object, ignored", "params: missing, using default values"));
}

TEST(StyleReader, VersionAndMetadata) {
    std::vector<std::string> warnings;
    StyleDocument doc = loadOk(
        R"({"format": "prismlab.style", "version": 3, "name": "Ночь", "createdAt": "2026-11-01T15:42:07Z",
            "source": {"type": "reference", "referenceThumbnail": "abc"}, "params": {}})",
        &warnings);
    // A newer version is no reason to refuse the file: known fields are still read.
    EXPECT_THAT(warnings, ElementsAre("written by a newer version (3); unknown fields are kept but not used"));
    EXPECT_EQ(doc.name, "Ночь");
    EXPECT_EQ(doc.createdAt, "2026-11-01T15:42:07Z");
    EXPECT_EQ(doc.sourceType, StyleSourceType::reference);
    EXPECT_EQ(doc.referenceThumbnail, "abc");

    // Version 1 loads as quietly as the current version 2.
    for (const char* version : {"1", "2"}) {
        loadOk(std::string(R"({"format": "prismlab.style", "params": {}, "version": )") + version + "}", &warnings);
        EXPECT_THAT(warnings, IsEmpty()) << version;
    }
    // Nothing that is no version passes unnoticed: it is read (and saved) as the current one.
    for (const char* version :
         {"\"9\"", "2.5", "5.5", "null", "-4", "0", "1e400", "-9.2e18", "-9223372036854775808"}) {
        const std::string text =
            std::string(R"({"format": "prismlab.style", "params": {}, "version": )") + version + "}";
        // Strings, fractions, null, zero, negatives and numbers out of range are treated alike. A
        // fraction is not rounded, so 5.5 does not count as a newer version 5 and brings no "newer
        // version" warning.
        loadOk(text, &warnings);
        EXPECT_THAT(warnings, ElementsAre("version: expected a whole number from 1, read as version 2")) << version;
        // The version written must be 2 as well; the unusable one from the file must not come back
        // on saving.
        EXPECT_EQ(nlohmann::ordered_json::parse(serializeStyle(loadOk(text)))["version"], 2) << version;
    }

    doc = loadOk(R"({"format": "prismlab.style", "name": 5, "createdAt": [], "params": {},
                     "source": {"type": "camera", "referenceThumbnail": null}})",
                 &warnings);
    // Name, date and thumbnail of the wrong type fall back to empty without a word. An unknown
    // source type does warn, since the reader puts another value in its place.
    EXPECT_THAT(warnings, ElementsAre("source.type: unknown value \"camera\", using \"manual\""));
    EXPECT_EQ(doc.name, "");
    EXPECT_EQ(doc.sourceType, StyleSourceType::manual);
    EXPECT_FALSE(doc.referenceThumbnail);

    // The file says "auto" where the enumerator is called automatic.
    doc = loadOk(R"({"format": "prismlab.style", "params": {}, "source": {"type": "auto"}})", &warnings);
    EXPECT_EQ(doc.sourceType, StyleSourceType::automatic);
}

// One value under "params" and what it reads as.
struct ValueCase {
    const char* params;
    int32_t (*field)(const Style&);
    int32_t expected;
    std::vector<std::string> warnings;
};

int32_t contrastOf(const Style& s) { return s.contrast; }
int32_t shadowsHueOf(const Style& s) { return s.toning.shadowsHue; }
int32_t highlightsHueOf(const Style& s) { return s.toning.highlightsHue; }
int32_t redHueOf(const Style& s) { return s.hsl[0].h; }
int32_t halationAmountOf(const Style& s) { return s.halation.amount; }
int32_t halationModeOf(const Style& s) { return s.halation.mode; }
int32_t zoneRestTintOf(const Style& s) { return s.zones.rest.tint; }
int32_t transitionOf(const Style& s) { return s.skinProtectionTransition; }
int32_t skinProtectionOf(const Style& s) { return s.skinProtection; }
int32_t forStreamOf(const Style& s) { return s.grain.forStream; }

TEST(StyleReader, ValuesAreRoundedClampedOrWrapped) {
    // Rounding comes first, with halves going away from zero: 12.5 gives 13 and -12.5 gives -13.
    // Clamping follows, so -100.5 is reported as -101 before it becomes -100. Hues wrap instead:
    // 725 - 720 = 5, and 359.5 rounds to 360, which is 0. A number too big to use, such as 1e10,
    // is ignored and leaves the default, while 1000000000 is still clamped to 100. A bare number
    // for halation is taken as its amount.
    const ValueCase cases[] = {
        {R"({"contrast": 12.5})", contrastOf, 13, {}},
        {R"({"contrast": -12.5})", contrastOf, -13, {}},
        {R"({"contrast": 12.49})", contrastOf, 12, {}},
        {R"({"contrast": 150})", contrastOf, 100, {"params.contrast: 150 is outside [-100, 100], set to 100"}},
        {R"({"contrast": -100.5})", contrastOf, -100, {"params.contrast: -101 is outside [-100, 100], set to -100"}},
        {R"({"contrast": "12"})", contrastOf, 0, {"params.contrast: expected a number, ignored"}},
        {R"({"contrast": true})", contrastOf, 0, {"params.contrast: expected a number, ignored"}},
        {R"({"contrast": 1e10})", contrastOf, 0, {"params.contrast: value is not a usable number, ignored"}},
        // Beyond a double's range: a problem of this value alone, like any other unusable one.
        {R"({"contrast": 1e400})", contrastOf, 0, {"params.contrast: value is not a usable number, ignored"}},
        {R"({"contrast": -1E+400})", contrastOf, 0, {"params.contrast: value is not a usable number, ignored"}},
        {R"({"contrast": 1e-400})", contrastOf, 0, {}},
        {R"({"contrast": 18446744073709551615})", contrastOf, 0,
         {"params.contrast: value is not a usable number, ignored"}},
        {R"({"contrast": 1000000000})", contrastOf, 100,
         {"params.contrast: 1000000000 is outside [-100, 100], set to 100"}},
        {R"({"toning": {"shadowsHue": -30}})", shadowsHueOf, 330, {}},
        {R"({"toning": {"shadowsHue": 725}})", shadowsHueOf, 5, {}},
        {R"({"toning": {"highlightsHue": 359.5}})", highlightsHueOf, 0, {}},
        {R"({"toning": 7})", shadowsHueOf, 0, {"params.toning: expected an object, ignored"}},
        {R"({"hsl": {"red": {"h": -250}}})", redHueOf, -100,
         {"params.hsl.red.h: -250 is outside [-100, 100], set to -100"}},
        {R"({"hsl": {"red": []}})", redHueOf, 0, {"params.hsl.red: expected an object, ignored"}},
        {R"({"halation": 100})", halationAmountOf, 100, {}},
        {R"({"halation": 140})", halationAmountOf, 100, {"params.halation: 140 is outside [0, 100], set to 100"}},
        {R"({"halation": {"mode": 2}})", halationModeOf, 1, {"params.halation.mode: 2 is outside [0, 1], set to 1"}},
        {R"({"halation": "x"})", halationAmountOf, 0, {"params.halation: expected an object, ignored"}},
        {R"({"zones": {"rest": {"tint": 101}}})", zoneRestTintOf, 100,
         {"params.zones.rest.tint: 101 is outside [-100, 100], set to 100"}},
        {R"({"skinProtectionTransition": -1})", transitionOf, 0,
         {"params.skinProtectionTransition: -1 is outside [0, 100], set to 0"}},
        {R"({"skinProtection": 0})", skinProtectionOf, 1, {"params.skinProtection: expected true or false, ignored"}},
        {R"({"skinProtection": false})", skinProtectionOf, 0, {}},
        {R"({"grain": {"forStream": "yes"}})", forStreamOf, 0,
         {"params.grain.forStream: expected true or false, ignored"}},
    };
    for (const ValueCase& c : cases) {
        std::vector<std::string> warnings;
        const StyleDocument doc = loadOk(withParams(c.params), &warnings);
        EXPECT_EQ(c.field(doc.style), c.expected) << c.params;
        // The full list is compared, so a case with no expected warnings also fails if the reader
        // complains needlessly.
        EXPECT_EQ(warnings, c.warnings) << c.params;
    }
}

TEST(StyleReader, ColoursAreClampedPerComponent) {
    std::vector<std::string> warnings;
    // Red 1.5 comes down to 1, blue -1 goes up to 0, and green stays. Each component out of range
    // adds its own warning, which is why the same text appears twice.
    StyleDocument doc = loadOk(withParams(R"({"makeup": {"lips": {"color": [1.5, 0.2, -1]}}})"), &warnings);
    ASSERT_TRUE(doc.style.makeup);
    EXPECT_FLOAT_EQ(doc.style.makeup->lips.color.r, 1.0f);
    EXPECT_FLOAT_EQ(doc.style.makeup->lips.color.g, 0.2f);
    EXPECT_FLOAT_EQ(doc.style.makeup->lips.color.b, 0.0f);
    EXPECT_THAT(warnings, ElementsAre("params.makeup.lips.color: out of range, clamped",
                                      "params.makeup.lips.color: out of range, clamped"));

    // A colour needs exactly three numbers. One bad component discards the whole colour, so
    // "[\"1\", 0, 0]" does not keep its two valid zeros.
    for (const char* bad : {"[1, 2]", "[1, 2, 3, 4]", "[\"1\", 0, 0]", "\"red\"", "{}"}) {
        doc = loadOk(withParams(std::string(R"({"makeup": {"lips": {"color": )") + bad + "}}}"), &warnings);
        EXPECT_THAT(warnings, ElementsAre("params.makeup.lips.color: expected [r, g, b], ignored")) << bad;
        EXPECT_FLOAT_EQ(doc.style.makeup->lips.color.r, 0.75f) << "keeps the default";
    }
}

TEST(StyleReader, OptionalRecordsStartFromTheirDefaults) {
    std::vector<std::string> warnings;
    // The key being present is enough to create a record, even as an empty object; fields left out
    // take the record's defaults. The unknown blend "x" becomes screen without a warning, unlike
    // an unknown source type.
    StyleDocument doc = loadOk(withParams(R"({"makeup": {"enabled": false}, "cinema": {}, "texture": {"blend": "x"},
                                             "lut": {"file": "a.cube"}})"),
                               &warnings);
    EXPECT_THAT(warnings, IsEmpty());
    ASSERT_TRUE(doc.style.makeup && doc.style.cinema && doc.style.texture && doc.style.lut);
    EXPECT_EQ(doc.style.makeup->lips.strength, 40);
    EXPECT_EQ(doc.style.makeup->wingLift, 50);
    EXPECT_FLOAT_EQ(doc.style.makeup->blush.color.g, 0.45f);
    EXPECT_EQ(doc.style.cinema->aperture, 60);
    EXPECT_EQ(doc.style.texture->source, TextureSource::none);
    EXPECT_EQ(doc.style.texture->blend, TextureBlend::screen);
    EXPECT_EQ(doc.style.texture->amount, 50);
    EXPECT_TRUE(doc.style.texture->loop);
    EXPECT_EQ(doc.style.lut->amount, 100);

    // Names in the file are hyphenated and have to map onto the enumerators one by one.
    doc = loadOk(withParams(R"({"texture": {"source": "ornate-hair-dust", "blend": "soft-light"}})"));
    EXPECT_EQ(doc.style.texture->source, TextureSource::ornateHairDust);
    EXPECT_EQ(doc.style.texture->blend, TextureBlend::softLight);

    // A LUT exists only with a non-empty file name. An amount alone creates no record, whereas
    // "makeup" and "cinema" need no particular field.
    doc = loadOk(withParams(R"({"lut": {"file": "", "amount": 50}})"), &warnings);
    EXPECT_FALSE(doc.style.lut);
    doc = loadOk(withParams(R"({"lut": {"amount": 50}})"));
    EXPECT_FALSE(doc.style.lut);
}

TEST(StyleWriter, NewDocumentHasTheFixedKeyOrder) {
    StyleDocument doc;
    doc.name = "Новый";
    const std::string text = serializeStyle(doc);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("\\u"), std::string::npos) << "non-ASCII must stay UTF-8";
    const auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // The order is checked key by key because a parse into ordered_json keeps the order of the
    // text. Plain nlohmann::json would sort the keys and hide a change.
    EXPECT_THAT(keys, ElementsAre("format", "version", "name", "createdAt", "source", "params"));
    EXPECT_EQ(json["version"], 2);
    EXPECT_TRUE(json["source"]["referenceThumbnail"].is_null());
    EXPECT_EQ(json["source"]["type"], "manual");
    std::vector<std::string> params;
    for (const auto& [key, value] : json["params"].items()) params.push_back(key);
    // Makeup, cinema, texture and lut are missing here because a new document has none of these
    // optional records set.
    EXPECT_THAT(params, ElementsAre("contrast", "highlights", "shadows", "blacks", "saturation", "density", "toning",
                                    "hsl", "vignette", "bloom", "halation", "grain", "zones", "skinProtection",
                                    "skinProtectionTransition", "highlightRecovery", "sharpness", "textureDetail",
                                    "skinTone"));
    EXPECT_NE(text.find("\n  \"params\": {\n    \"contrast\": 0,"), std::string::npos) << "two-space indent";
}

TEST(StyleWriter, RoundTripKeepsUnknownKeysInPlace) {
    const std::string original = R"({
  "format": "prismlab.style",
  "version": 1,
  "extra": {"keep": [1, 2]},
  "params": {
    "contrast": 5,
    "toneCompression": 100,
    "halation": 100,
    "hsl": {"red": {"h": 3, "future": true}}
  }
})";
    const StyleDocument doc = loadOk(original);
    const auto json = nlohmann::ordered_json::parse(serializeStyle(doc));
    std::vector<std::string> top;
    for (const auto& [key, value] : json.items()) top.push_back(key);
    // Keys found in the file keep their places, unknown ones included. Those the file lacked
    // (name, createdAt, source) are added after them.
    EXPECT_THAT(top, ElementsAre("format", "version", "extra", "params", "name", "createdAt", "source"));
    EXPECT_EQ(json["version"], 2) << "version 1 files are written as version 2";
    EXPECT_EQ(json["extra"]["keep"][1], 2);
    const auto& params = json["params"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : params.items()) keys.push_back(key);
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[0], "contrast");
    EXPECT_EQ(keys[1], "toneCompression");
    EXPECT_EQ(keys[2], "halation");
    EXPECT_EQ(params["toneCompression"], 100);
    // The short form "halation": 100 is written out as an object, with size and mode at their
    // default 0, and still stands at the place of the old number.
    EXPECT_EQ(params["halation"], nlohmann::ordered_json::parse(R"({"amount": 100, "size": 0, "mode": 0})"));
    // Unknown keys survive inside nested groups too, next to the fields that are rewritten.
    EXPECT_EQ(params["hsl"]["red"]["future"], true);
    EXPECT_EQ(params["hsl"]["red"]["h"], 3);
}

// A number too large for a double spoils only itself: the file loads, and a save keeps the
// file's other keys where they were (the huge number as the largest power of ten a double holds).
TEST(StyleWriter, AHugeNumberDoesNotCostTheFileItsUnknownKeys) {
    std::vector<std::string> warnings;
    const StyleDocument doc =
        loadOk(withParams(R"({"future": 1e400, "contrast": -2e999, "toneCompression": 100})"), &warnings);
    EXPECT_THAT(warnings, ElementsAre("params.contrast: value is not a usable number, ignored"));
    const auto params = nlohmann::ordered_json::parse(serializeStyle(doc))["params"];
    EXPECT_EQ(params["toneCompression"], 100);
    EXPECT_EQ(params["future"], 1e308);
    // Contrast is a known setting, so the style's own value is written over the file's -2e999; an
    // unknown key has no such value and keeps what was read.
    EXPECT_EQ(params["contrast"], 0);
}

// Long strings (an embedded LUT) are decoded by the reader itself: the same values and the
// same refusals as the JSON library's, keys and values alike.
TEST(StyleReader, LongStringsReadAsTheJsonLibraryReadsThem) {
    // The padding makes the strings long enough to reach the reader's own decoding. It stands on
    // both sides of most samples, so the special part falls in the middle of a long run.
    const std::string plain(300, 'x');
    const std::string bodies[] = {
        plain,
        plain + R"(\n\t\"\\\/\b\f\r)" + plain,
        plain + "\\u0041\\u00e9\\u20AC\\ud83d\\ude00\\u0000" + plain,
        plain + "é€😀 mixed UTF-8" + plain,
        "LUT_3D_SIZE 2\\n" + plain,
    };
    for (const std::string& body : bodies) {
        // The same body serves as key and as value, and the short string and the list check that
        // reading goes on correctly after a long one. The doubled backslashes in the samples leave
        // one for the JSON parser to decode.
        const std::string text = R"({"k)" + body + R"(": ")" + body + R"(", "short": "a", "list": [")" + body + R"(", 1]})";
        const std::optional<Json> ours = parseJson(text);
        // Skipping 290 characters leaves out most of the padding, so a failure shows the part that
        // differs. This needs bodies of at least 290 characters, which the 300 of the padding
        // ensure.
        ASSERT_TRUE(ours) << body.substr(290, 40);
        EXPECT_EQ(*ours, Json::parse(text)) << body.substr(290, 40);
    }
    const std::string refused[] = {
        plain + "\x01" + plain,          // a control character
        plain + "\xC0\xAF" + plain,      // overlong UTF-8
        plain + "\xED\xA0\x80" + plain,  // an encoded surrogate
        plain + "\xF4\x90\x80\x80",      // past U+10FFFF
        plain + "\xE2\x82",              // cut short
        plain + "\\x41" + plain,         // not an escape
        plain + "\\u12G4" + plain,
        plain + "\\ud83d" + plain,       // a lone high surrogate
        plain + "\\ude00" + plain,       // a lone low surrogate
    };
    for (const std::string& body : refused) {
        const std::string text = R"({"x": ")" + body + R"("})";
        // Makes sure the sample is really invalid, so that the refusal below agrees with the
        // library and is not a stricter rule of this reader.
        EXPECT_FALSE(Json::accept(text)) << "the library refuses it too";
        const JsonRead read = readJson(text);
        EXPECT_FALSE(read.json);
        EXPECT_THAT(read.error, ::testing::StartsWith("line 1, column ")) << read.error;
        // The error must name the string as the cause; a complaint about later text would mean
        // that the bad bytes had been let through.
        EXPECT_THAT(read.error, ::testing::HasSubstr("invalid string")) << read.error;
    }
}

// Numbers of many digits are read as the double they stand for, as short ones are.
TEST(StyleReader, LongNumbersReadAsTheirValue) {
    const std::string zeros(100, '0');
    // The powers follow from the 100 zeros: 0.(100 zeros)15 is 15e-102 = 1.5e-101, and 25(100
    // zeros)e-101 is 25e-1 = 2.5. The .5 after 1e100 is far below what a double can resolve, so it
    // vanishes.
    const struct {
        std::string token;
        double value;
    } cases[] = {
        {"1" + zeros, 1e100},
        {"-1" + zeros + ".5", -1e100},
        {"0." + zeros + "15", 1.5e-101},
        {"0." + zeros + zeros + zeros + zeros + "1", 0.0},  // too close to zero
        {"-0." + zeros + zeros + zeros + zeros + "1", -0.0},
        {"1" + zeros + zeros + zeros + zeros, 1e308},       // too large: the largest power of ten
        {"25" + zeros + "e-101", 2.5},
    };
    for (const auto& c : cases) {
        // The token is tried as an object member and as an array element, so both places where a
        // value can be stored are covered.
        const std::optional<Json> json = parseJson(R"({"x": )" + c.token + ", \"y\": [" + c.token + "]}");
        ASSERT_TRUE(json) << c.token;
        // A whole number too long for 64 bits is held as a double, even though its text has no
        // point or exponent.
        EXPECT_TRUE((*json)["x"].is_number_float()) << c.token;
        EXPECT_EQ((*json)["x"].get<double>(), c.value) << c.token;
        // Since -0.0 == 0.0, the comparison above cannot see a lost minus sign; the sign bit can.
        EXPECT_EQ(std::signbit((*json)["x"].get<double>()), std::signbit(c.value)) << c.token;
        EXPECT_EQ((*json)["y"][0].get<double>(), c.value) << c.token;
    }
    // Not JSON however long: still refused.
    EXPECT_FALSE(parseJson(R"({"x": 0)" + zeros + "1}"));
    // A leading zero and an exponent without digits stay invalid, so the handling of long numbers
    // must check their grammar and not just collect digits.
    EXPECT_FALSE(parseJson(R"({"x": 1)" + zeros + "e}"));
}

// Saving raises version 1 to 2 but never lowers 3 to 2, so a file from a newer program is still
// marked as such after it has been edited here.
TEST(StyleWriter, NewerVersionIsKept) {
    const StyleDocument doc = loadOk(R"({"format": "prismlab.style", "version": 3, "params": {}})");
    EXPECT_EQ(nlohmann::ordered_json::parse(serializeStyle(doc))["version"], 3);
}

TEST(StyleWriter, AbsentOptionalRecordsFollowTheirRules) {
    StyleDocument doc = loadOk(withParams(
        R"({"makeup": {"enabled": true, "mine": 1}, "cinema": {"bokeh": true}, "texture": {"data": "t"},
            "lut": {"file": "a.cube", "data": "d"}})"));
    // Unsetting a record does not mean the same for each of them: the old makeup, cinema and
    // texture objects stay in the saved text, while the LUT goes. To switch makeup off, a caller
    // has to change its fields and not reset it.
    doc.style.makeup.reset();
    doc.style.cinema.reset();
    doc.style.texture.reset();
    doc.style.lut.reset();
    const auto params = nlohmann::ordered_json::parse(serializeStyle(doc))["params"];
    EXPECT_EQ(params["makeup"], nlohmann::ordered_json::parse(R"({"enabled": true, "mine": 1})"))
        << "an absent makeup leaves the base's object untouched";
    EXPECT_EQ(params["cinema"]["bokeh"], true);
    EXPECT_EQ(params["texture"]["data"], "t");
    EXPECT_FALSE(params.contains("lut")) << "an absent LUT is removed";
}

TEST(StyleWriter, EmptyDataTextsAreRemoved) {
    StyleDocument doc = loadOk(withParams(R"({"texture": {"data": "t"}, "lut": {"file": "a.cube", "data": "d"}})"));
    // The records themselves stay; just their embedded data is emptied. The key then has to
    // disappear, or the old text from the loaded file would come back on saving.
    doc.style.texture->data.clear();
    doc.style.lut->data.clear();
    // The cast makes a value outside the enumerators, which would otherwise index past the end of
    // a table of names.
    doc.style.texture->blend = static_cast<TextureBlend>(9);
    const auto params = nlohmann::ordered_json::parse(serializeStyle(doc))["params"];
    EXPECT_FALSE(params["texture"].contains("data"));
    EXPECT_FALSE(params["lut"].contains("data"));
    EXPECT_EQ(params["texture"]["blend"], "add") << "an out-of-range blend is clamped to the last one";
    EXPECT_EQ(params["lut"]["file"], "a.cube");
}

TEST(StyleWriter, NonObjectGroupsInTheBaseAreReplaced) {
    // Where the loaded file has a number or an array in place of a group, there is nothing to
    // merge into, so a fresh object with the style's values takes its place. This holds for nested
    // groups such as zones.skin too.
    const StyleDocument doc = loadOk(R"({"format": "prismlab.style", "source": 4,
                                        "params": {"toning": [1], "zones": {"skin": 3}}})");
    const auto json = nlohmann::ordered_json::parse(serializeStyle(doc));
    EXPECT_EQ(json["source"]["type"], "manual");
    EXPECT_EQ(json["params"]["toning"]["balance"], 0);
    EXPECT_EQ(json["params"]["zones"]["skin"]["tint"], 0);
}

TEST(StyleWriter, ColoursUseTheShortestExactForm) {
    StyleDocument doc;
    doc.style.makeup = StyleMakeup{};
    doc.style.makeup->lips.color = {0.72f, 0.5f, 1.0f};
    const std::string text = serializeStyle(doc);
    // The component is a float but JSON numbers are doubles: 0.72f widened to a double prints as
    // 0.7200000286102295. Writing a rounded 0.72 would look tidier but would no longer be the
    // exact stored value.
    EXPECT_NE(text.find("0.7200000286102295"), std::string::npos) << text;
    const StyleDocument back = loadOk(text);
    EXPECT_EQ(back.style.makeup->lips.color.r, 0.72f) << "reads back bit-exact";
}

TEST(StyleWriter, EverySettingSurvivesARoundTrip) {
    // The braces fill fields by position, so reordering the members of a record changes what these
    // lines set: the fifth toning value, -9, is the balance, and the third hsl value is l.
    StyleDocument doc;
    Style& s = doc.style;
    s.contrast = -7;
    s.toning = {12, 34, 56, 78, -9};
    s.hsl[6] = {1, -2, 3};
    s.vignette = {-40, 60, 85, 25};
    s.halation = {12, 20, 1};
    s.grain = {14, 8, true};
    s.zones.rest.exposure = -42;
    s.skinProtection = false;
    s.skinTone = {-5, 6, 7, 8};
    s.makeup = StyleMakeup{};
    s.makeup->wingWidth = 55;
    s.cinema = StyleCinema{true, 38, 23};
    s.texture = StyleTexture{TextureSource::grain2k, "f.png", TextureBlend::overlay, 9, 45, false, "x"};
    s.lut = StyleLut{"look.cube", 55, "LUT_3D_SIZE 2"};
    doc.referenceThumbnail = "thumb";
    doc.sourceType = StyleSourceType::automatic;
    const std::string once = serializeStyle(doc);
    const StyleDocument back = loadOk(once);
    // Equal texts show that a second save changes nothing, but a field the writer left out would
    // be missing from both. The direct checks below catch that for a sample of the settings.
    EXPECT_EQ(serializeStyle(back), once);
    EXPECT_EQ(back.style.toning.balance, -9);
    EXPECT_EQ(back.style.hsl[6].l, 3);
    EXPECT_EQ(back.style.texture->file, "f.png");
    EXPECT_EQ(back.style.lut->data, "LUT_3D_SIZE 2");
    EXPECT_EQ(back.sourceType, StyleSourceType::automatic);
}

}  // namespace
}  // namespace plab::style
