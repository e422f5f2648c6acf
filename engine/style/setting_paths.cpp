#include "engine/style/setting_paths.h"

#include <algorithm>
#include <charconv>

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
    if (target == nullptr) return "unknown setting " + quoted(path);
    if (target->is_object()) return quoted(path) + " is a group, set one of its fields";

    const std::optional<Json> value = parseJson(valueText);
    if (!value || !(value->is_boolean() || value->is_number())) {
        return std::string(path) + ": expected a number or true/false, got " + quoted(valueText);
    }
    *target = *value;

    StyleLoadResult reread = parseStyle(dumpJson(*json));
    if (!reread.document) return reread.error;
    warnings.insert(warnings.end(), reread.warnings.begin(), reread.warnings.end());
    document = std::move(*reread.document);
    return std::nullopt;
}

}  // namespace plab::style
