#include "engine/style/json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "engine/style/json_strings.h"
#include "engine/style/setting_paths.h"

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

struct BrokenLimit {
    std::string why;
    bool tooLarge = false;  // the text's size, rather than its shape
};

// The limit the text breaks, of those that bound what reading it costs, or nothing: bracket
// depth outside strings (later copies and dumps recurse once per level) and the white space
// between values.
std::optional<BrokenLimit> brokenLimit(std::string_view text) {
    int depth = 0;
    std::size_t spaceBytes = 0;
    StringTracker strings;
    for (const char c : text) {
        if (!strings.outside(c)) continue;
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            ++spaceBytes;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return BrokenLimit{"nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    if (spaceBytes > kMaxJsonSpaceBytes) {
        return BrokenLimit{"more than " + std::to_string(kMaxJsonSpaceBytes / 1024) + " KiB of white space", true};
    }
    return std::nullopt;
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Cuts the digits off the front of rest; whether there was at least one.
bool skipDigits(std::string_view& rest) {
    std::size_t count = 0;
    while (count < rest.size() && rest[count] >= '0' && rest[count] <= '9') ++count;
    rest.remove_prefix(count);
    return count > 0;
}

// Whether token is one number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// Only such a token may be rewritten; anything else must reach the JSON reader as it is, so
// that it is refused there.
bool isJsonNumber(std::string_view token) {
    if (token.starts_with('-')) token.remove_prefix(1);
    if (token.starts_with('0')) {
        token.remove_prefix(1);
    } else if (!skipDigits(token)) {
        return false;
    }
    if (token.starts_with('.')) {
        token.remove_prefix(1);
        if (!skipDigits(token)) return false;
    }
    if (token.starts_with('e') || token.starts_with('E')) {
        token.remove_prefix(1);
        if (token.starts_with('+') || token.starts_with('-')) token.remove_prefix(1);
        if (!skipDigits(token)) return false;
    }
    return token.empty();
}

// Whether a number token that a double cannot hold is too large (rather than too close to
// zero): the decimal exponent of its first significant digit is above zero. The token may be
// megabytes long, so each part is found with one library search.
bool tooLargeForDouble(std::string_view token) {
    if (token.starts_with('-')) token.remove_prefix(1);
    const std::size_t e = std::min(token.find('e'), token.find('E'));
    const std::string_view mantissa = token.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::string_view integer = mantissa.substr(0, point);
    const std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
    std::int64_t order = 0;
    if (const std::size_t first = integer.find_first_not_of('0'); first != std::string_view::npos) {
        order = static_cast<std::int64_t>(integer.size() - first) - 1;
    } else if (const std::size_t zeros = fraction.find_first_not_of('0'); zeros != std::string_view::npos) {
        order = -static_cast<std::int64_t>(zeros) - 1;
    } else {
        return false;  // zero
    }
    if (e != std::string_view::npos) {
        std::string_view digits = token.substr(e + 1);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) digits.remove_prefix(1);
        std::int64_t exponent = 0;
        for (const char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

// What a number token is rewritten to, or nothing when the JSON reader may read it as it is.
// The reader refuses a number beyond the range of a double (1e400) as a broken file; such a
// number becomes the largest power of ten a double holds, so it is a problem of the one value
// (the style reader finds it unusable) and not of the whole file. A long token (many digits)
// would cost the reader time and memory in proportion; it becomes the double it stands for,
// which is what the reader would have made of it. Short numbers too close to zero read as zero
// and need nothing.
std::optional<std::string> tamedNumber(std::string_view token) {
    constexpr std::size_t kLongNumber = 64;
    double value = 0;
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (!isJsonNumber(token)) return std::nullopt;
        const bool negative = token.starts_with('-');
        if (tooLargeForDouble(token)) return negative ? "-1e308" : "1e308";
        if (token.size() > kLongNumber) return negative ? "-0.0" : "0.0";
        return std::nullopt;
    }
    if (token.size() <= kLongNumber || error != std::errc{} || stop != token.data() + token.size() ||
        !isJsonNumber(token)) {
        return std::nullopt;
    }
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    std::string shortest(digits, written.ptr);
    // Over 64 characters, a JSON number is never an integer the reader keeps as one.
    if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
    return shortest;
}

// The text with its numbers tamed, or nothing when none needs it, which spares a copy of what
// may be a large text.
std::optional<std::string> withNumbersTamed(std::string_view text) {
    std::string out;
    StringTracker strings;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!strings.outside(c)) continue;
        if (!(c == '-' || (c >= '0' && c <= '9'))) continue;
        std::size_t end = i;
        while (end < text.size() && isNumberCharacter(text[end])) ++end;
        if (const std::optional<std::string> tamed = tamedNumber(text.substr(i, end - i))) {
            out.append(text.substr(copied, i - copied)).append(*tamed);
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

// The place of the character before position, counted as the JSON reader counts it.
std::string lineAndColumn(std::string_view text, std::size_t position) {
    const std::string_view before = text.substr(0, std::min(position, text.size()));
    const std::size_t lastBreak = before.rfind('\n');
    const auto lines = std::count(before.begin(), before.end(), '\n');
    const std::size_t column = lastBreak == std::string_view::npos ? before.size() : before.size() - lastBreak - 1;
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// Literals longer than this are decoded by takeLongStrings rather than the JSON library.
constexpr std::size_t kLongString = 128;

// Builds the document while it is read, within the limits, and notes keys given twice. An
// object keeps the last value of a repeated key at the first one's place, as the JSON
// library's own reader does. Its members are gathered first and put into the object when it
// ends: an ordered object finds a key by walking its members, which would make reading it
// take time in the square of its size, and its keys are const, so growing it copies every
// member (and all they hold) instead of moving them.
class Builder final : public nlohmann::json_sax<Json> {
public:
    // taken: the string literals taken out of text, whose empty stand-ins get their values.
    Builder(std::string_view text, std::vector<TakenString> taken) : text_(text), taken_(std::move(taken)) {}

    Json root;
    std::string error;
    bool tooLarge = false;
    std::vector<std::string> repeatedKeys;

    bool null() override { return add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) override { return add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) override { return add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)) != nullptr; }
    bool string(string_t& value) override {
        restoreTaken(value);
        return add(Json(std::move(value))) != nullptr;
    }
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) override { return open(Json::value_t::object); }
    bool start_array(std::size_t) override { return open(Json::value_t::array); }
    bool end_array() override { return close(); }

    bool end_object() override {
        Level& object = levels_.back();
        auto& members = static_cast<Json::object_t::Container&>(object.value->get_ref<Json::object_t&>());
        members.reserve(object.members->size());
        for (auto& [name, value] : *object.members) members.emplace_back(std::move(name), std::move(value));
        return close();
    }

    bool key(string_t& name) override {
        restoreTaken(name);
        Level& object = levels_.back();
        Members& members = *object.members;
        auto found = object.keys.find(std::string_view(name));
        if (found == object.keys.end()) {
            members.emplace_back(std::move(name), nullptr);
            found = object.keys.insert(members.size() - 1).first;
        } else if (object.repeated.insert(*found).second) {
            repeatedKeys.push_back(joinPath(object.path, name));
        }
        key_ = &members[*found].first;
        member_ = &members[*found].second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& exception) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 14: syntax error ..."
        const std::string text = exception.what();
        const std::size_t line = text.find("line ");
        if (line != std::string::npos) {
            error = text.substr(line);
            return false;
        }
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'" says no place.
        const std::size_t reason = text.find("] ");
        error = lineAndColumn(text_, position) + ": " + (reason == std::string::npos ? text : text.substr(reason + 2));
        return false;
    }

private:
    // An object's members while it is read; unlike the object's own, they move when they grow.
    using Members = std::vector<std::pair<std::string, Json>>;

    // Orders members (by their position) and new keys by the key's text.
    struct KeyOrder {
        using is_transparent = void;
        const Members* members;
        std::string_view text(std::size_t position) const { return (*members)[position].first; }
        std::string_view text(std::string_view key) const { return key; }
        bool operator()(const auto& a, const auto& b) const { return text(a) < text(b); }
    };

    // An open object or array: where it goes, its dotted path (an array's elements share the
    // array's), and for an object its members so far, their keys in order, which finds one
    // in logarithmic time whatever the keys are, and the keys already found repeated.
    struct Level {
        Json* value;
        std::string path;
        std::unique_ptr<Members> members;
        std::set<std::size_t, KeyOrder> keys;
        std::set<std::size_t> repeated;
    };

    // Puts a value where the document is at: the root, the next element of an array, or the
    // member whose key came last. Nothing when the document has too many values.
    Json* add(Json value) {
        if (++values_ > kMaxJsonValues) {
            error = "more than " + std::to_string(kMaxJsonValues) + " values";
            tooLarge = true;
            return nullptr;
        }
        if (levels_.empty()) {
            root = std::move(value);
            return &root;
        }
        Level& level = levels_.back();
        if (level.members == nullptr) {
            level.value->push_back(std::move(value));
            return &level.value->back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool open(Json::value_t type) {
        Json* value = add(Json(type));
        if (value == nullptr) return false;
        std::string path;
        if (!levels_.empty()) {
            const Level& parent = levels_.back();
            path = parent.members != nullptr ? joinPath(parent.path, *key_) : parent.path;
        }
        auto members = type == Json::value_t::object ? std::make_unique<Members>() : nullptr;
        std::set<std::size_t, KeyOrder> keys(KeyOrder{members.get()});
        levels_.push_back({value, std::move(path), std::move(members), std::move(keys), {}});
        return true;
    }

    bool close() {
        levels_.pop_back();
        return true;
    }

    // Keys and string values arrive in the text's order: the next literal is a stand-in
    // when its place is the next taken one's.
    void restoreTaken(string_t& literal) {
        if (nextTaken_ < taken_.size() && taken_[nextTaken_].ordinal == literals_) {
            literal = std::move(taken_[nextTaken_].value);
            ++nextTaken_;
        }
        ++literals_;
    }

    std::string_view text_;
    std::vector<TakenString> taken_;
    std::size_t nextTaken_ = 0;
    std::size_t literals_ = 0;  // string literals read so far, keys included
    std::size_t values_ = 0;
    std::vector<Level> levels_;
    // Where the value after the last key goes, and that key: the name of an object or array
    // that follows it. Both stay valid until the object gets its next member.
    Json* member_ = nullptr;
    const std::string* key_ = nullptr;
};

}  // namespace

JsonRead readJson(std::string_view text) {
    JsonRead result;
    if (std::optional<BrokenLimit> broken = brokenLimit(text)) {
        result.error = std::move(broken->why);
        result.tooLarge = broken->tooLarge;
        return result;
    }
    TakenStrings taken = takeLongStrings(text, kLongString);
    if (!taken.error.empty()) {
        result.error = lineAndColumn(text, taken.errorAt + 1) + ": syntax error while parsing value - " + taken.error;
        return result;
    }
    const std::string_view withoutLong = taken.strings.empty() ? text : std::string_view(taken.text);
    const std::optional<std::string> tamed = withNumbersTamed(withoutLong);
    const std::string_view source = tamed ? std::string_view(*tamed) : withoutLong;
    Builder builder(source, std::move(taken.strings));
    if (!Json::sax_parse(source.begin(), source.end(), &builder, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false)) {
        result.error = std::move(builder.error);
        result.tooLarge = builder.tooLarge;
        return result;
    }
    result.json = std::move(builder.root);
    result.repeatedKeys = std::move(builder.repeatedKeys);
    return result;
}

std::optional<Json> parseJson(std::string_view text) { return readJson(text).json; }

std::string dumpJson(const Json& json) {
    // Texts set from memory may hold invalid UTF-8; replacing it keeps the writer total.
    return json.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

}  // namespace plab::style
