#pragma once
// Strict conversions between UTF-8 and UTF-16: invalid input (bad sequences, overlong
// forms, surrogates in UTF-8, unpaired surrogates in UTF-16) gives an empty result.

#include <string>
#include <string_view>

namespace lumetra {

std::u16string wideText(std::string_view utf8);
std::string utf8Text(std::u16string_view utf16);

}  // namespace lumetra
