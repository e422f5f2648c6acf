#pragma once
// The JSON flavour of style files: objects keep their key order, so a file written back
// keeps the layout it was read with.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace plab::style {

using Json = nlohmann::ordered_json;

// Parses without exceptions and without comments. Documents nested deeper than
// kMaxJsonDepth are refused: copying and writing JSON recurse once per level, so an
// absurdly deep file would otherwise exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;
// A style holds about a hundred values. A document of more than kMaxJsonValues is refused as
// soon as the reader counts past it: each value costs memory many times its text.
inline constexpr std::size_t kMaxJsonValues = 100'000;
// Indentation of the largest document within kMaxJsonValues takes a few megabytes; more
// white space than kMaxJsonSpaceBytes is refused before it is read, as reading it takes far
// longer than counting it.
inline constexpr std::size_t kMaxJsonSpaceBytes = std::size_t{8} << 20;

struct JsonRead {
    std::optional<Json> json;  // present when the text was accepted
    // Why it was refused: where the reader stopped and what it expected there, e.g.
    // "line 3, column 14: syntax error while parsing object - unexpected '}'; expected string
    // literal", or which limit the document broke.
    std::string error;
    bool tooLarge = false;  // refused for its size (values, nesting, text), not its syntax
    // The dotted path of every key an object gives more than once ("params.contrast"), once
    // each, in the order they repeat: such an object keeps the last value at the first place.
    std::vector<std::string> repeatedKeys;
};

// A number beyond the range of a double (1e400) reads as ±1e308, so that one absurd value
// is a problem of that value and not of the whole text.
JsonRead readJson(std::string_view text);

// readJson's document alone.
std::optional<Json> parseJson(std::string_view text);

// Two-space indent, non-ASCII characters written as UTF-8, followed by one line feed.
std::string dumpJson(const Json& json);

}  // namespace plab::style
