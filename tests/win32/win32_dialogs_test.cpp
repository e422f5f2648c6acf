// The file dialogs' type lists, made from the filter lists of the text tables. The dialogs
// themselves are not opened here.

#include "app/win32/win32_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::win32shell {
namespace {

using namespace std::string_literals;

TEST(DialogFilters, ListsBecomeDescriptionAndPatternPairs) {
    struct Case {
        const char* name;
        std::string list;  // with its NULs; the final one is the string's own
        std::vector<DialogFilter> expected;
    };
    const std::vector<Case> cases = {
        {"empty", ""s, {}},
        {"one pair", "Style (*.lumetra)\0*.lumetra\0"s, {{L"Style (*.lumetra)", L"*.lumetra"}}},
        {"several, patterns kept as they are",
         "JPEG image\0*.jpg;*.jpeg\0PNG image\0*.png\0All pictures\0*.jpg;*.jpeg;*.png\0"s,
         {{L"JPEG image", L"*.jpg;*.jpeg"}, {L"PNG image", L"*.png"}, {L"All pictures", L"*.jpg;*.jpeg;*.png"}}},
        {"non-ASCII description",
         "\xD0\x98\xD0\xB7\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F"
         " \xE2\x80\x94 PNG\0*.png\0"s,
         {{L"\u0418\u0437\u043E\u0431\u0440\u0430\u0436\u0435\u043D\u0438\u044F \u2014 PNG", L"*.png"}}},
        {"a description without patterns lists every file", "LUT\0"s, {{L"LUT", L"*.*"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(dialogFilters(c.list.c_str()), c.expected) << c.name;
    EXPECT_TRUE(dialogFilters(nullptr).empty());
}

}  // namespace
}  // namespace lumetra::win32shell
