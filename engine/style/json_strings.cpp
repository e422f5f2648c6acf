#include "engine/style/json_strings.h"

#include <cstdint>
#include <optional>

#include "engine/core/utf8.h"

namespace plab::style {

namespace {

// Where the literal opening at text[open] closes (its closing quote), or npos.
std::size_t closingQuote(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::optional<std::uint32_t> hexUnit(std::string_view body, std::size_t at) {
    if (at + 4 > body.size()) return std::nullopt;
    std::uint32_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = body[i];
        unit <<= 4;
        if (c >= '0' && c <= '9') {
            unit |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            unit |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            unit |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return unit;
}

struct Decoded {
    std::string value;
    std::string error;       // empty when the literal is valid
    std::size_t errorAt = 0;  // in body
};

// The value of a literal's body (between its quotes), by the JSON rules.
Decoded decode(std::string_view body) {
    Decoded d;
    d.value.reserve(body.size());
    const auto fail = [&](std::size_t at, std::string why) {
        d.error = std::move(why);
        d.errorAt = at;
        return std::move(d);
    };
    std::size_t i = 0;
    while (i < body.size()) {
        // Plain characters go over in one piece.
        std::size_t plain = i;
        while (plain < body.size()) {
            const auto c = static_cast<unsigned char>(body[plain]);
            if (c < 0x20 || c >= 0x80 || c == '\\') break;
            ++plain;
        }
        d.value.append(body.substr(i, plain - i));
        i = plain;
        if (i == body.size()) break;
        const auto c = static_cast<unsigned char>(body[i]);
        if (c < 0x20) {
            static const char* const kHex = "0123456789ABCDEF";
            return fail(i, std::string("invalid string: control character U+00") + kHex[c >> 4] + kHex[c & 15] +
                               " must be escaped");
        }
        if (c >= 0x80) {
            const int length = plsh::utf8SequenceLength(body.substr(i));
            if (length <= 0) return fail(i, "invalid string: ill-formed UTF-8 byte");
            d.value.append(body.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
            continue;
        }
        // A backslash.
        if (i + 1 >= body.size()) return fail(i, "invalid string: forbidden character after backslash");
        const char escaped = body[i + 1];
        const char* const simple = "\"\\/bfnrt";
        const char* const meaning = "\"\\/\b\f\n\r\t";
        bool done = false;
        for (int k = 0; k < 8; ++k) {
            if (escaped == simple[k]) {
                d.value += meaning[k];
                i += 2;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (escaped != 'u') return fail(i, "invalid string: forbidden character after backslash");
        const std::optional<std::uint32_t> unit = hexUnit(body, i + 2);
        if (!unit) return fail(i, "invalid string: '\\u' must be followed by 4 hex digits");
        std::uint32_t code = *unit;
        i += 6;
        if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail(i - 6, "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            const std::optional<std::uint32_t> next =
                i + 1 < body.size() && body[i] == '\\' && body[i + 1] == 'u' ? hexUnit(body, i + 2) : std::nullopt;
            if (!next || *next < 0xDC00 || *next > 0xDFFF) {
                return fail(i - 6, "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (*next - 0xDC00);
            i += 6;
        }
        plsh::appendUtf8(d.value, code);
    }
    return d;
}

}  // namespace

TakenStrings takeLongStrings(std::string_view text, std::size_t minimumLength) {
    TakenStrings taken;
    std::size_t ordinal = 0;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        const std::size_t close = closingQuote(text, i);
        if (close == std::string_view::npos) break;
        const std::string_view body = text.substr(i + 1, close - i - 1);
        if (body.size() > minimumLength) {
            Decoded decoded = decode(body);
            if (!decoded.error.empty()) {
                taken.error = std::move(decoded.error);
                taken.errorAt = i + 1 + decoded.errorAt;
                return taken;
            }
            if (taken.text.empty()) taken.text.reserve(text.size() / 2);
            taken.text.append(text.substr(copied, i - copied)).append("\"\"");
            copied = close + 1;
            taken.strings.push_back({ordinal, std::move(decoded.value)});
        }
        ++ordinal;
        i = close;
    }
    if (!taken.strings.empty()) taken.text.append(text.substr(copied));
    return taken;
}

}  // namespace plab::style
