#pragma once
// JSON string literals read by the style reader itself. The JSON library's lexer takes each
// character through several calls and keeps the text twice; for the strings a style carries
// whole (an embedded LUT of tens of megabytes) that costs seconds. These are decoded here in
// bulk and handed to the library's reader as empty literals.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plab::style {

// A string literal taken out of the text, by its place among all the text's string literals
// (keys included, counted from 0), with its decoded value.
struct TakenString {
    std::size_t ordinal = 0;
    std::string value;
};

struct TakenStrings {
    std::string text;                  // the text with each taken literal as ""
    std::vector<TakenString> strings;  // in the text's order
    // Set when a taken literal is not valid JSON: the reason and the byte offset in the
    // original text where it goes wrong.
    std::string error;
    std::size_t errorAt = 0;
};

// Literals whose content is longer than minimumLength bytes. An unterminated literal is left
// to the JSON reader, which reports it.
TakenStrings takeLongStrings(std::string_view text, std::size_t minimumLength);

}  // namespace plab::style
