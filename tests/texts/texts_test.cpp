// Interface text tables: shape, encoding, format strings, filter lists and the language rule.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/texts/texts.h"

namespace lumetra {
namespace {

using Slots = std::span<const char* const>;

// name is more than a label: isFilterList and the expected conversions find their table by it, so
// a renamed entry would lose its special treatment without a compile error.
struct TablePair {
    const char* name;
    Slots english;
    Slots russian;
    // Written by hand instead of taken from the arrays, so a slot added to or lost from both
    // languages at once still fails the count test.
    std::size_t expectedSize;
};

// Tests that loop over the tables take them from here, so a new table gets those checks once it
// has an entry. The static vector is built on the first call, and its spans only point at the
// tables.
const std::vector<TablePair>& allTables() {
    static const std::vector<TablePair> tables = {
        {"main", kEnglish, kRussian, 30},
        {"grade", kGradeEnglish, kGradeRussian, 36},
        {"face", kFaceEnglish, kFaceRussian, 27},
        {"makeup", kMakeupEnglish, kMakeupRussian, 16},
        {"HSL", kHslEnglish, kHslRussian, 11},
        {"tools", kToolsEnglish, kToolsRussian, 10},
        {"photo", kPhotoEnglish, kPhotoRussian, 15},
    };
    return tables;
}

// Slots holding NUL-separated dialog filter lists rather than one string.
bool isFilterList(std::string_view table, std::size_t slot) {
    // The slot numbers must follow the tables. A filter list not named here would be read by
    // slotBytes as a plain string and checked only up to its first NUL.
    return (table == "grade" && (slot == 17 || slot == 18)) ||
           (table == "photo" && (slot == 0 || slot == 1));
}

// A filter list's bytes up to and including the NUL that ends its last entry (the terminating
// NUL after it is left out), so it compares equal to string_view(literal, sizeof literal - 1).
std::string_view filterListBytes(const char* list) {
    // Stops at the first of two NULs in a row. For "A\0*.a\0" the bytes are A, NUL, *, ., a, NUL
    // and the implicit NUL, so i ends at 5 and six bytes are returned. Nothing else bounds the
    // loop, so the list must end in a double NUL.
    std::size_t i = 0;
    while (list[i] != '\0' || list[i + 1] != '\0') ++i;
    return {list, i + 1};
}

// The bytes a slot really holds: a whole filter list, or a plain NUL-terminated string.
std::string_view slotBytes(std::string_view table, std::size_t slot, const char* text) {
    // The plain conversion measures up to the first NUL, which in a filter list is only the end of
    // the first description.
    return isFilterList(table, slot) ? filterListBytes(text) : std::string_view(text);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequences.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Where char is signed, a byte such as 0xD0 is negative and would pass the ASCII
        // comparison below, hence the cast.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        // NUL counts as ASCII too, so the separators inside a filter list are accepted.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // The range starts at 0xC2 because 0xC0 and 0xC1 could only encode values below 0x80.
            // Two-byte forms therefore need no overlong check further down.
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
        } else {
            // Reached by a continuation byte with no lead (0x80 to 0xBF), by 0xC0 and 0xC1, and by
            // 0xF5 and above.
            return false;
        }
        // Must come before the loop, which reads length - 1 bytes after the lead without checking
        // the end again.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            // Each continuation byte adds six bits. The dash E2 80 94 starts as 0x2, becomes 0x80
            // and ends as 0x2014.
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // The least value that really needs this length. E0 80 AF decodes to 0x2F, far below
        // 0x800, so it is an overlong form. The value chosen for length 2 is not used, as the next
        // line skips that case.
        const char32_t smallest = length == 3 ? 0x800 : 0x10000;
        if (length > 2 && codePoint < smallest) return false;
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
        // The lead byte F4 alone does not settle this: F4 90 80 80 decodes to 0x110000, one past
        // the limit.
        if (codePoint > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

// Checks the checker the table tests rely on. The six malformed samples each leave isValidUtf8
// through a different return, so dropping one of its conditions makes a line here fail.
TEST(Utf8Check, RejectsMalformedText) {
    EXPECT_TRUE(isValidUtf8("Камера — «Авто» …"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(isValidUtf8("\xE0\x80\xAF"));      // overlong, three bytes
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xD0"));              // truncated
    EXPECT_FALSE(isValidUtf8("\xCA\xE0\xEC"));      // Windows-1251 bytes
}

// printf conversions in order, "%%" included, e.g. {"%+.0f", "%%"}.
std::vector<std::string> conversions(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // Skips flags, width, precision and length modifiers, so end lands on the conversion
        // letter. A space is a flag as well, so a bare percent sign in prose, as in "5% of", is
        // reported as "% o".
        std::size_t end = i + 1;
        while (end < text.size() && std::string_view("-+ #0123456789.hlLzjt").find(text[end]) !=
                                        std::string_view::npos)
            ++end;
        // The count includes the conversion letter. If the text ends straight after the '%',
        // substr shortens the count and the lone sign is still reported.
        found.emplace_back(text.substr(i, end + 1 - i));
        // Continues after the conversion letter. Without this the second sign of "%%" would be
        // taken as the start of another conversion.
        i = end;
    }
    return found;
}

TEST(TextTables, HaveTheirSlotCountInBothLanguages) {
    for (const TablePair& table : allTables()) {
        EXPECT_EQ(table.english.size(), table.expectedSize) << table.name;
        // Compared with the English size, because later tests index both languages with one slot
        // number.
        EXPECT_EQ(table.russian.size(), table.english.size()) << table.name;
    }
}

TEST(TextTables, EverySlotIsNonEmptyCleanUtf8) {
    for (const TablePair& table : allTables()) {
        for (const Slots texts : {table.english, table.russian}) {
            for (std::size_t slot = 0; slot < texts.size(); ++slot) {
                // Adds the table and slot to failure messages, since the checks below are shared
                // by all slots.
                SCOPED_TRACE(std::string(table.name) + " " + std::to_string(slot));
                // Must be an ASSERT: slotBytes would read through a null pointer on the next line.
                ASSERT_NE(texts[slot], nullptr);
                const std::string_view text = slotBytes(table.name, slot, texts[slot]);
                EXPECT_FALSE(text.empty());
                EXPECT_TRUE(isValidUtf8(text));
                // Typing stand-ins for the real characters, or a doubled escape, is the usual
                // copying fault.
                EXPECT_EQ(text.find("..."), std::string_view::npos) << text;
                EXPECT_EQ(text.find("<<"), std::string_view::npos) << text;
                EXPECT_EQ(text.find('"'), std::string_view::npos) << text;
                // A doubled escape such as "\\n" leaves a real backslash in the text, where a
                // correct one leaves a line break.
                EXPECT_EQ(text.find('\\'), std::string_view::npos) << text;
                EXPECT_EQ(text.find('\r'), std::string_view::npos) << text;
            }
        }
    }
}

// The same arguments are printed whichever language is chosen. A missing, extra or reordered
// conversion in one translation would make printf read an argument as the wrong type, or one that
// was never passed.
TEST(TextTables, FormatStringsHaveTheSameConversionsInBothLanguages) {
    struct Expected {
        std::string_view table;
        std::size_t slot;
        std::vector<std::string> conversions;
    };
    const std::vector<Expected> formats = {
        {"face", 23, {"%.0f"}},
        {"face", 24, {"%.0f"}},
        {"face", 25, {"%+.0f", "%%"}},
        {"face", 26, {"%.0f", "%%"}},
    };
    for (const TablePair& table : allTables()) {
        for (std::size_t slot = 0; slot < table.english.size(); ++slot) {
            SCOPED_TRACE(std::string(table.name) + " " + std::to_string(slot));
            // Stays empty for a slot that formats does not list, so a stray '%' in an ordinary
            // text fails as well.
            std::vector<std::string> expected;
            for (const Expected& format : formats)
                if (format.table == table.name && format.slot == slot) expected = format.conversions;
            EXPECT_EQ(conversions(table.english[slot]), expected);
            EXPECT_EQ(conversions(table.russian[slot]), expected);
        }
    }
}

// The arguments reach snprintf unchanged, so the caller must pass the exact type the pattern
// expects: a double for "%.0f", an unsigned long for kErrorCodeFormat.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    // The printed text must stay below 256 bytes. snprintf returns the full length even when it
    // cuts the output, and that length is used to build the string.
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

TEST(TextTables, FormatStringsPrintAsShown) {
    // "%.0f" rounds to the nearest whole number, so 7.6 prints as 8.
    EXPECT_EQ(format(kFaceEnglish[23], 7.6), "Yellow-green shift 8°");
    EXPECT_EQ(format(kFaceRussian[24], 12.0), "Отлив в красно-пурпурный 12°");
    // The plus sign comes from the '+' flag and the final percent sign from "%%": 12.4 gives "+12"
    // and then "%".
    EXPECT_EQ(format(kFaceEnglish[25], 12.4), "Saturation change +12%");
    EXPECT_EQ(format(kFaceRussian[25], -3.0), "Изменение насыщенности -3%");
    EXPECT_EQ(format(kFaceEnglish[26], 0.0), "Clipped highlights 0%");
    EXPECT_EQ(format(kFaceRussian[26], 41.0), "Пересвет на лице 41%");

    EXPECT_EQ(format(fixed_texts::kWholeFpsFormat, 30.0), " · 30 FPS");
    EXPECT_EQ(format(fixed_texts::kFractionalFpsFormat, 29.97), " · 29.97 FPS");
    // A negative int32 code must still print as eight digits (see kErrorCodeFormat).
    const std::int32_t accessDenied = static_cast<std::int32_t>(0x80070005u);
    // The step through uint32_t matters where unsigned long has 64 bits: converting the negative
    // value directly would extend its sign and print FFFFFFFF80070005.
    EXPECT_EQ(format(fixed_texts::kErrorCodeFormat,
                     static_cast<unsigned long>(static_cast<std::uint32_t>(accessDenied))),
              "  [0x80070005]");
    // A short code shows the zero padding: 1F is filled up to eight digits.
    EXPECT_EQ(format(fixed_texts::kErrorCodeFormat, 0x1FUL), "  [0x0000001F]");
}

TEST(TextTables, ExactTextsInBothLanguages) {
    struct Case {
        const char* actual;
        std::string_view expected;
    };
    // File errors are checked for five kinds in both languages. Photo errors take one language per
    // kind, alternating, so each of those rows checks the kind's slot and one translation
    // together.
    const std::vector<Case> cases = {
        // File error messages by the error's kind.
        {text(kGradeEnglish, fileErrorText(0)), "Could not open the file dialog."},
        {text(kGradeEnglish, fileErrorText(1)), "Could not read the file."},
        {text(kGradeEnglish, fileErrorText(2)), "Could not save the file."},
        {text(kGradeEnglish, fileErrorText(3)), "Could not read the style."},
        {text(kGradeEnglish, fileErrorText(4)), "Could not load the LUT."},
        {text(kGradeRussian, fileErrorText(0)), "Не удалось открыть диалог выбора файла."},
        {text(kGradeRussian, fileErrorText(1)), "Не удалось прочитать файл."},
        {text(kGradeRussian, fileErrorText(2)), "Не удалось сохранить файл."},
        {text(kGradeRussian, fileErrorText(3)), "Не удалось прочитать стиль."},
        {text(kGradeRussian, fileErrorText(4)), "Не удалось загрузить LUT."},
        // Photo errors by their kind.
        {text(kPhotoEnglish, photoErrorText(0)), "Could not open this photo."},
        {text(kPhotoRussian, photoErrorText(1)), "Фото слишком большое. Выберите изображение до 64 мегапикселей."},
        {text(kPhotoEnglish, photoErrorText(2)), "Choose a PNG or JPEG file."},
        {text(kPhotoRussian, photoErrorText(3)), "Не удалось сохранить фото."},
        {text(kPhotoEnglish, photoErrorText(4)), "Choose a different name to preserve the original."},
        // Photo editor.
        {kPhotoEnglish[2], "Lumetra \xE2\x80\x94 Photo"},
        {kPhotoRussian[2], "Lumetra \xE2\x80\x94 Фото"},
        {kPhotoEnglish[5], "Export photo\xE2\x80\xA6"},
        {kPhotoRussian[7], "Экспорт\xE2\x80\xA6"},
        {kPhotoEnglish[11], "The photo is too large. Use an image up to 64 megapixels."},
        {kPhotoRussian[11], "Фото слишком большое. Выберите изображение до 64 мегапикселей."},
        {kPhotoEnglish[14], "Choose a different name to preserve the original."},
        {kPhotoRussian[14], "Выберите другое имя, чтобы сохранить оригинал."},
        // Unicode punctuation, spelled out byte by byte.
        {kEnglish[8], "Open photo\xE2\x80\xA6"},
        {kRussian[4], "Камера вернулась в режим \xC2\xAB" "Авто\xC2\xBB."},
        {kFaceEnglish[19],
         "Green: in range \xC2\xB7 Yellow: visible shift \xC2\xB7 Red: strong shift or clipping"},
        {kMakeupRussian[7], "Растушёвка"},
        {fixed_texts::kNoCamera, "\xE2\x80\x94"},
        {fixed_texts::kTimes, " \xC3\x97 "},
        {fixed_texts::kObsHelpCaption, "Lumetra \xC2\xB7 OBS"},
    };
    // Wrapping the pointer in a string_view compares characters; two bare pointers would compare
    // addresses.
    for (const Case& c : cases) EXPECT_EQ(std::string_view(c.actual), c.expected);
}

TEST(TextTables, HowToConnectNamesTheOutputWindowAndKeepsItsParagraphs) {
    const std::string_view english = kEnglish[12];
    const std::string_view russian = kRussian[12];
    // The quotation marks differ by language, curly in English and angled in Russian, but the
    // window name between them must be identical because the user looks for it in OBS.
    EXPECT_NE(english.find("select \xE2\x80\x9CLumetra \xE2\x80\x94 OBS Output\xE2\x80\x9D."),
              std::string_view::npos);
    EXPECT_NE(russian.find("\xC2\xABLumetra \xE2\x80\x94 OBS Output\xC2\xBB"),
              std::string_view::npos);
    // Searching across the "\n\n" ties the end of one paragraph to the start of the next, so a
    // lost blank line fails here.
    EXPECT_NE(english.find("unminimized.\n\nFor a video call"), std::string_view::npos);
    EXPECT_NE(russian.find("его.\n\nДля видеозвонка"), std::string_view::npos);
    // Checking the ending catches a text cut short, which the searches above would miss.
    EXPECT_TRUE(english.ends_with("in the call app."));
    EXPECT_TRUE(russian.ends_with("в приложении для звонков."));
}

TEST(TextTables, FilterListsKeepEveryEntryAndTheirDoubleNulEnd) {
    struct Case {
        const char* actual;
        std::string_view expected;  // whole list with its separators, final terminator left out
    };
// sizeof counts the embedded NULs, and the - 1 drops only the implicit terminator. "3D LUT
// (*.cube)\0*.cube\0" gives 15 + 1 + 6 + 1 = 23 bytes, where a plain string_view would stop after
// 15.
#define LIST(literal) std::string_view(literal, sizeof(literal) - 1)
    const std::vector<Case> cases = {
        {kGradeEnglish[17], LIST("Lumetra style (*.json)\0*.json\0")},
        {kGradeRussian[17], LIST("Стиль Lumetra (*.json)\0*.json\0")},
        {kGradeEnglish[18], LIST("3D LUT (*.cube)\0*.cube\0")},
        {kGradeRussian[18], LIST("3D LUT (*.cube)\0*.cube\0")},
        {kPhotoEnglish[0], LIST("PNG and JPEG photos\0*.png;*.jpg;*.jpeg\0")},
        {kPhotoRussian[0], LIST("Фотографии PNG и JPEG\0*.png;*.jpg;*.jpeg\0")},
        {kPhotoEnglish[1], LIST("PNG image (*.png)\0*.png\0JPEG image (*.jpg)\0*.jpg;*.jpeg\0")},
        {kPhotoRussian[1], LIST("Изображение PNG (*.png)\0*.png\0"
                                "Изображение JPEG (*.jpg)\0*.jpg;*.jpeg\0")},
    };
#undef LIST
    for (const Case& c : cases) {
        const std::string_view actual = filterListBytes(c.actual);
        EXPECT_EQ(actual, c.expected);
        EXPECT_EQ(actual.back(), '\0');
        EXPECT_EQ(c.actual[actual.size()], '\0');  // the list's empty closing entry
    }
}

TEST(FileFilters, SplitIntoDescriptionAndPatterns) {
    const std::vector<FileFilter> save = fileFilters(kPhotoEnglish[1]);
    // An ASSERT, because the lines below index both entries. The list holds four strings, which
    // pair up into two filters.
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0].description, "PNG image (*.png)");
    EXPECT_EQ(save[0].patterns, "*.png");
    EXPECT_EQ(save[1].description, "JPEG image (*.jpg)");
    EXPECT_EQ(save[1].patterns, "*.jpg;*.jpeg");

    EXPECT_TRUE(fileFilters(nullptr).empty());
    // An empty literal has a single NUL, so the split has to stop at the first byte without
    // looking for a second.
    EXPECT_TRUE(fileFilters("").empty());
    // A description without patterns stops at the list's end instead of reading beyond it.
    const std::vector<FileFilter> dangling = fileFilters("Images\0");
    // The literal holds its written NUL and the implicit one. The second stands where the patterns
    // would begin, so they come out empty.
    ASSERT_EQ(dangling.size(), 1u);
    EXPECT_EQ(dangling[0].description, "Images");
    EXPECT_TRUE(dangling[0].patterns.empty());
}

TEST(FileFilters, PatternsAreTheSameInBothLanguages) {
    for (const TablePair& table : allTables()) {
        for (std::size_t slot = 0; slot < table.english.size(); ++slot) {
            if (!isFilterList(table.name, slot)) continue;
            SCOPED_TRACE(std::string(table.name) + " " + std::to_string(slot));
            const std::vector<FileFilter> english = fileFilters(table.english[slot]);
            const std::vector<FileFilter> russian = fileFilters(table.russian[slot]);
            // The loop below indexes both vectors up to the English size, so unequal sizes must
            // end the test here.
            ASSERT_EQ(english.size(), russian.size());
            for (std::size_t i = 0; i < english.size(); ++i) {
                EXPECT_FALSE(english[i].patterns.empty());
                // Descriptions are translated, but patterns decide which files the dialog shows,
                // so they may not vary with the language.
                EXPECT_EQ(english[i].patterns, russian[i].patterns);
            }
        }
    }
}

TEST(TextTables, BuiltinStyleNamesAreTranslatedOnlyWhereTheyAreWords) {
    for (std::size_t slot = 24; slot <= 35; ++slot) {
        // Slots 25, 26 and 31 to 35 must read the same in both languages; 24 and 27 to 30 must
        // differ. The comparison works both ways, so a translated proper name fails just as an
        // untranslated word does.
        const bool sameName = slot == 25 || slot == 26 || slot >= 31;
        EXPECT_EQ(std::string_view(kGradeEnglish[slot]) == kGradeRussian[slot], sameName)
            << "grade " << slot << ": " << kGradeEnglish[slot];
    }
}

TEST(Language, RussianForAnyRussianLocaleOnly) {
    struct Case {
        std::string_view locale;
        Language expected;
    };
    // "ru" has to be the whole language part, in either case, followed by the end or a separator.
    // "rue_SK" shares the prefix but is another language, "r" is too short, and "_RU" names only a
    // country.
    const std::vector<Case> cases = {
        {"ru_RU", Language::russian},      {"ru-RU", Language::russian},
        {"ru", Language::russian},         {"ru_MD", Language::russian},
        {"ru_UA", Language::russian},      {"ru_RU.UTF-8", Language::russian},
        {"ru@latin", Language::russian},   {"RU_ru", Language::russian},
        {"uk_UA", Language::english},      {"be_BY", Language::english},
        {"en_US", Language::english},      {"rue_SK", Language::english},
        {"r", Language::english},          {"C", Language::english},
        {"", Language::english},           {"_RU", Language::english},
    };
    // The quotes keep the empty locale visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(languageForLocaleName(c.locale), c.expected) << '"' << c.locale << '"';
}

// Windows language identifiers: the primary language is the low 10 bits, the country the
// upper six, so every Russian variant and nothing else is Russian.
TEST(Language, RussianFromTheWindowsLanguageIdInAnyCountry) {
    struct Case {
        std::uint16_t languageId;
        Language expected;
    };
    // Keeping the low 10 bits means masking with 0x3FF: 0x0819 and 0xFC19 both give 0x19, like
    // 0x0419, while 0x0418 gives 0x18 and 0x041A gives 0x1A.
    const std::vector<Case> cases = {
        {0x0419, Language::russian},  // ru-RU
        {0x0819, Language::russian},  // ru-MD
        {0x0019, Language::russian},  // Russian without a country
        {0x0409, Language::english},  // en-US
        {0x0422, Language::english},  // uk-UA
        {0x0423, Language::english},  // be-BY
        {0x0000, Language::english},  // neutral
        {0x0418, Language::english},  // ro-RO, one below
        {0x041A, Language::english},  // hr-HR, one above
        {0xFC19, Language::russian},  // every country bit set
    };
    for (const Case& c : cases) EXPECT_EQ(languageForLanguageId(c.languageId), c.expected) << std::hex << c.languageId;
}

// Addresses are compared, not contents, so each function must return a reference to the table
// itself and a swapped language or table cannot go unnoticed.
TEST(Language, PicksTheMatchingVariantOfEveryTable) {
    EXPECT_EQ(&mainTexts(Language::english), &kEnglish);
    EXPECT_EQ(&mainTexts(Language::russian), &kRussian);
    EXPECT_EQ(&gradeTexts(Language::english), &kGradeEnglish);
    EXPECT_EQ(&gradeTexts(Language::russian), &kGradeRussian);
    EXPECT_EQ(&faceTexts(Language::english), &kFaceEnglish);
    EXPECT_EQ(&faceTexts(Language::russian), &kFaceRussian);
    EXPECT_EQ(&makeupTexts(Language::english), &kMakeupEnglish);
    EXPECT_EQ(&makeupTexts(Language::russian), &kMakeupRussian);
    EXPECT_EQ(&hslTexts(Language::english), &kHslEnglish);
    EXPECT_EQ(&hslTexts(Language::russian), &kHslRussian);
    EXPECT_EQ(&toolsTexts(Language::english), &kToolsEnglish);
    EXPECT_EQ(&toolsTexts(Language::russian), &kToolsRussian);
    EXPECT_EQ(&photoTexts(Language::english), &kPhotoEnglish);
    EXPECT_EQ(&photoTexts(Language::russian), &kPhotoRussian);
}

// These texts have no translated pair and are not in allTables, so they are listed by hand; a new
// constant needs a line here to be checked.
TEST(FixedTexts, AreCleanUtf8) {
    for (const std::string_view text :
         {fixed_texts::kAppName, fixed_texts::kObsHelpCaption, fixed_texts::kObsHeading,
          fixed_texts::kLutHeading, fixed_texts::kHslBadge, fixed_texts::kNoCamera,
          fixed_texts::kSeparator, fixed_texts::kTimes, fixed_texts::kWholeFpsFormat,
          fixed_texts::kFractionalFpsFormat, fixed_texts::kFpsSuffix,
          fixed_texts::kErrorCodeFormat, fixed_texts::kPlusSign,
          fixed_texts::kInitialSliderValue, fixed_texts::kInitialStrength,
          fixed_texts::kDefaultStyleFileName, fixed_texts::kDefaultLookFileName,
          fixed_texts::kStyleExtension, fixed_texts::kLutExtension,
          fixed_texts::kPhotoExportSuffix, fixed_texts::kPngExtension,
          fixed_texts::kJpgExtension, fixed_texts::kJpegExtension}) {
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(isValidUtf8(text)) << text;
    }
}

}  // namespace
}  // namespace lumetra
