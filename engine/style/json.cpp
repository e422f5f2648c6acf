#include "engine/style/json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace plab::style {

namespace {

// Follows where a JSON text's strings begin and end, so that brackets and digits inside them
// are not taken for structure or numbers.
class StringTracker {
public:
    // Whether c, the text's next character, lies outside every string (quotes count as inside).
    bool outside(char c) {
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
            return false;
        }
        if (c == '"') {
            inString_ = true;
            return false;
        }
        return true;
    }

private:
    bool inString_ = false;
    bool escaped_ = false;
};

// Bracket depth outside strings; enough to bound the recursion of later copies and dumps.
bool nestingWithinLimit(std::string_view text) {
    int depth = 0;
    StringTracker strings;
    for (const char c : text) {
        if (!strings.outside(c)) continue;
        if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether a number token that a double cannot hold is too large (rather than too close to
// zero): the decimal exponent of its first significant digit is above zero.
bool tooLargeForDouble(std::string_view token) {
    std::size_t i = token.starts_with('-') ? 1 : 0;
    std::int64_t integerDigits = 0;
    std::int64_t zerosAfterPoint = 0;
    bool significant = false;
    bool afterPoint = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        if (token[i] == '.') {
            afterPoint = true;
        } else if (significant || token[i] != '0') {
            significant = true;
            if (!afterPoint) ++integerDigits;
        } else if (afterPoint) {
            ++zerosAfterPoint;
        }
    }
    if (!significant) return false;
    std::int64_t order = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);
    if (i + 1 < token.size()) {
        std::string_view digits = token.substr(i + 1);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) digits.remove_prefix(1);
        std::int64_t exponent = 0;
        for (const char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

// The JSON reader refuses a number beyond the range of a double (1e400) as a broken file.
// Such a number is written as the largest power of ten a double holds instead, so it is a
// problem of the one value (the style reader finds it unusable) and not of the whole file.
// Numbers too close to zero read as zero and need nothing.
std::string withHugeNumbersTamed(std::string_view text) {
    std::string out;
    StringTracker strings;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!strings.outside(c)) continue;
        if (!(c == '-' || (c >= '0' && c <= '9'))) continue;
        std::size_t end = i;
        while (end < text.size() && isNumberCharacter(text[end])) ++end;
        const std::string_view token = text.substr(i, end - i);
        double value = 0;
        const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error == std::errc::result_out_of_range && tooLargeForDouble(token)) {
            out.append(text.substr(copied, i - copied)).append(c == '-' ? "-1e308" : "1e308");
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

// Keeps nothing; remembers where and why the reader stopped.
class ErrorOnly final : public nlohmann::json_sax<Json> {
public:
    std::string message;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 14: syntax error ..."
        const std::string text = error.what();
        const std::size_t line = text.find("line ");
        message = line == std::string::npos ? text : text.substr(line);
        return false;
    }
};

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
    if (!nestingWithinLimit(text)) return std::nullopt;
    const std::string tamed = withHugeNumbersTamed(text);
    Json json = Json::parse(tamed.begin(), tamed.end(), nullptr, /*allow_exceptions=*/false,
                            /*ignore_comments=*/false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

std::string jsonError(std::string_view text) {
    if (!nestingWithinLimit(text)) return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    const std::string tamed = withHugeNumbersTamed(text);
    ErrorOnly reader;
    Json::sax_parse(tamed.begin(), tamed.end(), &reader, nlohmann::detail::input_format_t::json, /*strict=*/true,
                    /*ignore_comments=*/false);
    return reader.message;
}

std::string dumpJson(const Json& json) {
    // Texts set from memory may hold invalid UTF-8; replacing it keeps the writer total.
    return json.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

}  // namespace plab::style
