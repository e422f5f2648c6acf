#include "engine/analysis/skin_check_text.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app/texts/face_texts.h"

namespace plab::skin {
namespace {

SkinSummary summaryOf(float hueShift, float chromaRatio, float clipShare, float chroma = 0.06f) {
    return {hueShift, chromaRatio, clipShare, chroma, hueZone(hueShift), chromaZone(chromaRatio)};
}

TEST(SkinCheckText, BuildsTheVerdictInBothLanguages) {
    struct Case {
        const char* name;
        std::optional<SkinSummary> summary;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"no summary", std::nullopt, "Not enough skin samples", "Недостаточно данных о коже"},
        {"unchanged skin", summaryOf(0, 1, 0), "Skin hue in range\nSaturation change +0%",
         "Оттенок кожи в норме\nИзменение насыщенности +0%"},
        {"7 degrees is in range", summaryOf(7, 1.2f, 0), "Skin hue in range\nSaturation change +20%",
         "Оттенок кожи в норме\nИзменение насыщенности +20%"},
        {"7.5 degrees prints as 8", summaryOf(7.5f, 1, 0), "Yellow-green shift 8°\nSaturation change +0%",
         "Отлив в жёлто-зелёный 8°\nИзменение насыщенности +0%"},
        {"towards red-magenta", summaryOf(-20, 0.75f, 0), "Red-magenta shift 20°\nSaturation change -25%",
         "Отлив в красно-пурпурный 20°\nИзменение насыщенности -25%"},
        {"grey skin outranks the hue", summaryOf(-20, 0, 0, 0.01f), "Skin has little color\nSaturation change -100%",
         "Цвет кожи близок к серому\nИзменение насыщенности -100%"},
        {"1 % clipped: no line", summaryOf(0, 1, 0.01f), "Skin hue in range\nSaturation change +0%",
         "Оттенок кожи в норме\nИзменение насыщенности +0%"},
        {"2 % clipped", summaryOf(3, 1.5f, 0.02f),
         "Skin hue in range\nSaturation change +50%\nClipped highlights 2%",
         "Оттенок кожи в норме\nИзменение насыщенности +50%\nПересвет на лице 2%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(skinCheckText(c.summary, lumetra::kFaceEnglish), c.english);
        EXPECT_EQ(skinCheckText(c.summary, lumetra::kFaceRussian), c.russian);
    }
}

// The text follows the zone the summary carries, not the size of the shift.
TEST(SkinCheckText, HueLineFollowsTheZone) {
    SkinSummary summary = summaryOf(5, 1, 0);
    summary.hueZone = 1;
    EXPECT_EQ(skinCheckText(summary, lumetra::kFaceEnglish), "Yellow-green shift 5°\nSaturation change +0%");
}

// ---- The 127-character line limit -------------------------------------------------------

std::size_t codePoints(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    return count;
}

// True when every multi-byte sequence in `text` is complete.
bool wholeSequences(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80u ? 1 : lead < 0xE0u ? 2 : lead < 0xF0u ? 3 : 4;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0u) != 0x80u) return false;
        i += length;
    }
    return true;
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Over-long lines are cut at 127 characters, counting each UTF-8 sequence as one and never
// splitting one, whether the line is plain text or a filled format.
TEST(SkinCheckText, LinesAreCutAt127CharactersOnWholeSequences) {
    const std::string longPlain = "x" + repeat("ё", 200);   // 2-byte sequences after one ASCII
    const std::string longFormat = repeat("…", 60) + "%+.0f%%" + repeat("°", 100);  // 3- and 2-byte
    std::array<const char*, 27> table = lumetra::kFaceEnglish;
    table[21] = longPlain.c_str();
    table[25] = longFormat.c_str();

    const std::string text = skinCheckText(summaryOf(0, 1.5f, 0), table);
    const std::size_t split = text.find('\n');
    ASSERT_NE(split, std::string::npos);
    const std::string first = text.substr(0, split), second = text.substr(split + 1);

    EXPECT_EQ(first, "x" + repeat("ё", 126));
    EXPECT_EQ(second, repeat("…", 60) + "+50%" + repeat("°", 63));
    for (const std::string& line : {first, second}) {
        EXPECT_EQ(codePoints(line), 127u);
        EXPECT_TRUE(wholeSequences(line));
    }
}

// Filled formats may grow past the buffer snprintf writes into; the cut still lands on
// whole characters.
TEST(FormatSkinCheckLine, LongFillsAreCutOnWholeCharacters) {
    struct Case {
        std::string format;
        double value;
    };
    const Case cases[] = {
        {"%.0f°", 1e300},                       // 301 digits, then the degree sign
        {repeat("ж", 126) + "%.0f", 12345},     // the number starts at the limit
        {repeat("€", 300) + "%.0f", 1},         // 900 bytes of 3-byte characters
        {"Saturation change %+.0f%%", 0.0},
    };
    for (const Case& c : cases) {
        const std::string line = formatSkinCheckLine(c.format.c_str(), c.value);
        EXPECT_LE(codePoints(line), 127u) << c.format;
        EXPECT_TRUE(wholeSequences(line)) << c.format;
    }
    EXPECT_EQ(formatSkinCheckLine((repeat("ж", 126) + "%.0f").c_str(), 12345), repeat("ж", 126) + "1");
    EXPECT_EQ(formatSkinCheckLine((repeat("€", 300) + "%.0f").c_str(), 1), repeat("€", 127));
}

TEST(TruncateUtf8, KeepsWholeSequencesOnly) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"", 5, ""},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"ёж", 1, "ё"},
        {"°…", 2, "°…"},
        {"a\xD1", 5, "a"},             // a sequence cut off by the end of the text
        {"a\xE2\x80", 5, "a"},
        {"\xF0\x9F\x99\x82z", 1, "\xF0\x9F\x99\x82"},  // a 4-byte character counts once
    };
    for (const Case& c : cases) EXPECT_EQ(truncateUtf8(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
}

}  // namespace
}  // namespace plab::skin
