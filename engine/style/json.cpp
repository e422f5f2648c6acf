#include "engine/style/json.h"

namespace plab::style {

namespace {

// Bracket depth outside strings; enough to bound the recursion of later copies and dumps.
bool nestingWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
    if (!nestingWithinLimit(text)) return std::nullopt;
    Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                            /*ignore_comments=*/false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

std::string dumpJson(const Json& json) {
    // Texts set from memory may hold invalid UTF-8; replacing it keeps the writer total.
    return json.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

}  // namespace plab::style
