/*
 * Checks the conversion between UTF-8 and UTF-16 both ways: valid text survives the round trip,
 * and malformed input gives empty text instead of a partial result.
 */
#include <gtest/gtest.h>

#include "app/files/text_encoding.h"

namespace lumetra {
namespace {

TEST(TextEncoding, ValidTextRoundTrips) {
    for (const std::string& text : std::initializer_list<std::string>{"", "plain.cube", "Кино 303", "look 😀.cube", "\xE2\x82\xAC", std::string("a\0b", 3)}) {
        const std::u16string wide = wideText(text);
        EXPECT_EQ(utf8Text(wide), text);
    }
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(wideText("😀"), u"\xD83D\xDE00");
    EXPECT_EQ(wideText("Ж"), u"Ж");
}

TEST(TextEncoding, InvalidInputGivesEmptyText) {
    // In order: a stray continuation byte, a cut sequence, an overlong slash, an encoded
    // surrogate, a value above U+10FFFF, another cut sequence and a byte UTF-8 never uses.
    for (const char* bad : {"\x80", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"}) {
        EXPECT_TRUE(wideText(bad).empty()) << bad;
    }
    EXPECT_TRUE(utf8Text(u"\xD83D").empty()) << "unpaired high surrogate";
    EXPECT_TRUE(utf8Text(u"\xDE00x").empty()) << "lone low surrogate";
}

}  // namespace
}  // namespace lumetra
