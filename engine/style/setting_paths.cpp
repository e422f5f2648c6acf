#include "engine/style/setting_paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include "engine/style/style_format.h"

namespace plab::style {

namespace {

int32_t* sceneField(SceneCorrection& scene, std::string_view path) {
    if (path == "exposure") return &scene.exposure;
    if (path == "temperature") return &scene.temperature;
    if (path == "tint") return &scene.tint;
    return nullptr;
}

std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result.append(1, '"').append(text).append(1, '"');
    return result;
}

// A whole value text that is an integer: an optional minus sign and digits only.
// Values too large for 64 bits still count; they clamp like any other.
std::optional<int64_t> wholeInteger(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return text.starts_with('-') ? INT64_MIN : INT64_MAX;
    return value;
}

std::optional<std::string> overrideScene(int32_t& field, std::string_view path, std::string_view valueText,
                                         std::vector<std::string>& warnings) {
    const std::optional<int64_t> value = wholeInteger(valueText);
    if (!value) return std::string(path) + ": expected an integer, got " + quoted(valueText);
    const int64_t clamped = std::clamp<int64_t>(*value, -100, 100);
    if (clamped != *value) {
        warnings.push_back(std::string(path) + ": " + std::string(valueText) + " is outside [-100, 100], set to " +
                           std::to_string(clamped));
    }
    field = static_cast<int32_t>(clamped);
    return std::nullopt;
}

Json* findParamMutable(Json& document, std::string_view path) {
    return const_cast<Json*>(findParam(document, path));
}

// Whole numbers beyond this are unusable: the style reader would ignore them.
constexpr double kLargestWholeNumber = 1e9;

bool isColour(const Json& value) {
    return value.is_array() && value.size() == 3 && value[0].is_number() && value[1].is_number() &&
           value[2].is_number();
}

// The value text as the JSON value the setting holds, or the error naming the path and what
// it takes. A value of the wrong kind never reaches the style reader, which would quietly keep
// the default instead: a flag takes true or false (or 1 or 0, as readSetting prints it), a
// whole-number setting a whole number, a colour [r, g, b]. Text settings are not set here.
std::variant<Json, std::string> valueForSetting(const Json& current, std::string_view path,
                                                std::string_view valueText) {
    const std::optional<Json> value = parseJson(valueText);
    const auto expected = [&](std::string_view what) {
        return std::string(path) + ": expected " + std::string(what) + ", got " + quoted(valueText);
    };
    if (current.is_array()) {
        if (value && isColour(*value)) return *value;
        return expected("[r, g, b]");
    }
    if (current.is_string()) return std::string(path) + ": a text setting, which cannot be set here";
    if (!value || !(value->is_boolean() || value->is_number())) return expected("a number or true/false");
    if (current.is_boolean()) {
        if (value->is_boolean()) return *value;
        if (value->is_number_integer() && (*value == 0 || *value == 1)) return Json(*value == 1);
        return expected("true or false (or 1 or 0)");
    }
    if (current.is_number_integer()) {
        if (value->is_boolean()) return expected("a whole number");
        const double number = value->get<double>();
        if (std::floor(number) != number) return expected("a whole number");
        if (std::fabs(number) > kLargestWholeNumber) {
            return std::string(path) + ": " + quoted(valueText) + (number > 0 ? " is too large" : " is too small");
        }
        return Json(static_cast<std::int64_t>(number));
    }
    return *value;
}

// A path into a group that styles may have but this one has not (makeup, cinema, texture, a
// LUT) names a setting that exists elsewhere: say which group is missing.
std::string unknownSetting(const StyleDocument& document, std::string_view path) {
    const std::string_view group = path.substr(0, path.find('.'));
    const Style& s = document.style;
    const bool missing = (group == "makeup" && !s.makeup) || (group == "cinema" && !s.cinema) ||
                         (group == "texture" && !s.texture) || (group == "lut" && !s.lut);
    std::string message = "unknown setting " + quoted(path);
    if (missing && group.size() < path.size()) message += ": the style has no " + std::string(group) + " settings";
    return message;
}

}  // namespace

std::string joinPath(std::string_view prefix, std::string_view key) {
    if (prefix.empty()) return std::string(key);
    std::string path;
    path.reserve(prefix.size() + 1 + key.size());
    path.append(prefix).append(".").append(key);
    return path;
}

const Json* findParam(const Json& document, std::string_view path) {
    if (!document.is_object()) return nullptr;
    const auto params = document.find("params");
    if (params == document.end()) return nullptr;
    const Json* current = &*params;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        const std::string_view part = path.substr(start, dot == std::string_view::npos ? path.npos : dot - start);
        if (!current->is_object()) return nullptr;
        const auto it = current->find(part);
        if (it == current->end()) return nullptr;
        current = &*it;
        if (dot == std::string_view::npos) return current;
        start = dot + 1;
    }
}

std::optional<int32_t> readSetting(const StyleDocument& document, const SceneCorrection& scene,
                                   std::string_view path) {
    SceneCorrection copy = scene;
    if (const int32_t* field = sceneField(copy, path)) return *field;
    const std::optional<Json> json = parseJson(serializeStyle(document));
    if (!json) return std::nullopt;
    const Json* value = findParam(*json, path);
    if (value == nullptr) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) {
        const auto v = value->get<int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

std::optional<std::string> applyOverride(StyleDocument& document, SceneCorrection& scene, std::string_view path,
                                         std::string_view valueText, std::vector<std::string>& warnings) {
    if (int32_t* field = sceneField(scene, path)) return overrideScene(*field, path, valueText, warnings);

    std::optional<Json> json = parseJson(serializeStyle(document));
    if (!json) return "unknown setting " + quoted(path);
    Json* target = findParamMutable(*json, path);
    if (target == nullptr) return unknownSetting(document, path);
    if (target->is_object()) return quoted(path) + " is a group, set one of its fields";

    std::variant<Json, std::string> value = valueForSetting(*target, path, valueText);
    if (std::string* error = std::get_if<std::string>(&value)) return std::move(*error);
    *target = std::move(std::get<Json>(value));

    StyleLoadResult reread = parseStyle(dumpJson(*json));
    if (!reread.document) return reread.error;
    warnings.insert(warnings.end(), reread.warnings.begin(), reread.warnings.end());
    document = std::move(*reread.document);
    return std::nullopt;
}

}  // namespace plab::style
