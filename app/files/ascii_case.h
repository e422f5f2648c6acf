#pragma once
// Letter case of the ASCII letters alone, for file extensions: a locale's own rules (a Turkish
// dotless i, bytes of UTF-8 sequences read as Latin-1 letters) must not apply to them.

#include <algorithm>
#include <string>
#include <string_view>

namespace lumetra {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

// Whether text ends with suffix, ASCII letters compared without their case. UTF-8 is safe
// here: the bytes of a multi-byte sequence are never ASCII.
constexpr bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

}  // namespace lumetra
