#pragma once
// The JSON flavour of style files: objects keep their key order, so a file written back
// keeps the layout it was read with.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plab::style {

using Json = nlohmann::ordered_json;

// Parses without exceptions and without comments. Documents nested deeper than
// kMaxJsonDepth are refused: copying and writing JSON recurse once per level, so an
// absurdly deep file would otherwise exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;
// A number beyond the range of a double (1e400) reads as ±1e308, so that one absurd value
// is a problem of that value and not of the whole text.
std::optional<Json> parseJson(std::string_view text);

// Why parseJson refuses a text: where the reader stopped and what it expected there, e.g.
// "line 3, column 14: syntax error while parsing object - unexpected '}'; expected string
// literal". Empty for a text it accepts.
std::string jsonError(std::string_view text);

// Two-space indent, non-ASCII characters written as UTF-8, followed by one line feed.
std::string dumpJson(const Json& json);

}  // namespace plab::style
