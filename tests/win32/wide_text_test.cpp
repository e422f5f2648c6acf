// UTF-8 to UTF-16 and back: every text the window shows or a dialog returns passes here.

#include "app/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::win32shell {
namespace {

using namespace std::string_literals;

// Checks widen and narrow against fixed pairs of texts. Valid text must convert exactly in both
// directions; broken input must come back with U+FFFD in place of the fault and the rest
// preserved.
TEST(WideText, ValidTextsConvertBothWays) {
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
    // The s suffix keeps the length of the text with the embedded NUL; a plain literal would end
    // at "a" and test nothing.
    const std::vector<Case> cases = {
        {"empty", "", L""},
        {"ascii", "Lumetra", L"Lumetra"},
        {"em dash", "Lumetra \xE2\x80\x94 OBS Output", L"Lumetra \u2014 OBS Output"},
        {"cyrillic", "\xD0\xA1\xD1\x82\xD0\xB8\xD0\xBB\xD0\xB8", L"\u0421\u0442\u0438\u043B\u0438"},
        {"outside the basic plane", "\xF0\x9F\x8E\xA8", L"\U0001F3A8"},
        {"embedded nul", "a\0b"s, L"a\0b"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widen(c.utf8), c.wide) << c.name;
        EXPECT_EQ(narrow(c.wide), c.utf8) << c.name;
    }
}

TEST(WideText, BrokenSequencesAreReplacedNotFatal) {
    struct Case {
        const char* name;
        std::string utf8;
    };
    // The literals are split because a hex escape takes in every hex digit that follows, and b is
    // one.
    const std::vector<Case> cases = {
        {"stray byte",
         "a\xFF"
         "b"},
        {"cut sequence at the end", "ab\xE2\x80"},
        {"continuation byte alone",
         "a\x80"
         "b"},
        {"overlong slash",
         "a\xC0\xAF"
         "b"},
    };
    for (const Case& c : cases) {
        const std::wstring wide = widen(c.utf8);
        // Only the presence of a replacement is required, since one broken sequence may produce
        // several. The single stray byte below is checked exactly.
        EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos) << c.name;
        EXPECT_EQ(wide.front(), L'a') << c.name << ": the text before the fault is kept";
    }
    EXPECT_EQ(widen("a\xFF"
                    "b"),
              L"a\uFFFDb");
    // A lone surrogate has no UTF-8 form: it becomes U+FFFD.
    EXPECT_EQ(narrow(L"x\xD800y"), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace lumetra::win32shell
