#pragma once
// UTF-8 as RFC 3629 has it: the byte sequences text readers accept, and how code points
// are written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plsh {

// The length of the valid UTF-8 sequence at the start of `bytes` (1 for ASCII): 0 when the
// bytes there are invalid, -1 when they are a valid beginning that runs past the end.
inline int utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    int length = 0;
    std::uint8_t low = 0x80;   // the allowed range of the second byte, which rules out
    std::uint8_t high = 0xBF;  // overlong forms, surrogates and code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size()) return -1;
        const std::uint8_t next = byte(static_cast<std::size_t>(i));
        const std::uint8_t min = i == 1 ? low : std::uint8_t{0x80};
        const std::uint8_t max = i == 1 ? high : std::uint8_t{0xBF};
        if (next < min || next > max) return 0;
    }
    return length;
}

// Appends code point `code` (at most U+10FFFF, no surrogate) to `out` as UTF-8.
inline void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace plsh
